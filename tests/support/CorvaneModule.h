// The real module, loaded the way the host loads it, with its exports.
#pragma once

#include "support/TempHome.h"

#include "module/Corvane.h"

#include <string>

struct CorvaneModule
{
    HMODULE hModule = nullptr;
    PFN_RETRIVEFTPSTATION pfnList = nullptr;
    PFN_RETRIVEFTPINFOFROMNAME pfnInfo = nullptr;
    PFN_ADDNEWFTPSTATION pfnAdd = nullptr;
    PFN_DELETEFTPSTATION pfnDelete = nullptr;
    PFN_RETRIVEFTPSTATIONRECORDS pfnRecords = nullptr;
    PFN_FINDFTPSTATIONRECORD pfnFind = nullptr;
    PFN_APPLYFTPSTATIONCHANGES pfnApply = nullptr;

    // Loads lib/corvane/libCorvane.so of the build tree once per process.
    static const CorvaneModule& Get();
    static std::string Path();
};

struct StationInfo
{
    bool found = false;
    std::string ip;
    int port = 0;
    std::string user;
    std::string password;
};

// Calls RetriveFTPInfoFromName with buffers that show whether anything was written.
StationInfo GetInfo(const char* name);
std::vector<std::string> ListNames();
