// corvane-host run as a child process, its output taken whole.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct HostRun
{
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

// The host program of the build tree.
std::string HostProgramPath();
// Runs the host with args; stdin gets the text, or /dev/null without one.
HostRun RunHostProgram(const std::vector<std::string>& args,
                       const std::optional<std::string>& stdinText = std::nullopt);
