// The archive's tags and length prefixes: CArchive writes and reads them, and a reader that
// takes an archive's bytes apart without one uses the same names. All are little-endian.
#pragma once

#include <windows.h>

namespace AfxArchiveTag
{

// Object tags, a WORD each. Classes and objects are counted together from 1, in the order
// they first appear.
constexpr WORD wNullTag = 0;          // the null object
constexpr WORD wNewClassTag = 0xFFFF; // a class not seen before: schema, name length, name
constexpr WORD wClassTag = 0x8000;    // wClassTag | n: class n again, then the object
// An index of 15 bits or more: wBigObjectTag, then a DWORD (with dwBigClassTag for a class);
// a plain n below it is object n again.
constexpr WORD wBigObjectTag = 0x7FFF;
constexpr DWORD dwBigClassTag = 0x80000000;

// Counts: a WORD below wBigCount, or wBigCount and a DWORD.
constexpr WORD wBigCount = 0xFFFF;

// String lengths: a BYTE below bWordLength; else a WORD below wWideString; else wWideString
// for a wide string (its length follows in this same form, in characters) or wDWordLength
// and a DWORD.
constexpr BYTE bWordLength = 0xFF;
constexpr WORD wWideString = 0xFFFE;
constexpr WORD wDWordLength = 0xFFFF;

} // namespace AfxArchiveTag
