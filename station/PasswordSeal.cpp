#include "PasswordSeal.h"

#include <dpapi.h>

#include <cstring>
#include <string.h>

namespace
{

// Clear text leaves memory as soon as it is no longer needed (a clearing the compiler cannot
// drop as a store nobody reads).
void WipeBytes(void* p, size_t n)
{
    explicit_bzero(p, n);
}

} // namespace

CStoredPassword& CStoredPassword::operator=(const CStoredPassword& other)
{
    if (this != &other)
        Assign(other.GetData(), other.GetLength());
    return *this;
}

bool CStoredPassword::operator==(const CStoredPassword& other) const
{
    return m_nLength == other.m_nLength &&
           std::memcmp(GetData(), other.GetData(), static_cast<size_t>(m_nLength)) == 0;
}

void CStoredPassword::Assign(const char* p, int nLength)
{
    Release();
    if (nLength <= 0)
        return;
    if (nLength > kInline)
        m_pLong = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(nLength));
    std::memcpy(m_pLong != nullptr ? m_pLong.get() : m_arrInline, p, static_cast<size_t>(nLength));
    m_nLength = nLength;
}

void CStoredPassword::Wipe()
{
    if (m_nLength == 0)
        return;
    WipeBytes(m_pLong != nullptr ? m_pLong.get() : m_arrInline, static_cast<size_t>(m_nLength));
    m_pLong.reset();
    m_nLength = 0;
}

void CStoredPassword::Release()
{
    if (!IsSealed())
        Wipe();
    m_pLong.reset();
    m_nLength = 0;
}

void CStoredPassword::Read(CArchive& ar)
{
    Release();
    CString strLong;
    const int nLength = ar.ReadStringInto(m_arrInline, kInline, strLong);
    if (nLength >= 0)
        m_nLength = nLength;
    else
    {
        Assign(strLong, strLong.GetLength());
        PasswordSeal::Wipe(strLong);
    }
}

namespace PasswordSeal
{

bool Seal(const CString& strClear, CStoredPassword& stored)
{
    if (strClear.IsEmpty())
    {
        stored.Wipe();
        return true;
    }
    DATA_BLOB in;
    in.cbData = static_cast<DWORD>(strClear.GetLength());
    in.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(static_cast<LPCSTR>(strClear)));
    DATA_BLOB out = {0, nullptr};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    CString strSealed('\0', 1);
    strSealed += CString(reinterpret_cast<LPCSTR>(out.pbData), static_cast<int>(out.cbData));
    LocalFree(out.pbData);
    stored.Assign(strSealed, strSealed.GetLength());
    return true;
}

bool Open(const CStoredPassword& stored, CString& strClear)
{
    if (!stored.IsSealed())
        return false;
    DATA_BLOB in;
    in.cbData = static_cast<DWORD>(stored.GetLength() - 1);
    in.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(stored.GetData())) + 1;
    DATA_BLOB out = {0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return false;
    strClear = CString(reinterpret_cast<LPCSTR>(out.pbData), static_cast<int>(out.cbData));
    WipeBytes(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}

void WipeText(CString& str)
{
    WipeBytes(str.GetBuffer(0), static_cast<size_t>(str.GetLength()));
    str.Empty();
}

CKeyHold::CKeyHold()
{
    CryptHoldUserKey();
}

CKeyHold::~CKeyHold()
{
    CryptReleaseUserKey();
}

} // namespace PasswordSeal
