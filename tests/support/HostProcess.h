// corvane-host run as a child process of the test, its output taken whole.
#pragma once

#include <optional>
#include <string>
#include <vector>

// How long a child may take before the test gives up on it: a guard against a hang, not a
// speed goal.
constexpr int kHangGuardMs = 60000;

// bin/corvane-host of the build tree.
std::string HostPath();

struct RunResult
{
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

// Replaces the calling (child) process with the host, given args; exits 127 when it cannot.
[[noreturn]] void ExecHost(const std::vector<std::string>& args);

// Standard input read from a path instead of a text: kClosedStdin runs the host without one.
constexpr const char kClosedStdin[] = "";

// Runs the host with args in the test's environment; stdin gets the text, or /dev/null without
// one, or the file pszStdinFile. Standard output goes to pszStdoutFile when given. The exit
// status is 128 + the signal for a host a signal ended.
RunResult RunHost(const std::vector<std::string>& args,
                  const std::optional<std::string>& stdinText = std::nullopt,
                  const char* pszStdoutFile = nullptr, const char* pszStdinFile = nullptr);

// The lines of a program's output, sorted: for output whose order is not promised.
std::vector<std::string> SortedLines(const std::string& strText);
