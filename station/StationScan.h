// Reading a station file's bytes the plain way its saves write them, without building records:
// for the merge of a long-lived store and for listing the names of a large file.
//
// The station file is the store's archive (CFTPTreeCtrl::Serialize, CFTPInfo::Serialize),
// little-endian, its tags named in afxarch_.h. "str" is the archive's string: its length as
// a BYTE below bWordLength (0xFF); or 0xFF and a WORD below wWideString (0xFFFE); or 0xFF,
// wDWordLength (0xFFFF) and a DWORD; then that many bytes. 0xFF 0xFFFE starts a wide string,
// which no save writes. Offsets count from the start of each part:
//
//   part           offset  bytes     field
//   header         0       str       the current station's name (m_strCurFTPName)
//                  +str    2 (+4)    the count of stations: a WORD, or wBigCount (0xFFFF)
//                                    and a DWORD
//   each station   0       str       its key in the map, the station's name
//                  +str    2         class tag: wNewClassTag (0xFFFF) at the first station,
//                                    wClassTag | 1 (0x8001: class 1, the archive's first
//                                    entry) at every later one
//   first only     +2      2         schema: 0
//                  +4      2         length of the class name: 8
//                  +6      8         "CFTPInfo"
//   the record     0       str       m_strName
//   (seven                 str       m_strIP
//   members)               4         m_nPort, an int
//                          str       m_strUserName
//                          str       the password as stored: empty, or a zero byte and the
//                                    sealed form (clear text in older files)
//                          str       m_strMemo
//                          4         m_bAnonymous, a BOOL
//   end                              nothing after the last station
//
// A load reads what the archive may hold beyond that, all of it damage in a station file:
// wNullTag (0), a plain n below wBigObjectTag (0x7FFF, object n again: one record owned
// twice), wBigObjectTag and a DWORD (an index of 15 bits or more, dwBigClassTag 0x80000000
// set for a class), another class, a wide string, bytes after the last station.
#pragma once

#include <afx.h>
#include <afxarch_.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// One station of a station file as its bytes: the name, the record's fields (after the class
// tag), and the whole of the class tag.
struct CStationBytes
{
    std::string_view name;
    std::string_view tag;
    std::string_view fields;
};

// The stations of the plain form as reader gives them (a CStationScan, or any reading with its
// Header, Station and AtEnd): fnCount has the count the header claims, bounded by what nLength
// bytes can hold (a station takes at least 16), then fnStation each station as it comes by,
// and nothing may follow the last. False when what is there is not that form, or when
// fnStation returns false.
template <typename Reader, typename FnCount, typename FnStation>
bool ReadPlainForm(Reader& reader, size_t nLength, std::string_view& current, FnCount fnCount,
                   FnStation fnStation)
{
    DWORD nCount = 0;
    if (!reader.Header(current, nCount))
        return false;
    fnCount(std::min<size_t>(nCount, nLength / 16));
    for (DWORD i = 0; i < nCount; ++i)
    {
        CStationBytes station;
        if (!reader.Station(i == 0, station) || !fnStation(station))
            return false;
    }
    return reader.AtEnd();
}

// The plain form, the table above: the current name, the count, then each name and record, the
// first record naming the class and every later one referring back to it. Anything else
// (damage, wide strings, references between records, bytes left over) is refused, and the file
// must be read the long way, by a load.
class CStationScan
{
public:
    explicit CStationScan(std::string_view bytes) : m_bytes(bytes) {}

    // The whole file: every station, and nothing after the last; the current station's name
    // into *pCurrent when asked.
    bool Read(std::vector<CStationBytes>& arrStations, std::string_view* pCurrent = nullptr)
    {
        std::string_view current;
        arrStations.clear();
        return ReadPlainForm(
            *this, m_bytes.size(), pCurrent != nullptr ? *pCurrent : current,
            [&](size_t nExpected) { arrStations.reserve(nExpected); },
            [&](const CStationBytes& station)
            {
                arrStations.push_back(station);
                return true;
            });
    }

