// The stored form of a password: empty stays empty; anything else is a zero byte, which no
// typed or C-string password can start with, followed by the data-protection blob. Text
// without the leading zero is a clear password from an older file.
#pragma once

#include <afx.h>

#include <memory>

// A password in its stored form, as a record keeps it. Its bytes lie in the object itself up to
// a length that holds the sealed form of passwords of the usual lengths (up to 33 bytes), so a
// load that reads thousands of them asks the heap for none; longer ones go to the heap.
class CStoredPassword
{
public:
    CStoredPassword() = default;
    CStoredPassword(const CStoredPassword& other) { Assign(other.GetData(), other.GetLength()); }
    CStoredPassword& operator=(const CStoredPassword& other);
    // A clear password from an older file is wiped as it goes; a sealed form needs no wiping.
    ~CStoredPassword() { Release(); }

    bool IsEmpty() const { return m_nLength == 0; }
    int GetLength() const { return m_nLength; }
    const char* GetData() const { return m_pLong != nullptr ? m_pLong.get() : m_arrInline; }
    // True when it holds the sealed form, not a clear password from an older file.
    bool IsSealed() const { return m_nLength > 0 && GetData()[0] == '\0'; }
    bool operator==(const CStoredPassword& other) const;

    void Assign(const char* p, int nLength);
    // Overwrites the bytes and empties it.
    void Wipe();

    // Read and written as a string is in the archive.
    void Read(CArchive& ar);
    void Write(CArchive& ar) const { ar.WriteStringFrom(GetData(), static_cast<UINT>(m_nLength)); }

private:
    static constexpr int kInline = 84;

    // Empties it, wiping the bytes unless they are a sealed form.
    void Release();

    int m_nLength = 0;
    // Only the first m_nLength bytes are ever read.
    char m_arrInline[kInline];
    // Set for a form longer than kInline.
    std::unique_ptr<char[]> m_pLong;
};

namespace PasswordSeal
{

// Seals strClear into stored. False, leaving stored untouched, when the protection key cannot
// be had: the caller must then store nothing rather than the clear text.
bool Seal(const CString& strClear, CStoredPassword& stored);

// Opens the sealed form into strClear. False when it cannot be opened (another user's key, a
// damaged blob, not a sealed form).
bool Open(const CStoredPassword& stored, CString& strClear);

// Overwrites the text before it is released. Most strings handed here are empty: that is
// found without a call.
void WipeText(CString& str);
inline void Wipe(CString& str)
{
    if (!str.IsEmpty())
        WipeText(str);
}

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
