#include "HostOutput.h"

#include "HostText.h"
#include "TerminalText.h"

void Write(FILE* pFile, const std::string& str)
{
    WriteBytes(pFile, SystemToTerminal(str));
}

void WriteBytes(FILE* pFile, const std::string& str)
{
    fwrite(str.data(), 1, str.size(), pFile);
}

int Fail(const std::string& strMessage)
{
    Write(stderr, "corvane-host: " + strMessage + "\n");
    return kExitFailed;
}

int StationFileFailed(const char* pszDoing, DWORD dwError)
{
    return Fail(DescribeStationFileFailure(pszDoing, dwError));
}
