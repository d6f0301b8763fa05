// The station store, and the tree control of the manager dialog that shows it: one class.
// The store half holds every station by name, the current station's name and the flag for
// unapplied edits, and loads and saves the station file as a whole.
#pragma once

#include <afxcmn.h>

#include "PasswordSeal.h"
#include "StationFileLock.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CMergeSide;
struct CMergedStations;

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
    // other reason (no access, an I/O error, not a regular file) the store refuses every save,
    // so that it never writes a file it could not read. A load takes no lock unless the store
    // holds it (LockStationFile); a save always holds it.
    BOOL SerializeStations(BOOL bLoad);

    // ERROR_* of the last load and of the last save: ERROR_SUCCESS when done (a missing file
    // and a file damaged part-way load successfully).
    DWORD GetLoadError() const { return m_dwLoadError; }
    DWORD GetSaveError() const { return m_dwSaveError; }
    // The last load met damage part-way: what was read before it is kept, and the damaged file
    // is copied aside (ftpstation.dat.damaged, .damaged.1, ...) before the first save over it.
    BOOL WasLoadDamaged() const { return m_bLoadDamaged; }

    // Empties arrNames, then fills it with the station names in the store's order.
    void GetStationNames(CStringArray& arrNames);

    // The names a load of the station file into an empty store would enter, in its order,
    // without building the stations: what GetStationNames gives after that load. Returns
    // what GetLoadError would say; when the file could not be read, with no names.
    static DWORD ReadStationNames(CStringArray& arrNames);

    void SetModified(BOOL bModified);

    // Keeps the bytes that the next load reads, so that SaveMerging can tell what this store
    // changed from what other writers changed meanwhile. For a store that lives long (the
    // manager dialog's); call it before the load.
    void KeepLoadedFile();

    // The save of a store that lived while others may have written the file. Under the lock it
    // reads the file again. When its bytes are those this store loaded, it saves exactly as
    // SerializeStations(FALSE) does. Otherwise it writes the file as it is now, merged field
    // by field with what this store did since the load: each field of a station that this store
    // changed in value takes this store's value, every other field stays as the file holds it
    // now. A station this store deleted stays deleted; one it changed that another writer
    // deleted comes back with this store's record, as does lpszKeep's station and, when the
    // file is damaged now, every station the damage hides. A rename (NoteStored) carries what
    // another writer changed in the old name onto the new one. A station this store added or
    // renamed whose name equals, letter case ignored, a name another writer added meanwhile is
    // a clash (GetNameClashes): clashRefuse writes nothing and fails with
    // ERROR_ALREADY_EXISTS, clashRename saves it as "NAME (2)" (or the first number free). The
    // current name is this store's. A store whose load failed merges onto the file the same
    // way, so it never writes over stations it could not read. The lock is released before it
    // returns. TRUE when the file was written; GetSaveError says why not, and then nothing was
    // written.
    enum SaveClash
    {
        clashRefuse,
        clashRename
    };
    BOOL SaveMerging(SaveClash clash = clashRefuse, LPCTSTR lpszKeep = nullptr);

    // Tells a long-lived store where the record just stored under strName comes from: the
    // station loaded as strFrom (the old name of a rename, or strName itself), or none when
    // strFrom is empty (a station made here).
    void NoteStored(const CString& strName, const CString& strFrom);

    // A station of this store's that met another writer's name at the last SaveMerging: this
    // store's name, the other writer's, and the name it was saved as (empty when refused).
    struct CNameClash
    {
        CString strMine;
        CString strTheirs;
        CString strSavedAs;
    };
    const std::vector<CNameClash>& GetNameClashes() const { return m_arrClashes; }
    // The file read at the last SaveMerging was damaged: no station missing from it was taken
    // for deleted, and the damaged file was kept aside before the save.
    BOOL WasFoundDamagedAtSave() const { return m_bDamagedAtSave; }

    // Holds the station file's lock until the store is destroyed, so that a load and the save
    // that follows it are one step for every other store. FALSE when it stays busy or cannot be
    // taken; GetLoadError then says why.
    BOOL LockStationFile();

    CMapStringToOb m_mapFTPInfo;
    CString m_strCurFTPName;
    BOOL m_bModified;