    // Piece by piece, for bytes that come in parts: false when what is there is not the plain
    // form or ends too soon; the position then stays where it was.
    bool Header(std::string_view& current, DWORD& nCount)
    {
        const size_t nStart = m_nPos;
        if (String(current) && Count(nCount))
            return true;
        m_nPos = nStart;
        return false;
    }
    bool Station(bool bFirst, CStationBytes& station)
    {
        const size_t nStart = m_nPos;
        if (String(station.name) && Tag(bFirst, station.tag))
        {
            const size_t nFields = m_nPos;
            std::string_view field;
            // Name, address, port, user, password, memo, anonymous.
            if (String(field) && String(field) && Skip(4) && String(field) && String(field) &&
                String(field) && Skip(4))
            {
                station.fields = m_bytes.substr(nFields, m_nPos - nFields);
                return true;
            }
        }
        m_nPos = nStart;
        return false;
    }
    // A record's seven members, from the fields of a station this scan gave.
    struct CRecord
    {
        std::string_view name, ip, user, password, memo;
        int nPort = 0;
        BOOL bAnonymous = FALSE;
    };
    static bool ReadRecord(std::string_view fields, CRecord& record)
    {
        CStationScan scan(fields);
        DWORD dwPort = 0;
        DWORD dwAnonymous = 0;
        if (!(scan.String(record.name) && scan.String(record.ip) && scan.Number(4, dwPort) &&
              scan.String(record.user) && scan.String(record.password) &&
              scan.String(record.memo) && scan.Number(4, dwAnonymous) && scan.AtEnd()))
            return false;
        record.nPort = static_cast<int>(dwPort);
        record.bAnonymous = static_cast<BOOL>(dwAnonymous);
        return true;
    }

    size_t Position() const { return m_nPos; }
    bool AtEnd() const { return m_nPos == m_bytes.size(); }

private:
    bool Skip(size_t n)
    {
        if (m_bytes.size() - m_nPos < n)
            return false;
        m_nPos += n;
        return true;
    }
    bool Number(size_t nSize, DWORD& dw)
    {
        if (m_bytes.size() - m_nPos < nSize)
            return false;
        dw = 0;
        for (size_t i = 0; i < nSize; ++i)
            dw |= static_cast<DWORD>(static_cast<unsigned char>(m_bytes[m_nPos + i])) << (8 * i);
        m_nPos += nSize;
        return true;
    }
    bool Count(DWORD& nCount)
    {
        return Number(2, nCount) && (nCount != AfxArchiveTag::wBigCount || Number(4, nCount));
    }
    bool String(std::string_view& str)
    {
        if (m_nPos == m_bytes.size())
            return false;
        DWORD nLength = static_cast<unsigned char>(m_bytes[m_nPos]);
        ++m_nPos;
        if (nLength == AfxArchiveTag::bWordLength)
        {
            // A wide string is not written here.
            if (!Number(2, nLength) || nLength == AfxArchiveTag::wWideString)
                return false;
            if (nLength == AfxArchiveTag::wDWordLength && !Number(4, nLength))
                return false;
        }
        if (m_bytes.size() - m_nPos < nLength)
            return false;
        str = std::string_view(m_bytes.data() + m_nPos, nLength);
        m_nPos += nLength;
        return true;
    }
    bool Tag(bool bFirst, std::string_view& tag)
    {
        const size_t nStart = m_nPos;
        DWORD wTag = 0;
        if (!Number(2, wTag))
            return false;
        if (!bFirst)
        {
            // A reference back to the class, the first entry of the archive.
            if (wTag != (AfxArchiveTag::wClassTag | kClassIndex))
                return false;
        }
        else
        {
            DWORD nSchema = 0;
            DWORD nLength = 0;
            if (wTag != AfxArchiveTag::wNewClassTag || !Number(2, nSchema) || nSchema != kSchema ||
                !Number(2, nLength) || nLength != kClass.size() ||
                m_bytes.size() - m_nPos < nLength || m_bytes.substr(m_nPos, nLength) != kClass)
                return false;
            m_nPos += nLength;
        }
        tag = m_bytes.substr(nStart, m_nPos - nStart);
        return true;
    }

