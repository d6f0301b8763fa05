#include "HostOutput.h"

#include "HostText.h"

void Write(FILE* pFile, const std::string& str)
{
    fwrite(str.data(), 1, str.size(), pFile);
}

int Fail(const std::string& strMessage)
{
    Write(stderr, "corvane-host: " + strMessage + "\n");
    return kExitFailed;
}

std::string StationFileProblem(const char* pszDoing, DWORD dwError)
{
    if (dwError == ERROR_SHARING_VIOLATION || dwError == ERROR_LOCK_VIOLATION)
        return "the station file is busy: another program kept it locked for too long; try again";
    return std::string("cannot ") + pszDoing +
           " the station file: " + DescribeStationError(dwError);
}

int StationFileFailed(const char* pszDoing, DWORD dwError)
{
    return Fail(StationFileProblem(pszDoing, dwError));
}
