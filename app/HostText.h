// Texts the host prints: words for the station file's error codes, and text from a file made
// safe for a terminal.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Plain words for an ERROR_* code of the station file or the exports ("permission denied").
std::string DescribeStationError(DWORD dwError);

// The message for a station file that the exports could not read or write (pszDoing "read" or
// "write"), from the code they left; the busy lock gets a message of its own.
std::string DescribeStationFileFailure(const char* pszDoing, DWORD dwError);

// Why a stored password cannot be opened: it was sealed with a key that is not the user's key
// file, which is named (escaped) as the host looked for it.
std::string SealedWithOtherKeyReason();

// The text with every C0 control character and DEL written as an escape (\n, \r, \t, \x1b, ...),
// every C1 control and bidirectional override or isolate as \u and four hex digits (\u202e),
// and a backslash doubled, so that text from a file or a server can neither forge lines of
// output nor send the terminal a control sequence nor reorder what it shows. The characters
// are those of the system code page, decoded: a double-byte character passes whole, its trail
// byte never taken for a backslash. Every other byte passes unchanged.
std::string EscapeText(const std::string& str);
// Printable ASCII without a backslash: what EscapeText, and every terminal's character set,
// leave as it is.
bool IsPlainText(std::string_view sv);

// True when the text holds a character EscapeText would escape other than the backslash.
bool HasControlCharacters(const std::string& str);
