// Resource ids of the module's dialog templates and of their controls.
#pragma once

#define IDD_STATION_MANAGER 1000
#define IDD_NEW_STATION 1001

// The station manager (IDD_STATION_MANAGER). Connect keeps the id it always had.
#define IDC_CONNECT 4
#define IDC_ADD 1002
#define IDC_DELETE 1003
#define IDC_STATIC_FTPNAME 1004
#define IDC_FTPNAME 1005
#define IDC_STATIC_FTPINFO 1006
#define IDC_STATIC_IP 1007
#define IDC_STATIC_PORT 1009
#define IDC_PORT 1010
#define IDC_STATIC_PASSWORD 1011
#define IDC_PASSWORD 1012
#define IDC_STATIC_MEMO 1013
#define IDC_MEMO 1014
#define IDC_APPLY 1015
#define IDC_CLOSE 1016
#define IDC_FTP_TREE 1017
#define IDC_STATIC_USERNAME 1018
#define IDC_USERNAME 1019
#define IDC_ANONYMOUS 1021
#define IDC_IP 1024

// The new-station dialog (IDD_NEW_STATION). Its ids share numbers with the manager's; each
// dialog looks its controls up in itself only.
#define IDC_STATIC_NEWNAME 1018
#define IDC_NEWNAME 1019
