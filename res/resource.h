// Resource ids of the module's dialog templates.
#pragma once

#define IDD_STATION_MANAGER 1000
#define IDD_NEW_STATION 1001
