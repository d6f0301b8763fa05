#include "support/CorvaneModule.h"

#include <cstring>
#include <stdexcept>

std::string CorvaneModule::Path()
{
    return BuildDir() + "/lib/corvane/libCorvane.so";
}

const CorvaneModule& CorvaneModule::Get()
{
    static const CorvaneModule module = []
    {
        CorvaneModule m;
        m.hModule = LoadLibraryA(Path().c_str());
        if (m.hModule == nullptr)
            throw std::runtime_error("cannot load " + Path());
        m.pfnList = reinterpret_cast<PFN_RETRIVEFTPSTATION>(
            reinterpret_cast<void (*)()>(GetProcAddress(m.hModule, "RetriveFTPStation")));
        m.pfnInfo = reinterpret_cast<PFN_RETRIVEFTPINFOFROMNAME>(
            reinterpret_cast<void (*)()>(GetProcAddress(m.hModule, "RetriveFTPInfoFromName")));
        m.pfnAdd = reinterpret_cast<PFN_ADDNEWFTPSTATION>(
            reinterpret_cast<void (*)()>(GetProcAddress(m.hModule, "AddNewFTPStation")));
        m.pfnDelete = reinterpret_cast<PFN_DELETEFTPSTATION>(
            reinterpret_cast<void (*)()>(GetProcAddress(m.hModule, "DeleteFTPStation")));
        m.pfnRecords = reinterpret_cast<PFN_RETRIVEFTPSTATIONRECORDS>(
            reinterpret_cast<void (*)()>(GetProcAddress(m.hModule, "RetriveFTPStationRecords")));
        m.pfnFind = reinterpret_cast<PFN_FINDFTPSTATIONRECORD>(
            reinterpret_cast<void (*)()>(GetProcAddress(m.hModule, "FindFTPStationRecord")));
        m.pfnApply = reinterpret_cast<PFN_APPLYFTPSTATIONCHANGES>(
            reinterpret_cast<void (*)()>(GetProcAddress(m.hModule, "ApplyFTPStationChanges")));
        if (!m.pfnList || !m.pfnInfo || !m.pfnAdd || !m.pfnDelete || !m.pfnRecords || !m.pfnFind ||
            !m.pfnApply)
            throw std::runtime_error("the module lacks an export");
        return m;
    }();
    return module;
}

StationInfo GetInfo(const char* name)
{
    char ip[FTPINFO_FIELD_BUFFER + 16];
    char user[FTPINFO_FIELD_BUFFER + 16];
    char password[FTPINFO_FIELD_BUFFER + 16];
    memset(ip, 'X', sizeof ip);
    memset(user, 'X', sizeof user);
    memset(password, 'X', sizeof password);
    int port = -12345;
    CorvaneModule::Get().pfnInfo(name, ip, &port, user, password);
    StationInfo info;
    info.found = port != -12345 || ip[0] != 'X';
    if (info.found)
    {
        info.ip = ip;
        info.port = port;
        info.user = user;
        info.password = password;
    }
    // Nothing lands past the documented buffer size.
    for (size_t i = FTPINFO_FIELD_BUFFER; i < sizeof ip; ++i)
        if (ip[i] != 'X' || user[i] != 'X' || password[i] != 'X')
            throw std::runtime_error("RetriveFTPInfoFromName wrote past its buffers");
    return info;
}

std::vector<std::string> ListNames()
{
    CStringArray arr;
    CorvaneModule::Get().pfnList(arr);
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        names.emplace_back(static_cast<LPCSTR>(arr[i]), static_cast<size_t>(arr[i].GetLength()));
    return names;
}
