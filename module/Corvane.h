// The functions libCorvane.so exports, as the host sees them.
#pragma once

#include <afx.h>

// WM_FTPSTATION_CONNECT and the manager's other messages to the host window.
#include "../res/CorvaneMessages.h"

// Each output buffer of RetriveFTPInfoFromName receives at most this many bytes, the
// terminating zero included; a longer text is cut on a character boundary.
#define FTPINFO_FIELD_BUFFER 257

// Each export copies its outcome into the thread's last error (GetLastError) as its last act:
// ERROR_SUCCESS; ERROR_NOT_FOUND for a name that is not stored; ERROR_ALREADY_EXISTS for an add
// refused because the name is taken; ERROR_DECRYPTION_FAILED from RetriveFTPInfoFromName when
// the password was sealed with a key this user does not have (the other fields are written,
// the password is empty); otherwise why the station file could not be read or written
// (ERROR_SHARING_VIOLATION: another writer held it past the wait).

// A station as RetriveFTPStationRecords gives it. cbSize is the size of the structure the
// module fills; fields may be added at its end, so a caller reads only what cbSize covers.
// Every text ends with a zero byte; its length is given as well, as a name may hold zeros.
typedef struct tagFTPSTATIONRECORD
{
    DWORD cbSize;
    LPCSTR lpszName;
    DWORD cchName;
    LPCSTR lpszIP;
    DWORD cchIP;
    int nPort;
    LPCSTR lpszUserName;
    DWORD cchUserName;
    LPCSTR lpszPassword;
    DWORD cchPassword;
    LPCSTR lpszMemo;
    DWORD cchMemo;
    BOOL bAnonymous;
    // FTPPASSWORD_*: what is known of the stored password.
    DWORD dwPasswordState;
    // This station's place in the store's order, from 0, and how many stations there are.
    DWORD dwIndex;
    DWORD dwCount;
} FTPSTATIONRECORD;

// No password is stored.
#define FTPPASSWORD_NONE 0
// A password is stored; it was not asked for, so it was not opened.
#define FTPPASSWORD_STORED 1
// The password was opened: lpszPassword holds it.
#define FTPPASSWORD_OPENED 2
// The password was sealed with a key this user does not have: it cannot be opened.
#define FTPPASSWORD_OTHER_KEY 3

#define FTPRECORD_WITH_PASSWORDS 0x1

// FALSE stops the enumeration.
typedef BOOL (*FTPRECORDPROC)(const FTPSTATIONRECORD* pRecord, LPARAM lParam);

// One change of a batch. The caller sets cbSize to sizeof(FTPSTATIONCHANGE), dwAction, the
// fields the action reads, and lpszResultName/cchResultName; the module writes the outcome.
typedef struct tagFTPSTATIONCHANGE
{
    DWORD cbSize;
    // FTPCHANGE_*.
    DWORD dwAction;
    // FTPCHANGE_ADD: what to do when the name is taken in any letter case (FTPTAKEN_*).
    // FTPCHANGE_EDIT: the fields to change (FTPFIELD_*); the others keep their values.
    DWORD dwFlags;
    // The station: the new one's name for FTPCHANGE_ADD, otherwise the stored name, exactly.
    LPCSTR lpszName;
    // The new name (FTPCHANGE_RENAME, FTPCHANGE_EDIT with FTPFIELD_NAME).
    LPCSTR lpszNewName;
    LPCSTR lpszIP;
    int nPort;
    LPCSTR lpszUserName;
    LPCSTR lpszPassword;
    LPCSTR lpszMemo;
    BOOL bAnonymous;

    // Written by the module. FTPOUTCOME_*.
    DWORD dwOutcome;
    // ERROR_SUCCESS; for FTPOUTCOME_FAILED why (ERROR_NOT_FOUND: no station of that name).
    DWORD dwError;
    // The name the outcome concerns, cut to the buffer on a character boundary: for an add
    // done under another name (FTPTAKEN_RENAME) that name; for a station skipped or replaced
    // because its name was taken, the stored name it met. Empty otherwise. May be null.
    LPSTR lpszResultName;
    DWORD cchResultName;
} FTPSTATIONCHANGE;