    // The record's class: the archive's first entry, its schema, its name.
    static constexpr DWORD kClassIndex = 1;
    static constexpr DWORD kSchema = 0;
    static constexpr std::string_view kClass = "CFTPInfo";

    std::string_view m_bytes;
    size_t m_nPos = 0;
};

// Names come from a file: hashed as the store's map hashes them, with the process's own key,
// so that no file can make a look-up quadratic.
struct CKeyedNameHash
{
    size_t operator()(std::string_view name) const
    {
        return detail::HashKeyBytes(name.data(), name.size());
    }
};

// A string's text, its length as it holds it (zero bytes included).
inline std::string_view ViewOf(const CString& str)
{
    return std::string_view(str, static_cast<size_t>(str.GetLength()));
}

// A stored name as the store's map takes it for a key: up to its first zero byte, as a load
// enters it.
inline std::string_view StationKey(std::string_view name)
{
    return name.substr(0, strnlen(name.data(), name.size()));
}

// Names each once, in the order they first came, as a load's map keeps them: a later station
// of a name met already takes that station's place. The caller keeps the names at places it
// numbers 0, 1, ... in the order they came; fnNameOf(nPlace) gives the name at a place. The
// table holds 1 + a place and its name's hash, keyed as the map's are.
//
//     CFirstPlaces places(nCount, [&](uint32_t n) { return std::string_view(arrNames[n]); });
//     if (places.Place(name, arrNames.size()) == arrNames.size()) arrNames.push_back(name);
template <typename FnNameOf> class CFirstPlaces
{
public:
    CFirstPlaces(size_t nExpected, FnNameOf fnNameOf) : m_fnNameOf(fnNameOf)
    {
        size_t nSlots = 16;
        while (nSlots < nExpected * 2)
            nSlots *= 2;
        m_arrSlots.assign(nSlots, CSlot{});
    }

    // The place name was first met at; for a name not met before, nNew, which it takes.
    uint32_t Place(std::string_view name, uint32_t nNew) { return Place(name, Hash(name), nNew); }

    // The same in two steps, for many names at once: the hash of each name first, and its
    // slot asked of memory (Prefetch), so that the places of the names hashed a few steps
    // earlier are taken while the memory of the later ones is on its way.
    static UINT Hash(std::string_view name)
    {
        return detail::HashKeyBytes(name.data(), name.size());
    }
    void Prefetch(UINT nHash) const
    {
        __builtin_prefetch(&m_arrSlots[nHash & (m_arrSlots.size() - 1)]);
    }
    uint32_t Place(std::string_view name, UINT nHash, uint32_t nNew)
    {
        if ((m_nCount + 1) * 2 > m_arrSlots.size())
            Grow();
        const size_t nMask = m_arrSlots.size() - 1;
        size_t i = nHash & nMask;
        for (; m_arrSlots[i].nPlace != 0; i = (i + 1) & nMask)
            if (m_arrSlots[i].nHash == nHash && m_fnNameOf(m_arrSlots[i].nPlace - 1) == name)
                return m_arrSlots[i].nPlace - 1;
        m_arrSlots[i] = CSlot{nHash, nNew + 1};
        ++m_nCount;
        return nNew;
    }

private:
    struct CSlot
    {
        UINT nHash = 0;
        // 1 + the place; 0: free.
        uint32_t nPlace = 0;
    };

    void Grow()
    {
        std::vector<CSlot> arrOld(m_arrSlots.size() * 2, CSlot{});
        arrOld.swap(m_arrSlots);
        const size_t nMask = m_arrSlots.size() - 1;
        for (const CSlot& slot : arrOld)
        {
            if (slot.nPlace == 0)
                continue;
            size_t i = slot.nHash & nMask;
            while (m_arrSlots[i].nPlace != 0)
                i = (i + 1) & nMask;
            m_arrSlots[i] = slot;
        }
    }

    FnNameOf m_fnNameOf;
    std::vector<CSlot> m_arrSlots;
    size_t m_nCount = 0;
};
