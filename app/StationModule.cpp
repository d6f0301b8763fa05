#include "StationModule.h"

#include <mbstring.h>

namespace
{

constexpr const char kModuleName[] = "libCorvane.so";

template <typename PFN>
bool FindExport(HMODULE hModule, const char* pszName, PFN& pfn, std::string& strError)
{
    // Through the generic function type, which converts to any other without a warning.
    pfn = reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(GetProcAddress(hModule, pszName)));
    if (pfn == nullptr)
    {
        strError = std::string("the module ") + kModuleName + " lacks the export '" + pszName + "'";
        return false;
    }
    return true;
}

} // namespace

CStationModule::~CStationModule()
{
    if (m_hModule != nullptr)
        FreeLibrary(m_hModule);
}

bool CStationModule::Load(std::string& strError)
{
    m_hModule = LoadLibraryA(kModuleName);
    if (m_hModule == nullptr)
    {
        strError = std::string("cannot load the module ") + kModuleName + " (system error " +
                   std::to_string(GetLastError()) + ")";
        return false;
    }
    return FindExport(m_hModule, "RetriveFTPStation", m_pfnRetriveFTPStation, strError) &&
           FindExport(m_hModule, "RetriveFTPInfoFromName", m_pfnRetriveFTPInfoFromName, strError) &&
           FindExport(m_hModule, "AddNewFTPStation", m_pfnAddNewFTPStation, strError) &&
           FindExport(m_hModule, "DeleteFTPStation", m_pfnDeleteFTPStation, strError) &&
           FindExport(m_hModule, "RetriveFTPStationRecords", m_pfnRetriveFTPStationRecords,
                      strError) &&
           FindExport(m_hModule, "FindFTPStationRecord", m_pfnFindFTPStationRecord, strError) &&
           FindExport(m_hModule, "ApplyFTPStationChanges", m_pfnApplyFTPStationChanges, strError) &&
           FindExport(m_hModule, "ShowCorvaneDlg", m_pfnShowCorvaneDlg, strError);
}

DWORD CStationModule::Names(CStringArray& arrNames) const
{
    m_pfnRetriveFTPStation(arrNames);
    return GetLastError();
}

bool CStationModule::FindNameIgnoringCase(const std::string& strName, std::string& strFound) const
{
    CStringArray arrNames;
    Names(arrNames);
    for (INT_PTR i = 0; i < arrNames.GetSize(); ++i)
    {
        if (_mbsicmp(reinterpret_cast<const unsigned char*>(strName.c_str()),
                     reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(arrNames[i]))) == 0)
        {
            strFound.assign(arrNames[i], static_cast<size_t>(arrNames[i].GetLength()));
            return true;
        }
    }
    return false;
}
