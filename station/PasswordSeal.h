// The stored form of a password: empty stays empty; anything else is a zero byte, which no
// typed or C-string password can start with, followed by the data-protection blob. Text
// without the leading zero is a clear password from an older file.
#pragma once

#include <afx.h>

namespace PasswordSeal
{

// True when strStored holds the sealed form.
bool IsSealed(const CString& strStored);

// Seals strClear into strStored. False, leaving strStored untouched, when the protection key
// cannot be had: the caller must then store nothing rather than the clear text.
bool Seal(const CString& strClear, CString& strStored);

// Opens the sealed form into strClear. False when it cannot be opened (another user's key, a
// damaged blob).
bool Open(const CString& strStored, CString& strClear);

// Overwrites the text before it is released.
void Wipe(CString& str);

// While one of these lives on the thread, the user's protection key is looked up and checked
// once, at the first seal or open, instead of at each: a load or save that handles many
// passwords pays for the key file once.
class CKeyHold
{
public:
    CKeyHold();
    ~CKeyHold();
    CKeyHold(const CKeyHold&) = delete;
    CKeyHold& operator=(const CKeyHold&) = delete;
};

} // namespace PasswordSeal
