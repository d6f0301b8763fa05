// The module's resource table, found by the platform through the module's handle. Each
// template lives in a file of its own beside this one; a new one adds its line here.
#include <windows.h>

#include "resource.h"

extern const DLGTEMPLATEA StationManagerTemplate; // StationManager.rc.cpp
extern const DLGTEMPLATEA NewStationTemplate;     // NewStation.rc.cpp

namespace
{

const RESOURCEENTRY kEntries[] = {
    {RT_DIALOG, MAKEINTRESOURCE(IDD_STATION_MANAGER), &StationManagerTemplate,
     DWORD(sizeof(DLGTEMPLATEA))},
    {RT_DIALOG, MAKEINTRESOURCE(IDD_NEW_STATION), &NewStationTemplate, DWORD(sizeof(DLGTEMPLATEA))},
};

} // namespace

extern "C" const RESOURCETABLE ModuleResourceTable = {UINT(sizeof(kEntries) / sizeof(kEntries[0])),
                                                      kEntries};
