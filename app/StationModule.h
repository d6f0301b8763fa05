// The Corvane module as the host uses it: loaded at run time, its exports found by name.
#pragma once

#include "module/Corvane.h"

#include <string>

class CStationModule
{
public:
    CStationModule() = default;
    // Unloads the module (its DllMain sees the detach).
    ~CStationModule();
    CStationModule(const CStationModule&) = delete;
    CStationModule& operator=(const CStationModule&) = delete;

    // Loads libCorvane.so and finds every export; on failure says why in strError.
    bool Load(std::string& strError);

    // The station names in the store's order, their bytes as the module gives them. Returns
    // the export's outcome: ERROR_SUCCESS, or why the station file could not be read.
    DWORD Names(CStringArray& arrNames) const;
    // Finds the station whose name equals strName with letter case ignored, as the module
    // compares names when it adds; false when there is none.
    bool FindNameIgnoringCase(const std::string& strName, std::string& strFound) const;

    PFN_RETRIVEFTPSTATION m_pfnRetriveFTPStation = nullptr;
    PFN_RETRIVEFTPINFOFROMNAME m_pfnRetriveFTPInfoFromName = nullptr;
    PFN_ADDNEWFTPSTATION m_pfnAddNewFTPStation = nullptr;
    PFN_DELETEFTPSTATION m_pfnDeleteFTPStation = nullptr;
    PFN_RETRIVEFTPSTATIONRECORDS m_pfnRetriveFTPStationRecords = nullptr;
    PFN_FINDFTPSTATIONRECORD m_pfnFindFTPStationRecord = nullptr;
    PFN_APPLYFTPSTATIONCHANGES m_pfnApplyFTPStationChanges = nullptr;
    PFN_SHOWCORVANEDLG m_pfnShowCorvaneDlg = nullptr;

private:
    HMODULE m_hModule = nullptr;
};
