// Copying a text into a caller's buffer of known size, as the exports hand texts out.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>

// Copies lpszText up to its first zero into lpszOut, a buffer of cbOut bytes (at least 1), cut
// on a character boundary of the system code page when it does not fit; always terminated.
inline void CopyCutToBuffer(LPSTR lpszOut, size_t cbOut, LPCSTR lpszText)
{
    const size_t nMax = cbOut - 1;
    const size_t nLength = strnlen(lpszText, nMax + 1);
    size_t nCopy = nLength;
    if (nLength > nMax)
    {
        nCopy = 0;
        for (LPCSTR p = lpszText; *p != '\0';)
        {
            LPCSTR pNext = CharNextA(p);
            if (pNext == p || static_cast<size_t>(pNext - lpszText) > nMax)
                break;
            nCopy = static_cast<size_t>(pNext - lpszText);
            p = pNext;
        }
    }
    memcpy(lpszOut, lpszText, nCopy);
    lpszOut[nCopy] = '\0';
}
