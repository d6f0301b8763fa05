// Texts the host prints: words for the station file's error codes, and text from a file made
// safe for a terminal.
#pragma once

#include <windows.h>

#include <string>

// Plain words for an ERROR_* code of the station file or the exports ("permission denied").
std::string DescribeStationError(DWORD dwError);

// The message for a station file that the exports could not read or write (pszDoing "read" or
// "write"), from the code they left; the busy lock gets a message of its own.
std::string DescribeStationFileFailure(const char* pszDoing, DWORD dwError);

// The text with every C0 control character and DEL written as an escape (\n, \r, \t, \x1b, ...)
// and a backslash doubled, so that text from a file can neither forge lines of output nor send
// the terminal a control sequence. Every other byte passes unchanged.
std::string EscapeText(const std::string& str);

// True when the text holds a C0 control character or DEL.
bool HasControlCharacters(const std::string& str);

// Why a password that is needed cannot be given: it was sealed with a key this user does not
// have. Names the key file the host looked for.
std::string SealedWithOtherKeyReason();
// The protection key file the platform looks for: $XDG_DATA_HOME (else ~/.local/share)
// /win32/dpapi.key; empty when no home is known.
std::string UserKeyFilePath();
