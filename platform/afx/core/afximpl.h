// What the framework's own sources share and nobody else sees.
#pragma once

#include <afx.h>

#include <cstddef>
#include <cstring>

namespace detail
{

// The known serializable class of that name: the main program's classes first, then those of
// each linked extension module. Null when there is none.
CRuntimeClass* FindClassByName(const char* pszName, size_t nLength);
// Takes the class out of every list that the framework keeps.
void ForgetClass(CRuntimeClass* pClass);

// The first and the last N bytes of n (N <= n <= 2N), every byte loaded before any is stored.
template <size_t N>
[[gnu::always_inline]] inline void MoveEnds(char* pDest, const char* pSrc, size_t n)
{
    char first[N];
    char last[N];
    std::memcpy(first, pSrc, N);
    std::memcpy(last, pSrc + n - N, N);
    std::memcpy(pDest, first, N);
    std::memcpy(pDest + n - N, last, N);
}

// memmove, with the short copies of names and fields made inline: every source byte is loaded
// before any is stored, so the two ranges may overlap. A copy of known small bound left to the
// compiler becomes a string instruction, whose start-up costs more than the copy.
[[gnu::always_inline]] inline void MoveBytes(void* pDest, const void* pSrc, size_t n)
{
    char* d = static_cast<char*>(pDest);
    const char* s = static_cast<const char*>(pSrc);
    if (n > 32)
        std::memmove(d, s, n);
    else if (n >= 16)
        MoveEnds<16>(d, s, n);
    else if (n >= 8)
        MoveEnds<8>(d, s, n);
    else if (n >= 4)
        MoveEnds<4>(d, s, n);
    else if (n > 0)
    {
        const char a = s[0], b = s[n / 2], c = s[n - 1];
        d[0] = a;
        d[n / 2] = b;
        d[n - 1] = c;
    }
}

} // namespace detail
