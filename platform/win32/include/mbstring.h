// Multi-byte string routines of the C run-time, over the system code page (GetACP).
#pragma once

#include "windows.h"

#ifdef __cplusplus
extern "C"
{
#endif

// What _mbsicmp gives for a null argument (errno is then EINVAL).
#define _NLSCMPERROR 2147483647

    // Compares character by character, ignoring letter case: ASCII letters, and in UTF-8 every
    // letter that has a simple lower-case form (so "\xC3\x89" equals "\xC3\xA9", while the
    // German sharp s stays unequal to "ss", which would take a full mapping); in a double-byte code
    // page only single-byte ASCII letters, a trail byte is never folded. Bytes that form no
    // character compare as themselves. Returns <0, 0 or >0: characters order by their lower-case
    // form, a double-byte character by its two bytes taken as one number.
    int _mbsicmp(const unsigned char* string1, const unsigned char* string2);
    // Platform addition, for look-ups that must agree with _mbsicmp: the key it compares string
    // by, one character after another (a letter as its lower-case form, a byte that starts no
    // character marked as such), so that two strings compare equal exactly when their keys are
    // the same bytes. Writes at most cbBuffer bytes into buffer (which may be null when cbBuffer is
    // 0) and returns the key's whole length, which may exceed the string's.
    size_t _mbsicmpkey(unsigned char* buffer, size_t cbBuffer, const unsigned char* string);
    // Byte length of the character at s (1 for its terminating zero and for a byte that starts
    // no character).
    size_t _mbclen(const unsigned char* s);
    // Nonzero when c leads a multi-byte character of the system code page (in UTF-8 the bytes
    // 0xC2 to 0xF4: take the length from _mbclen, it is not always 2).
    int _ismbblead(unsigned int c);

#ifdef __cplusplus
}
#endif
