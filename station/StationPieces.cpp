// Reading the station file a piece at a time, without building the stations: the names for a
// list, and the one station a look-up asks for. Only the plain form its saves write is read
// this way; any other file is loaded.
#include "FTPTreeCtrl.h"
#include "StationFile.h"
#include "StationScan.h"

#include <algorithm>
#include <optional>
#include <cstring>
#include <vector>

namespace
{

constexpr size_t kFirstRead = 1 << 16;

// The file in its plain form, a piece at a time: the header, then each station as its bytes
// come by. What a call gives stays valid until the next call. False when what is there is not
// the plain form; a read that fails throws as the file does.
class CPlainPieces
{
public:
    explicit CPlainPieces(CFile& file) : m_file(file), m_nLength(file.GetLength())
    {
        m_arrBuffer.resize(static_cast<size_t>(std::min<ULONGLONG>(m_nLength, kFirstRead)));
    }

    ULONGLONG Length() const { return m_nLength; }

    bool Header(std::string_view& current, DWORD& nCount)
    {
        return Take([&](CStationScan& scan) { return scan.Header(current, nCount); });
    }
    bool Station(bool bFirst, CStationBytes& station)
    {
        return Take([&](CStationScan& scan) { return scan.Station(bFirst, station); });
    }
    // Nothing after the last station: bytes there are left to the load to judge.
    bool AtEnd()
    {
        while (!m_bEnd && m_nPos == m_nHave)
            ReadMore();
        return m_nPos == m_nHave;
    }

private:
    template <typename Fn> bool Take(Fn fn)
    {
        for (;;)
        {
            CStationScan scan(std::string_view(m_arrBuffer.data() + m_nPos, m_nHave - m_nPos));
            if (fn(scan))
            {
                m_nPos += scan.Position();
                return true;
            }
            if (m_bEnd)
                return false;
            ReadMore();
        }
    }

    // Keeps what is not yet read through, and reads more after it: the buffer grows only when
    // one station fills it.
    void ReadMore()
    {
        if (m_nPos > 0)
        {
            memmove(m_arrBuffer.data(), m_arrBuffer.data() + m_nPos, m_nHave - m_nPos);
            m_nHave -= m_nPos;
            m_nPos = 0;
        }
        if (m_nHave == m_arrBuffer.size())
            m_arrBuffer.resize(std::max<size_t>(m_arrBuffer.size() * 2, 16));
        const UINT nRead = m_file.Read(
            m_arrBuffer.data() + m_nHave,
            static_cast<UINT>(std::min<size_t>(m_arrBuffer.size() - m_nHave, size_t(1) << 30)));
        if (nRead == 0)
            m_bEnd = true;
        m_nHave += nRead;
    }

    CFile& m_file;
    const ULONGLONG m_nLength;
    std::vector<char> m_arrBuffer;
    size_t m_nHave = 0;
    size_t m_nPos = 0;
    bool m_bEnd = false;
};

// The names so far, each once, in the order they came: a later station of a name already
// listed replaces that station in a load and keeps its place. Each name is entered at once, and
// its place in the table decided kPending names later, when the table's memory for it has come;
// a name found to be met before is taken out when the list is finished.
class CNameList
{
public:
    CNameList(CStringArray& arrNames, size_t nExpected)
        : m_arrNames(arrNames), m_places(nExpected, NameAt{arrNames})
    {
        m_arrNames.SetSize(static_cast<INT_PTR>(nExpected));
    }

    void Add(std::string_view name)
    {
        name = StationKey(name);
        if (m_nCount == static_cast<size_t>(m_arrNames.GetSize()))
            m_arrNames.SetSize(static_cast<INT_PTR>(std::max<size_t>(m_nCount * 2, 16)));
        m_arrNames[static_cast<INT_PTR>(m_nCount)] =
            CString(name.data(), static_cast<int>(name.size()));
        const UINT nHash = m_places.Hash(name);
        m_places.Prefetch(nHash);
        if (m_nCount >= kPending)
            Decide(m_nCount - kPending);
        m_arrHashes[m_nCount % kPending] = nHash;
        ++m_nCount;
    }

