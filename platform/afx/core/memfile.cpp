// CMemFile: a file whose bytes live in memory.
#include <afx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Keeps a file's bytes in one block of memory, with a size, a capacity and a position in place of
// a system handle. Write and SetLength get their room from GrowTo, while Read and GetBufferPtr
// stop at the file size. A block handed to the constructor stays the caller's: it is neither
// reallocated nor freed. Close, Abort and the destructor all let go of the block and reset the
// counts to zero.
IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes)
    : m_lpBuffer(nullptr), m_nBufferSize(0), m_nFileSize(0), m_nPosition(0),
      m_nGrowBytes(nGrowBytes > 0 ? nGrowBytes : 1024), m_bOwnsBuffer(true)
{
}

// The whole buffer counts as content at once. m_nFileSize copies m_nBufferSize, so a null buffer
// gives an empty file.
CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
    : m_lpBuffer(lpBuffer), m_nBufferSize(lpBuffer != nullptr ? nBufferSize : 0),
      m_nFileSize(m_nBufferSize), m_nPosition(0), m_nGrowBytes(nGrowBytes), m_bOwnsBuffer(false)
{
}

CMemFile::~CMemFile()
{
    Abort();
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    if (m_nPosition >= m_nFileSize || nCount == 0)
        return 0;
    const size_t nRead = std::min<size_t>(nCount, m_nFileSize - m_nPosition);
    memcpy(lpBuf, m_lpBuffer + m_nPosition, nRead);
    m_nPosition += nRead;
    return static_cast<UINT>(nRead);
}

UINT CMemFile::GetBufferPtr(UINT nCommand, UINT nCount, void** ppBufStart, void** ppBufMax)
{
    if (nCommand == bufferCheck)
        return bufferDirect;
    if (nCommand != bufferRead || ppBufStart == nullptr || ppBufMax == nullptr)
        return 0;
    // Seek may leave the position past the end; the unsigned difference would then wrap.
    const size_t nLeft = m_nPosition < m_nFileSize ? m_nFileSize - m_nPosition : 0;
    const size_t nTake = std::min<size_t>(nCount, nLeft);
    *ppBufStart = m_lpBuffer + m_nPosition;
    *ppBufMax = m_lpBuffer + m_nPosition + nTake;
    m_nPosition += nTake;
    return static_cast<UINT>(nTake);
}

void CMemFile::GrowTo(size_t nSize)
{
    if (nSize <= m_nBufferSize)
        return;
    // A caller's buffer is never replaced behind its back.
    if (!m_bOwnsBuffer || m_nGrowBytes == 0)
        AfxThrowMemoryException();
    // With capacity and step both 1024, a request for 1025 gives 2048; at capacity 4096 half of it
    // wins, giving 6144.
    const size_t nNew =
        std::max(nSize, m_nBufferSize + std::max<size_t>(m_nGrowBytes, m_nBufferSize / 2));
    // Kept in pNew first: on failure the old block is still valid and still held.
    BYTE* pNew = static_cast<BYTE*>(realloc(m_lpBuffer, nNew));
    if (pNew == nullptr)
        AfxThrowMemoryException();
    m_lpBuffer = pNew;
    m_nBufferSize = nNew;
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    GrowTo(m_nPosition + nCount);
    memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition += nCount;
    m_nFileSize = std::max(m_nFileSize, m_nPosition);
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG nBase = 0;
    // Other values of nFrom count from the start.
    if (nFrom == current)
        nBase = static_cast<LONGLONG>(m_nPosition);
    else if (nFrom == end)
        nBase = static_cast<LONGLONG>(m_nFileSize);
    const LONGLONG nNew = nBase + lOff;
    if (nNew < 0)
        AfxThrowFileException(CFileException::badSeek);
    m_nPosition = static_cast<size_t>(nNew);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    GrowTo(static_cast<size_t>(dwNewLen));
    m_nFileSize = static_cast<size_t>(dwNewLen);
    // Shortening pulls the position back to the new end.
    m_nPosition = std::min(m_nPosition, m_nFileSize);
}

void CMemFile::Close()
{
    Abort();
}

void CMemFile::Abort()
{
    if (m_bOwnsBuffer)
        free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
}
