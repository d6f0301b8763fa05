// The station store, and the tree control of the manager dialog that shows it: one class.
// The store half holds every station by name, the current station's name and the flag for
// unapplied edits, and loads and saves the station file as a whole.
#pragma once

#include <afxcmn.h>

#include "StationFileLock.h"

class CFTPTreeCtrl : public CTreeCtrl
{
public:
    CFTPTreeCtrl();
    // Destroys every record still in the store.
    ~CFTPTreeCtrl() override;

    // Storing: the current name, then the map. Loading: the current name, then each station,
    // entered into the map as soon as its name and record are read.
    void Serialize(CArchive& ar) override;

    // TRUE loads the station file into the store, FALSE replaces the file with the store.
    // Returns TRUE when that was done. A load of a missing file succeeds with nothing read; a
    // damaged file keeps what was read before the damage. After a load that failed for any
    // other reason (busy, no access, an I/O error) the store refuses every save, so that it
    // never writes a file it could not read.
    BOOL SerializeStations(BOOL bLoad);

    // Empties arrNames, then fills it with the station names in the store's order.
    void GetStationNames(CStringArray& arrNames);

    void SetModified(BOOL bModified);

    // Holds the station file's lock until the store is destroyed, so that a load and the save
    // that follows it are one step for every other store. FALSE when it stays busy.
    BOOL LockStationFile();

    CMapStringToOb m_mapFTPInfo;
    CString m_strCurFTPName;
    BOOL m_bModified;

private:
    BOOL LoadStations(const CString& strPath);
    BOOL SaveStations(const CString& strPath);
    BOOL KeepDamagedFile(const CString& strPath);

    CStationFileLock m_lock;
    // The last load failed for a reason other than a missing file: never save.
    BOOL m_bLoadFailed;
    // The file read was damaged part-way and has not yet been kept aside.
    BOOL m_bDamaged;

    // The window half: the tree of the manager dialog.
public:
    // Adds the tree styles, the root item and one item per station of the loaded station
    // file, and selects the current station (the parent's selection handler runs inside).
    // Meant for an empty tree and an empty store, once.
    void LoadTree();

    // ERROR_* of the last load (ERROR_SUCCESS also for a missing file and a damaged one), and
    // whether it met damage part-way.
    DWORD GetLoadError() const;
    BOOL WasLoadDamaged() const;

protected:
    // A click on a label while the parent holds unapplied edits asks whether to apply them
    // first; a refused apply cancels the click. May remove the selected item.
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()
};

// Asks the tree's parent to apply its edited station. Nonzero when the station was stored;
// 0 when it was not (the parent has told the user why).
#define WM_FTPINFO_APPLY (WM_USER + 0x77)