    void Finish()
    {
        for (size_t i = m_nCount > kPending ? m_nCount - kPending : 0; i < m_nCount; ++i)
            Decide(i);
        size_t nKept = m_nCount;
        if (!m_arrRepeated.empty())
        {
            // Rare: a file its saves wrote holds each name once.
            nKept = 0;
            size_t nNext = 0;
            for (size_t i = 0; i < m_nCount; ++i)
            {
                if (nNext < m_arrRepeated.size() && m_arrRepeated[nNext] == i)
                {
                    ++nNext;
                    continue;
                }
                if (nKept != i)
                    m_arrNames[static_cast<INT_PTR>(nKept)] =
                        std::move(m_arrNames[static_cast<INT_PTR>(i)]);
                ++nKept;
            }
        }
        m_arrNames.SetSize(static_cast<INT_PTR>(nKept));
    }

private:
    static constexpr size_t kPending = 16;

    struct NameAt
    {
        CStringArray& arrNames;
        std::string_view operator()(uint32_t n) const
        {
            return ViewOf(arrNames[static_cast<INT_PTR>(n)]);
        }
    };

    // The name entered at i takes its place, or is found met before.
    void Decide(size_t i)
    {
        const uint32_t n = static_cast<uint32_t>(i);
        if (m_places.Place(NameAt{m_arrNames}(n), m_arrHashes[i % kPending], n) != n)
            m_arrRepeated.push_back(n);
    }

    CStringArray& m_arrNames;
    CFirstPlaces<NameAt> m_places;
    size_t m_nCount = 0;
    UINT m_arrHashes[kPending] = {};
    std::vector<uint32_t> m_arrRepeated;
};

// Every station of the plain form, each given to fnStation as it comes by after fnCount had
// the count the header claims (bounded by what the file's length can hold: a station takes at
// least 16 bytes). False when the file is not in that form: what was given must then be
// forgotten, and the file loaded.
template <typename FnCount, typename FnStation>
bool ReadPlainStations(CFile& file, FnCount fnCount, FnStation fnStation)
{
    CPlainPieces pieces(file);
    if (pieces.Length() == 0)
        return true;
    std::string_view current;
    return ReadPlainForm(pieces, static_cast<size_t>(pieces.Length()), current, fnCount,
                         [&](const CStationBytes& station)
                         {
                             fnStation(station);
                             return true;
                         });
}

} // namespace

DWORD CStationFile::ReadPlainFile(const std::function<bool(CFile&)>& fnRead, BOOL& bPlain)
{
    bPlain = FALSE;
    const CString strPath = StationFilePath();
    if (strPath.IsEmpty())
        return ERROR_SUCCESS;
    CFile file;
    DWORD dwError = OpenToRead(strPath, file);
    if (dwError != ERROR_SUCCESS)
    {
        bPlain = TRUE;
        return dwError;
    }
    try
    {
        bPlain = fnRead(file) ? TRUE : FALSE;
        file.Close();
    }
    catch (CException* e)
    {
        dwError = ErrorOf(e, ERROR_READ_FAULT);
        e->Delete();
        file.Abort();
        bPlain = TRUE;
    }
    return dwError;
}

DWORD CStationFile::ReadStationNames(CStringArray& arrNames)
{
    arrNames.SetSize(0);
    BOOL bPlain = FALSE;
    const DWORD dwError = ReadPlainFile(
        [&](CFile& file)
        {
            std::optional<CNameList> names;
            const bool bRead = ReadPlainStations(
                file, [&](size_t nExpected) { names.emplace(arrNames, nExpected); },
                [&](const CStationBytes& station) { names->Add(station.name); });
            if (names)
                names->Finish();
            return bRead;
        },
        bPlain);
    if (bPlain)
    {
        if (dwError != ERROR_SUCCESS)
            arrNames.SetSize(0);
        return dwError == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : dwError;
    }
    // Any other form is read as a load reads it.
    arrNames.SetSize(0);
    CFTPTreeCtrl store;
    if (store.SerializeStations(TRUE))
        store.GetStationNames(arrNames);
    return store.GetStationFile().GetLoadError();
}

DWORD CStationFile::FindStationFields(std::string_view name, std::string& strFields, BOOL& bFound,
                                      BOOL& bPlain)
{
    strFields.clear();
    bFound = FALSE;
    const DWORD dwError = ReadPlainFile(
        [&](CFile& file)
        {
            // The later of two stations of one name is the one a load keeps.
            return ReadPlainStations(
                file, [](size_t) {},
                [&](const CStationBytes& station)
                {
                    if (StationKey(station.name) != name)
                        return;
                    strFields.assign(station.fields);
                    bFound = TRUE;
                });
        },
        bPlain);
    if (!bPlain || dwError != ERROR_SUCCESS)
    {
        strFields.clear();
        bFound = FALSE;
    }
    return dwError == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : dwError;
}
