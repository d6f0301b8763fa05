// Multi-byte string routines of the C run-time, over the system code page (GetACP).
#pragma once

#include "windows.h"

#ifdef __cplusplus
extern "C" {
#endif

// Compares character by character, ignoring letter case: ASCII letters, and in UTF-8 every
// letter that has a simple lower-case form; in a double-byte code page only single-byte ASCII
// letters, a trail byte is never folded. Returns <0, 0 or >0.
int _mbsicmp(const unsigned char* string1, const unsigned char* string2);
// Byte length of the character at s (1 for its terminating zero).
size_t _mbclen(const unsigned char* s);
// Nonzero when c leads a multi-byte character of the system code page.
int _ismbblead(unsigned int c);

#ifdef __cplusplus
}
#endif
