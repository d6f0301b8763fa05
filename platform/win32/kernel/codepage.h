// Code page helpers shared by the conversion calls and the C run-time's multi-byte routines.
#pragma once

#include <windows.h>

#include <cstddef>

namespace detail
{

// CP_ACP becomes the system code page; 0 for a code page this system does not know.
UINT ResolveCodePage(UINT nCodePage);
bool IsDoubleByteCodePage(UINT nCodePage);
// Lead bytes of the double-byte code pages; false for every byte of UTF-8.
bool IsLeadByte(UINT nCodePage, unsigned char c);

// Length of the well-formed UTF-8 sequence at p, reading at most nMax bytes, and its code
// point; 0 when the bytes there start none (stray continuation, overlong form, surrogate, past
// U+10FFFF, cut short). A sequence never runs over a zero byte.
size_t DecodeUtf8(const unsigned char* p, size_t nMax, char32_t* pchCode);

} // namespace detail
