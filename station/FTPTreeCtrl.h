// The station store, and the tree control of the manager dialog that shows it: one class.
// The store half holds every station by name, the current station's name and the flag for
// unapplied edits; its station file (CStationFile) loads and saves them as a whole.
#pragma once

#include <afxcmn.h>

#include "FTPInfo.h"
#include "StationFile.h"

class CFTPTreeCtrl : public CTreeCtrl
{
public:
    CFTPTreeCtrl();
    // Destroys every record still in the store.
    ~CFTPTreeCtrl() override;

    // Storing: the current name, then the map. Loading: the current name, then each station,
    // entered into the map as soon as its name and record are read.
    void Serialize(CArchive& ar) override;

    // TRUE loads the station file into the store, FALSE replaces the file with the store:
    // GetStationFile().Load() and Save(). Returns TRUE when that was done.
    BOOL SerializeStations(BOOL bLoad);

    // The store's station file: its lock, errors, the long-lived store's merging save.
    CStationFile& GetStationFile() { return m_file; }
    const CStationFile& GetStationFile() const { return m_file; }

    // Empties arrNames, then fills it with the station names in the store's order.
    void GetStationNames(CStringArray& arrNames);

    // The station stored under lpszName (the key, letter case and all); nullptr when none.
    // Only records of CFTPInfo are ever entered into the map.
    CFTPInfo* FindStation(LPCTSTR lpszName) const
    {
        CObject* pObject = nullptr;
        return m_mapFTPInfo.Lookup(lpszName, pObject) ? static_cast<CFTPInfo*>(pObject) : nullptr;
    }
    // The station at pos and its key, then pos moves on, as the map's GetNextAssoc.
    CFTPInfo* GetNextStation(POSITION& pos, CString& strName) const
    {
        CObject* pObject = nullptr;
        m_mapFTPInfo.GetNextAssoc(pos, strName, pObject);
        return static_cast<CFTPInfo*>(pObject);
    }

    void SetModified(BOOL bModified);

    CMapStringToOb m_mapFTPInfo;
    CString m_strCurFTPName;
    BOOL m_bModified;

private:
    // Its key hold outlives the records, which the destructor's body deletes.
    CStationFile m_file;

    // The window half: the tree of the manager dialog.
public:
    // Adds the tree styles, the root item and one item per station of the loaded station
    // file, and selects the current station (the parent's selection handler runs inside).
    // Meant for an empty tree and an empty store, once.
    void LoadTree();

protected:
    // A click on a label while the parent holds unapplied edits asks whether to apply them
    // first; a refused apply cancels the click. May remove the selected item.
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()
};

// Asks the tree's parent to apply its edited station. Nonzero when the station was stored;
// 0 when it was not (the parent has told the user why).
#define WM_FTPINFO_APPLY (WM_USER + 0x77)
