// The station names of the file without the stations: a list needs only the names, and a large
// file is read piece by piece, each name taken as its station goes by.
#include "FTPTreeCtrl.h"
#include "StationFile.h"
#include "StationScan.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

constexpr size_t kFirstRead = 1 << 16;

// The names so far, each once, in the order they came: a later station of a name already
// listed replaces that station in a load and keeps its place.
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
        const uint32_t nNew = static_cast<uint32_t>(m_nCount);
        if (m_places.Place(name, nNew) != nNew)
            return;
        if (m_nCount == static_cast<size_t>(m_arrNames.GetSize()))
            m_arrNames.SetSize(static_cast<INT_PTR>(std::max<size_t>(m_nCount * 2, 16)));
        m_arrNames[static_cast<INT_PTR>(m_nCount++)] =
            CString(name.data(), static_cast<int>(name.size()));
    }

    void Finish() { m_arrNames.SetSize(static_cast<INT_PTR>(m_nCount)); }

private:
    struct NameAt
    {
        CStringArray& arrNames;
        std::string_view operator()(uint32_t n) const
        {
            const CString& strName = arrNames[static_cast<INT_PTR>(n)];
            return std::string_view(strName, static_cast<size_t>(strName.GetLength()));
        }
    };

    CStringArray& m_arrNames;
    CFirstPlaces<NameAt> m_places;
    size_t m_nCount = 0;
};

// Reads the file in its plain form, a piece at a time, keeping only the names. False when it
// is not in that form (it must be loaded); true when it was read, or could not be read for a
// reason a load would give too (then dwError says which).
bool ReadPlainNames(CFile& file, CStringArray& arrNames, DWORD& dwError)
{
    const ULONGLONG nLength = file.GetLength();
    dwError = ERROR_SUCCESS;
    if (nLength == 0)
        return true;

    std::vector<char> arrBuffer(static_cast<size_t>(std::min<ULONGLONG>(nLength, kFirstRead)));
    size_t nHave = 0;
    size_t nPos = 0;
    bool bEnd = false;
    // Keeps what is not yet read through, and reads more after it: the buffer grows only when
    // one station fills it.
    const auto readMore = [&]
    {
        if (nPos > 0)
        {
            memmove(arrBuffer.data(), arrBuffer.data() + nPos, nHave - nPos);
            nHave -= nPos;
            nPos = 0;
        }
        if (nHave == arrBuffer.size())
            arrBuffer.resize(arrBuffer.size() * 2);
        const UINT nRead = file.Read(
            arrBuffer.data() + nHave,
            static_cast<UINT>(std::min<size_t>(arrBuffer.size() - nHave, size_t(1) << 30)));
        if (nRead == 0)
            bEnd = true;
        nHave += nRead;
    };
    const auto unread = [&] { return std::string_view(arrBuffer.data() + nPos, nHave - nPos); };

    std::string_view current;
    DWORD nCount = 0;
    for (;;)
    {
        CStationScan scan(unread());
        if (scan.Header(current, nCount))
        {
            nPos += scan.Position();
            break;
        }
        if (bEnd)
            return false;
        readMore();
    }
    // A station takes at least 16 bytes: a count is only a claim until they are read.
    CNameList names(arrNames, static_cast<size_t>(std::min<ULONGLONG>(nCount, nLength / 16)));
    for (DWORD i = 0; i < nCount;)
    {
        CStationScan scan(unread());
        CStationBytes station;
        if (scan.Station(i == 0, station))
        {
            names.Add(station.name);
            nPos += scan.Position();
            ++i;
            continue;
        }
        if (bEnd)
            return false;
        readMore();
    }
    // Bytes after the last station are left to the load to judge.
    while (!bEnd && nPos == nHave)
        readMore();
    if (nPos != nHave)
        return false;
    names.Finish();
    return true;
}

} // namespace

DWORD CStationFile::ReadStationNames(CStringArray& arrNames)
{
    arrNames.SetSize(0);
    const CString strPath = StationFilePath();
    if (!strPath.IsEmpty())
    {
        CFile file;
        const DWORD dwOpen = OpenToRead(strPath, file);
        if (dwOpen == ERROR_FILE_NOT_FOUND)
            return ERROR_SUCCESS;
        if (dwOpen != ERROR_SUCCESS)
            return dwOpen;
        DWORD dwError = ERROR_SUCCESS;
        try
        {
            const bool bRead = ReadPlainNames(file, arrNames, dwError);
            file.Close();
            if (bRead)
            {
                if (dwError != ERROR_SUCCESS)
                    arrNames.SetSize(0);
                return dwError;
            }
        }
        catch (CException* e)
        {
            dwError = ErrorOf(e, ERROR_READ_FAULT);
            e->Delete();
            file.Abort();
            arrNames.SetSize(0);
            return dwError;
        }
        arrNames.SetSize(0);
    }
    // Any other form is read as a load reads it.
    CFTPTreeCtrl store;
    if (store.SerializeStations(TRUE))
        store.GetStationNames(arrNames);
    return store.GetStationFile().GetLoadError();
}
