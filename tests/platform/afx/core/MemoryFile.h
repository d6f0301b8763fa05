// Test helpers for archives: a CFile held in memory that counts the calls that reach it, and
// byte strings written as hex.
#pragma once

#include <afx.h>

#include <cstring>
#include <string>

// Keeps a file's whole content in one string, with a single position that reads, writes and seeks
// share. A test hands it to a CArchive, then compares Data() with the expected bytes or checks
// through Reads() and Writes() how often the archive came to the file. Hex() spells out such
// bytes, and ToStd() and FromStd() carry strings over by length.
class CMemoryFile : public CFile
{
public:
    explicit CMemoryFile(std::string strData = {}) : m_strData(std::move(strData)) {}

    UINT Read(void* lpBuf, UINT nCount) override
    {
        ++m_nReads;
        // The inner min stops the subtraction from wrapping once a seek has gone past the end; n
        // is then 0, as at end of file. With 6 bytes and position 4, a request for 10 yields 2.
        const size_t n =
            std::min<size_t>(nCount, m_strData.size() - std::min(m_nPos, m_strData.size()));
        std::memcpy(lpBuf, m_strData.data() + m_nPos, n);
        m_nPos += n;
        return static_cast<UINT>(n);
    }
    void Write(const void* lpBuf, UINT nCount) override
    {
        ++m_nWrites;
        if (m_nPos + nCount > m_strData.size())
            m_strData.resize(m_nPos + nCount);
        std::memcpy(m_strData.data() + m_nPos, lpBuf, nCount);
        m_nPos += nCount;
    }
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override
    {
        const LONGLONG nBase = nFrom == begin     ? 0
                               : nFrom == current ? static_cast<LONGLONG>(m_nPos)
                                                  : static_cast<LONGLONG>(m_strData.size());
        // Only a target before the start is refused. A position past the end is accepted, and a
        // later Write fills the gap with zero bytes.
        if (nBase + lOff < 0)
            AfxThrowFileException(CFileException::badSeek);
        m_nPos = static_cast<size_t>(nBase + lOff);
        return m_nPos;
    }
    ULONGLONG GetLength() const override { return m_strData.size(); }
    ULONGLONG GetPosition() const override { return m_nPos; }
    void Flush() override {}
    void Close() override {}
    void Abort() override {}
    CString GetFilePath() const override { return "memory"; }

    const std::string& Data() const { return m_strData; }
    int Reads() const { return m_nReads; }
    int Writes() const { return m_nWrites; }

private:
    std::string m_strData;
    size_t m_nPos = 0;
    int m_nReads = 0;
    int m_nWrites = 0;
};

// "FF 2C 01" -> the three bytes.
inline std::string Hex(const char* psz)
{
    std::string str;
    while (*psz != '\0')
    {
        if (*psz == ' ')
        {
            ++psz;
            continue;
        }
        str.push_back(static_cast<char>(std::stoi(std::string(psz, 2), nullptr, 16)));
        psz += 2;
    }
    return str;
}

inline std::string ToStd(const CString& s)
{
    // The explicit length keeps zero bytes inside the string, which a conversion from a plain
    // pointer would cut at.
    return std::string(static_cast<LPCSTR>(s), static_cast<size_t>(s.GetLength()));
}

inline CString FromStd(const std::string& s)
{
    return CString(s.data(), static_cast<int>(s.size()));
}
