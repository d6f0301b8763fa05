// Reading a station file's bytes the plain way its saves write them, without building records:
// for the merge of a long-lived store and for listing the names of a large file.
#pragma once

#include <afx.h>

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

// The plain form: the current name, the count, then each name and record, the first record
// naming the class and every later one referring back to it. Anything else (damage, wide
// strings, references between records, bytes left over) is refused, and the file must be read
// the long way, by a load.
class CStationScan
{
public:
    explicit CStationScan(std::string_view bytes) : m_bytes(bytes) {}

    // The whole file: every station, and nothing after the last.
    bool Read(std::vector<CStationBytes>& arrStations)
    {
        std::string_view current;
        DWORD nCount = 0;
        if (!Header(current, nCount) || nCount > m_bytes.size())
            return false;
        arrStations.clear();
        arrStations.reserve(nCount);
        for (DWORD i = 0; i < nCount; ++i)
        {
            CStationBytes station;
            if (!Station(i == 0, station))
                return false;
            arrStations.push_back(station);
        }
        return AtEnd();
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
        return Number(2, nCount) && (nCount != 0xFFFF || Number(4, nCount));
    }
    bool String(std::string_view& str)
    {
        DWORD nLength = 0;
        if (!Number(1, nLength))
            return false;
        if (nLength == 0xFF)
        {
            // 0xFFFE marks a wide string: not written here.
            if (!Number(2, nLength) || nLength == 0xFFFE)
                return false;
            if (nLength == 0xFFFF && !Number(4, nLength))
                return false;
        }
        if (m_bytes.size() - m_nPos < nLength)
            return false;
        str = m_bytes.substr(m_nPos, nLength);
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
            if (wTag != 0x8001)
                return false;
        }
        else
        {
            DWORD nSchema = 0;
            DWORD nLength = 0;
            static constexpr std::string_view kClass = "CFTPInfo";
            if (wTag != 0xFFFF || !Number(2, nSchema) || nSchema != 0 || !Number(2, nLength) ||
                nLength != kClass.size() || m_bytes.size() - m_nPos < nLength ||
                m_bytes.substr(m_nPos, nLength) != kClass)
                return false;
            m_nPos += nLength;
        }
        tag = m_bytes.substr(nStart, m_nPos - nStart);
        return true;
    }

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