// Adds lpszName with the fields given; when a station's name equals it in any letter case,
// dwFlags decides.
#define FTPCHANGE_ADD 1
// Renames lpszName to lpszNewName, keeping every field. Skipped when another station's name
// equals the new one in any letter case.
#define FTPCHANGE_RENAME 2
// Deletes the station of exactly lpszName.
#define FTPCHANGE_DELETE 3
// Changes the fields dwFlags names of the station of exactly lpszName; a new name is refused
// as for FTPCHANGE_RENAME.
#define FTPCHANGE_EDIT 4

// The name is taken: the change is skipped (FTPOUTCOME_SKIPPED).
#define FTPTAKEN_SKIP 0
// The station is added as "NAME (2)", "NAME (3)", ...: the first name free in any letter case.
#define FTPTAKEN_RENAME 1
// The station that holds the name is removed and the new one takes its place.
#define FTPTAKEN_REPLACE 2

#define FTPFIELD_NAME 0x01
#define FTPFIELD_IP 0x02
#define FTPFIELD_PORT 0x04
#define FTPFIELD_USERNAME 0x08
#define FTPFIELD_PASSWORD 0x10
#define FTPFIELD_MEMO 0x20
#define FTPFIELD_ANONYMOUS 0x40

#define FTPOUTCOME_DONE 0
#define FTPOUTCOME_RENAMED 1
#define FTPOUTCOME_REPLACED 2
#define FTPOUTCOME_SKIPPED 3
#define FTPOUTCOME_FAILED 4
// The station file could not be read (or locked): no change was tried.
#define FTPOUTCOME_NOT_TRIED 5

#define FTPBATCH_DRY_RUN 0x1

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

    // Every station whole, from one load of the station file: pfnRecord is called once per
    // station in the store's order, until it returns FALSE. The record and its texts are valid
    // only during the call. With FTPRECORD_WITH_PASSWORDS each password is opened and given
    // (lpszPassword); without it no password is opened and lpszPassword is "". Returns
    // ERROR_SUCCESS, or why the station file could not be read (then no record was given).
    DWORD RetriveFTPStationRecords(DWORD dwFlags, FTPRECORDPROC pfnRecord, LPARAM lParam);
    typedef DWORD (*PFN_RETRIVEFTPSTATIONRECORDS)(DWORD dwFlags, FTPRECORDPROC pfnRecord,
                                                  LPARAM lParam);

    // The one station of exactly that name as RetriveFTPStationRecords gives it, read without
    // building the others: pfnRecord is called once, with dwIndex 0 and dwCount 1. Returns
    // ERROR_SUCCESS, ERROR_NOT_FOUND when no station has that name, or why the station file
    // could not be read (then no record was given).
    DWORD FindFTPStationRecord(LPCSTR lpszName, DWORD dwFlags, FTPRECORDPROC pfnRecord,
                               LPARAM lParam);
    typedef DWORD (*PFN_FINDFTPSTATIONRECORD)(LPCSTR lpszName, DWORD dwFlags,
                                              FTPRECORDPROC pfnRecord, LPARAM lParam);

    // Applies nChanges changes as one transaction: takes the lock, loads the station file,
    // applies every change in order, each seeing the ones before it, saves once and releases
    // the lock. Every change gets its outcome in dwOutcome and dwError. A batch that changes
    // nothing writes nothing. Returns ERROR_SUCCESS, or why the file could not be read or
    // written: then the file is exactly as it was, and every change reports
    // FTPOUTCOME_NOT_TRIED (the file could not be read) or, when it would have been done,
    // FTPOUTCOME_FAILED with that code (it could not be written). With FTPBATCH_DRY_RUN the
    // outcomes are decided against the file as it is and nothing is locked, created or written.
    DWORD ApplyFTPStationChanges(DWORD dwFlags, FTPSTATIONCHANGE* pChanges, DWORD nChanges);
    typedef DWORD (*PFN_APPLYFTPSTATIONCHANGES)(DWORD dwFlags, FTPSTATIONCHANGE* pChanges,
                                                DWORD nChanges);

    // Runs the station manager modally and returns when it has ended. hWndNotify (which may be
    // null) is sent WM_FTPSTATION_CONNECT when the user connects; it is not the dialog's owner.
    void ShowCorvaneDlg(HWND hWndNotify);
    typedef void (*PFN_SHOWCORVANEDLG)(HWND hWndNotify);
}
