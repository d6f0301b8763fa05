// Resource ids of the module's dialog templates.
#pragma once

#define IDD_STATION_MANAGER 1000
#define IDD_NEW_STATION 1001

// Controls of the new-station dialog (IDD_NEW_STATION).
#define IDC_STATIC_NEWNAME 1018
#define IDC_NEWNAME 1019