private:
    // The station file's path, as the host's common library gives it; empty when unknown.
    static CString StationFilePath();
    // Opens the station file to read it, shared with other readers: a save replaces the file
    // by a rename, so what is read is always one whole file. ERROR_FILE_NOT_FOUND for a
    // missing one; only a regular file is opened.
    static DWORD OpenToRead(const CString& strPath, CFile& file);
    // The error code an exception from the file layer or the archive stands for.
    static DWORD ErrorOf(CException* e, DWORD dwDefault);
    DWORD LoadStations(const CString& strPath);
    // The station file's bytes, whole; a missing file gives none. Refuses what is not a
    // regular file, as a load does.
    static DWORD ReadStationFile(const CString& strPath, std::string& strBytes);
    // Reads an archive held in memory; damage is kept as a load of the file keeps it.
    void LoadFromBytes(const std::string& strBytes);
    // The merge itself, over what this store loaded and the file now: the stations to write,
    // in their order. FALSE when a record of either could not be built (the quick way then
    // gives up); m_arrClashes lists any clash.
    BOOL Merge(CMergeSide& base, CMergeSide& now, BOOL bNowDamaged, SaveClash clash,
               LPCTSTR lpszKeep, CMergedStations& merged);
    // Writes what a merge gave, unless it met a clash it may not rename (ERROR_ALREADY_EXISTS).
    // bDuplicate: a name came twice, and nothing was written.
    DWORD SaveMergedStations(const CString& strPath, CMergedStations& merged, BOOL bNowDamaged,
                             BOOL& bDuplicate);
    DWORD SaveMerged(const CString& strPath, const std::string& strNow, SaveClash clash,
                     LPCTSTR lpszKeep);
    // The same merge for files this plain reading understands whole, building only the
    // stations another writer changed: FALSE (nothing done) for any other file.
    BOOL SaveMergedQuickly(const CString& strPath, const std::string& strNow, SaveClash clash,
                           LPCTSTR lpszKeep, DWORD& dwError);
    DWORD SaveStations(const CString& strPath);
    DWORD KeepDamagedFile(const CString& strPath);

    CStationFileLock m_lock;
    // From its first load until the store is destroyed, the user's protection key is looked
    // up once, at the first password sealed or opened on this thread: for every record of it
    // whose password someone asks for, and for its saves. A store lives on one thread.
    std::optional<PasswordSeal::CKeyHold> m_keyHold;
    // The last load failed for a reason other than a missing file: never save.
    BOOL m_bLoadFailed;
    // The file read was damaged part-way and has not yet been kept aside.
    BOOL m_bDamaged;
    BOOL m_bLoadDamaged;
    DWORD m_dwLoadError;
    DWORD m_dwSaveError;
    // What the load read, for SaveMerging: kept when asked, known once a load read the file
    // whole (a missing file reads as empty).
    BOOL m_bKeepLoaded;
    BOOL m_bLoadedKnown;
    std::string m_strLoaded;
    // How many stations that load entered into an empty store (fewer than the file lists when
    // a name came twice); -1 when unknown.
    INT_PTR m_nLoadedStations = -1;
    // For SaveMerging: a key whose record stands for another station of the load (a rename),
    // or for none (empty: made here). Keys that are their own origin are not listed.
    std::unordered_map<std::string, std::string> m_mapOrigins;
    std::vector<CNameClash> m_arrClashes;
    BOOL m_bDamagedAtSave = FALSE;
    // While a load reads the station file: its length, known already, which bounds what the
    // file's count of stations may claim; 0 otherwise (Serialize then asks the file).
    ULONGLONG m_nLoadingBytes = 0;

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
