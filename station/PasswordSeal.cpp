#include "PasswordSeal.h"

#include <dpapi.h>

#include <cstring>

namespace
{

// Clear text leaves memory as soon as it is no longer needed.
void WipeBytes(void* p, size_t n)
{
    volatile unsigned char* q = static_cast<volatile unsigned char*>(p);
    while (n--)
        *q++ = 0;
}

} // namespace

namespace PasswordSeal
{

bool IsSealed(const CString& strStored)
{
    return strStored.GetLength() > 0 && strStored[0] == '\0';
}

bool Seal(const CString& strClear, CString& strStored)
{
    if (strClear.IsEmpty())
    {
        strStored.Empty();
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
    strStored = strSealed;
    return true;
}

bool Open(const CString& strStored, CString& strClear)
{
    if (!IsSealed(strStored))
        return false;
    DATA_BLOB in;
    in.cbData = static_cast<DWORD>(strStored.GetLength() - 1);
    in.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(static_cast<LPCSTR>(strStored))) + 1;
    DATA_BLOB out = {0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return false;
    strClear = CString(reinterpret_cast<LPCSTR>(out.pbData), static_cast<int>(out.cbData));
    WipeBytes(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}

void Wipe(CString& str)
{
    if (str.IsEmpty())
        return;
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
