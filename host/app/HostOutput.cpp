#include "HostOutput.h"

#include <cstdio>

void WriteText(FILE* pFile, const std::string& str)
{
    fwrite(str.data(), 1, str.size(), pFile);
}

int FailWith(const std::string& strMessage)
{
    WriteText(stderr, "corvane-host: " + strMessage + "\n");
    return kExitFailed;
}
