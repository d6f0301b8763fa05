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
    CNameList(CStringArray& arrNames, size_t nExpected) : m_arrNames(arrNames)
    {
        m_arrNames.SetSize(static_cast<INT_PTR>(nExpected));
        size_t nSlots = 16;
        while (nSlots < nExpected * 2)
            nSlots *= 2;
        m_arrSlots.assign(nSlots, Slot{});
    }

    void Add(std::string_view name)
    {
        // The map's keys end at the first zero byte, as its look-ups do.
        name = name.substr(0, strnlen(name.data(), name.size()));
        if ((m_nCount + 1) * 2 > m_arrSlots.size())
            Grow();
        const UINT nHash = detail::HashKeyBytes(name.data(), name.size());
        size_t i = nHash & (m_arrSlots.size() - 1);
        for (; m_arrSlots[i].nIndex != 0; i = (i + 1) & (m_arrSlots.size() - 1))
        {
            if (m_arrSlots[i].nHash != nHash)
                continue;
            const CString& strListed = m_arrNames[static_cast<INT_PTR>(m_arrSlots[i].nIndex - 1)];
            if (static_cast<size_t>(strListed.GetLength()) == name.size() &&
                memcmp(static_cast<LPCSTR>(strListed), name.data(), name.size()) == 0)
                return;
        }
        if (m_nCount == static_cast<size_t>(m_arrNames.GetSize()))
            m_arrNames.SetSize(static_cast<INT_PTR>(std::max<size_t>(m_nCount * 2, 16)));
        m_arrNames[static_cast<INT_PTR>(m_nCount)] =
            CString(name.data(), static_cast<int>(name.size()));
        m_arrSlots[i] = Slot{nHash, static_cast<UINT>(++m_nCount)};
    }

    void Finish() { m_arrNames.SetSize(static_cast<INT_PTR>(m_nCount)); }

private:
    struct Slot
    {
        UINT nHash = 0;
        // 1 + the name's index; 0: free.
        UINT nIndex = 0;
    };

    void Grow()
    {
        std::vector<Slot> arrOld(m_arrSlots.size() * 2, Slot{});
        arrOld.swap(m_arrSlots);
        for (const Slot& slot : arrOld)
        {
            if (slot.nIndex == 0)
                continue;
            size_t i = slot.nHash & (m_arrSlots.size() - 1);
            while (m_arrSlots[i].nIndex != 0)
                i = (i + 1) & (m_arrSlots.size() - 1);
            m_arrSlots[i] = slot;
        }
    }

    CStringArray& m_arrNames;
    std::vector<Slot> m_arrSlots;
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
