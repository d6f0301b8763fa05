// The functions libCorvane.so exports, as the host sees them.
#pragma once

#include <afx.h>

// Each output buffer of RetriveFTPInfoFromName receives at most this many bytes, the
// terminating zero included; a longer text is cut on a character boundary.
#define FTPINFO_FIELD_BUFFER 257

// Each export copies its outcome into the thread's last error (GetLastError) as its last act:
// ERROR_SUCCESS; ERROR_NOT_FOUND for a name that is not stored; ERROR_ALREADY_EXISTS for an add
// refused because the name is taken; otherwise why the station file could not be read or
// written (ERROR_SHARING_VIOLATION: another writer held it past the wait).
extern "C"
{

    // Empties arrNames, then fills it with every station name in the store's order. When the
    // station file cannot be read it stays empty, and the last error says why.
    void RetriveFTPStation(CStringArray& arrNames);
    typedef void (*PFN_RETRIVEFTPSTATION)(CStringArray& arrNames);

    // Looks the name up exactly (letter case counts). When there is no such station nothing is
    // written. Otherwise writes the address, the user name ("anonymous" for an anonymous station)
    // and the clear password (empty for an anonymous station), each into a buffer of
    // FTPINFO_FIELD_BUFFER bytes, and the port. lpszPassword may be null: no password is given.
    void RetriveFTPInfoFromName(LPCSTR lpszName, LPSTR lpszIP, int* pnPort, LPSTR lpszUserName,
                                LPSTR lpszPassword);
    typedef void (*PFN_RETRIVEFTPINFOFROMNAME)(LPCSTR lpszName, LPSTR lpszIP, int* pnPort,
                                               LPSTR lpszUserName, LPSTR lpszPassword);

    // Adds a station. False when a station of that name exists (letter case ignored), or when the
    // station file could not be read or written: true only when the station reached the file.
    bool AddNewFTPStation(LPCSTR lpszName, LPCSTR lpszIP, int nPort, LPCSTR lpszUserName,
                          LPCSTR lpszPassword, LPCSTR lpszMemo);
    typedef bool (*PFN_ADDNEWFTPSTATION)(LPCSTR lpszName, LPCSTR lpszIP, int nPort,
                                         LPCSTR lpszUserName, LPCSTR lpszPassword, LPCSTR lpszMemo);

    // Removes the station of exactly that name, if any, and writes the station file.
    void DeleteFTPStation(LPCSTR lpszName);
    typedef void (*PFN_DELETEFTPSTATION)(LPCSTR lpszName);

    // Runs the station manager modally and returns when it has ended. hWndNotify (which may be
    // null) is sent WM_FTPSTATION_CONNECT when the user connects; it is not the dialog's owner.
    void ShowCorvaneDlg(HWND hWndNotify);
    typedef void (*PFN_SHOWCORVANEDLG)(HWND hWndNotify);
}

// Sent to the window given to ShowCorvaneDlg when the user connects to a station.
#define WM_FTPSTATION_CONNECT 0x254A
