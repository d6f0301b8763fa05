// How corvane-host's commands end: the exit statuses and the ways of telling a failure.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Writes text of the system code page in the terminal's character set (SystemToTerminal).
void Write(FILE* pFile, const std::string& str);
// Writes the bytes as they are: a file's contents.
void WriteBytes(FILE* pFile, const std::string& str);
// "corvane-host: MESSAGE" on standard error; kExitFailed.
int Fail(const std::string& strMessage);
// Why the station file could not be read or written (pszDoing), as the exports reported it;
// kExitFailed.
int StationFileFailed(const char* pszDoing, DWORD dwError);
