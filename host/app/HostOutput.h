// How corvane-host's commands end: the exit statuses and the one way of telling a failure.
#pragma once

#include <cstdio>
#include <string>

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Writes the bytes as they are.
void WriteText(FILE* pFile, const std::string& str);
// "corvane-host: MESSAGE" on standard error; kExitFailed.
int FailWith(const std::string& strMessage);
