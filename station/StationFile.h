// The station file of a store: where it is, its lock, the load and the saves, the merge of a
// long-lived store's save with what other writers did meanwhile, and the copies kept of a
// damaged file. Every store has one; it reads into and writes from the store's map.
//
//     CFTPTreeCtrl store;
//     CStationFile& file = store.GetStationFile();
//     if (file.Lock() && file.Load()) { /* change store.m_mapFTPInfo */ file.Save(); }
#pragma once

#include <afx.h>

#include "PasswordSeal.h"
#include "StationFileLock.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CFTPTreeCtrl;
class CMergeSide;
struct CMergedStations;

class CStationFile
{
public:
    // store outlives this object; it only keeps the reference.
    explicit CStationFile(CFTPTreeCtrl& store);
    CStationFile(const CStationFile&) = delete;
    CStationFile& operator=(const CStationFile&) = delete;

    // What the last load met. loadDamaged: damage part-way, what was read before it is kept,
    // and the file is copied aside (ftpstation.dat.damaged, .damaged.1, ...) before the first
    // save over it; loadDamagedKept: that copy is made. loadFailed (no access, an I/O error,
    // not a regular file, no memory) stays for the store's life, even through a later load:
    // such a store never writes a file it could not read.
    enum LoadOutcome
    {
        loadNone,
        loadRead,
        loadMissing,
        loadDamaged,
        loadDamagedKept,
        loadFailed
    };
    LoadOutcome GetLoadOutcome() const { return m_load; }

    // Loads the station file into the store. TRUE when done: a missing file succeeds with
    // nothing read, a damaged one keeps what was read before the damage. Takes no lock unless
    // this file holds it (Lock).
    BOOL Load();
    // Replaces the file with the store, always under the lock; refused after a failed load.
    BOOL Save();
    // Replaces the file, by the same rules, with what fnWrite puts into the archive instead of
    // the store: for a caller that writes the stations from the file's own bytes. fnWrite may
    // throw as the archive does; the file then stays as it was.
    //
    //     if (file.Lock() && CStationFile::ReadStationBytes(strBytes) == ERROR_SUCCESS)
    //         file.SaveWritten([&](CArchive& ar) { /* the same bytes and one more station */ });
    BOOL SaveWritten(const std::function<void(CArchive&)>& fnWrite);

    // ERROR_* of the last load and of the last save: ERROR_SUCCESS when done (a missing file
    // and a file damaged part-way load successfully).
    DWORD GetLoadError() const { return m_dwLoadError; }
    DWORD GetSaveError() const { return m_dwSaveError; }
    BOOL WasLoadDamaged() const
    {
        return m_load == loadDamaged || m_load == loadDamagedKept ? TRUE : FALSE;
    }

    // The names a load of the station file into an empty store would enter, in its order,
    // without building the stations: what GetStationNames gives after that load. Returns
    // what GetLoadError would say; when the file could not be read, with no names.
    static DWORD ReadStationNames(CStringArray& arrNames);
    // The station file's bytes whole, shared with other readers as a load opens it; none for a
    // missing file (*pbMissing then set, when given). What GetLoadError would say of a file
    // that cannot be read.
    static DWORD ReadStationBytes(std::string& strBytes, BOOL* pbMissing = nullptr);
    // The station a load would keep under name, without building the others: its fields, the
    // bytes after its class tag as CStationScan gives them (bFound TRUE), the later of two
    // stations of one name as the load keeps it. bPlain FALSE when the file is not in the plain
    // form its saves write: then nothing is found and the file must be loaded. Returns what
    // GetLoadError would say (ERROR_SUCCESS for a missing file).
    static DWORD FindStationFields(std::string_view name, std::string& strFields, BOOL& bFound,
                                   BOOL& bPlain);

    // Keeps the bytes that the next load reads, so that SaveMerging can tell what this store
    // changed from what other writers changed meanwhile. For a store that lives long (the
    // manager dialog's); call it before the load: a store loaded already keeps nothing. They
    // are kept in a copy of the file beside it, open and without a name, which the load reads
    // (so no writer can change it, in place or otherwise); in memory when no copy can be made.
    void KeepLoadedFile();

    // The save of a store that lived while others may have written the file. Under the lock it
    // reads the file again. When its bytes are those this store loaded, it saves exactly as
    // Save does. Otherwise it writes the file as it is now, merged field by field with what
    // this store did since the load: each field of a station that this store changed in value
    // takes this store's value, every other field stays as the file holds it now. A station
    // this store deleted stays deleted; one it changed that another writer deleted comes back
    // with this store's record, as does lpszKeep's station and, when the file is damaged now,
    // every station the damage hides. A rename (NoteStored) carries what another writer
    // changed in the old name onto the new one. A station this store added or renamed whose
    // name equals, letter case ignored, a name another writer added meanwhile is a clash
    // (GetNameClashes): clashRefuse writes nothing and fails with ERROR_ALREADY_EXISTS,
    // clashRename saves it as "NAME (2)" (or the first number free). The current name is this
    // store's. A store whose load failed merges onto the file the same way, so it never writes
    // over stations it could not read. The lock is released before it returns. TRUE when the
    // file was written; GetSaveError says why not, and then nothing was written.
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
    BOOL Lock();

    // While a load reads the station file: its length, known already, which bounds what the
    // file's count of stations may claim; 0 otherwise (the store's Serialize then asks the
    // archive's file).
    ULONGLONG GetLoadingLength() const { return m_nLoadingBytes; }

private:
    // The station file's path, as the host's common library gives it; empty when unknown.
    static CString StationFilePath();
    // Opens the station file to read it, shared with other readers: a save replaces the file
    // by a rename, so what is read is always one whole file. ERROR_FILE_NOT_FOUND for a
    // missing one; only a regular file is opened.
    static DWORD OpenToRead(const CString& strPath, CFile& file);
    // The error code an exception from the file layer or the archive stands for.
    static DWORD ErrorOf(CException* e, DWORD dwDefault);
    // Opens the station file and runs fnRead on it, which reads it in the plain form (true) or
    // finds it in another (false: bPlain FALSE, the caller loads it). bPlain TRUE as well when
    // it could not be opened or read: what GetLoadError would say is returned
    // (ERROR_FILE_NOT_FOUND for a missing file).
    static DWORD ReadPlainFile(const std::function<bool(CFile&)>& fnRead, BOOL& bPlain);
    DWORD LoadStations(const CString& strPath, LoadOutcome& outcome);
    // The station file's bytes, whole; a missing file gives none and ERROR_FILE_NOT_FOUND.
    // Refuses what is not a regular file, as a load does.
    static DWORD ReadStationFile(const CString& strPath, std::string& strBytes);
    // The bytes of a file open to read, whole; the file stays open.
    static DWORD ReadOpenFile(CFile& file, std::string& strBytes);
    // Reads the store from an open file; loadRead, or loadDamaged with what came before the
    // damage kept. ERROR_* when the file cannot be read. The file stays open.
    DWORD LoadFromOpenFile(CFile& file, LoadOutcome& outcome);
    // The load of a store that keeps what it loaded (KeepLoadedFile), from the station file
    // open to read.
    DWORD LoadKeeping(const CString& strPath, CFile& file, LoadOutcome& outcome);
    // The rest of file copied into a file of its own beside strPath, open at its start in
    // pCopy; none when that file cannot be made or written. ERROR_* only when file itself
    // cannot be read.
    static DWORD CopyAside(const CString& strPath, CFile& file, std::unique_ptr<CFile>& pCopy);
    // What this store loaded, for SaveMerging: pLoaded null when not known (nothing kept),
    // else pointing at the bytes (in strBuffer when read from the copy). ERROR_* when the copy
    // cannot be read.
    DWORD ReadLoadedBytes(std::string& strBuffer, const std::string*& pLoaded);
    // Reads an archive held in memory into the store: loadRead, or loadDamaged with what came
    // before the damage kept, as a load of the file keeps it.
    LoadOutcome LoadFromBytes(const std::string& strBytes);
    // The outcome of a load just done, over what earlier loads left: a failure stays, and so
    // does a damaged file not yet kept aside.
    void SetLoadOutcome(LoadOutcome outcome);
    // What this store loaded is known, byte for byte, to SaveMerging.
    bool HasLoadedBytes() const
    {
        return m_bKeepLoaded && m_load != loadNone && m_load != loadFailed;
    }
    // The merge itself, over what this store loaded and the file now: the stations to write,
    // in their order. FALSE when a record of either could not be built (the quick way then
    // gives up); m_arrClashes lists any clash.
    BOOL Merge(CMergeSide& base, CMergeSide& now, BOOL bNowDamaged, SaveClash clash,
               LPCTSTR lpszKeep, CMergedStations& merged);
    // Writes what a merge gave, unless it met a clash it may not rename (ERROR_ALREADY_EXISTS).
    // bDuplicate: a name came twice, and nothing was written.
    DWORD SaveMergedStations(const CString& strPath, CMergedStations& merged, BOOL bNowDamaged,
                             BOOL& bDuplicate);
    // pLoaded: what this store loaded, when it is known.
    DWORD SaveMerged(const CString& strPath, const std::string* pLoaded, const std::string& strNow,
                     SaveClash clash, LPCTSTR lpszKeep);
    // The same merge for files this plain reading understands whole, building only the
    // stations another writer changed: FALSE (nothing done) for any other file.
    BOOL SaveMergedQuickly(const CString& strPath, const std::string* pLoaded,
                           const std::string& strNow, SaveClash clash, LPCTSTR lpszKeep,
                           DWORD& dwError);
    DWORD SaveStations(const CString& strPath);
    // What a save of the store writes.
    std::function<void(CArchive&)> StoreWriter();
    // Save's body: fnWrite's bytes written aside and put in the file's place.
    BOOL SaveWith(const std::function<void(CArchive&)>& fnWrite);
    DWORD WriteStations(const CString& strPath, const std::function<void(CArchive&)>& fnWrite);
    DWORD KeepDamagedFile(const CString& strPath);

    CFTPTreeCtrl& m_store;
    CStationFileLock m_lock;
    // From its first load until the store is destroyed, the user's protection key is looked
    // up once, at the first password sealed or opened on this thread: for every record of it
    // whose password someone asks for, and for its saves. A store lives on one thread.
    std::optional<PasswordSeal::CKeyHold> m_keyHold;
    LoadOutcome m_load = loadNone;
    DWORD m_dwLoadError = ERROR_SUCCESS;
    // Why the load that made the outcome loadFailed failed: what every save then says.
    DWORD m_dwFailedLoadError = ERROR_SUCCESS;
    DWORD m_dwSaveError = ERROR_SUCCESS;
    // Asked for by KeepLoadedFile: what the load reads is kept in m_pLoadedCopy, or in
    // m_strLoaded when no copy could be made (and for a missing file, which reads as empty).
    BOOL m_bKeepLoaded = FALSE;
    std::unique_ptr<CFile> m_pLoadedCopy;
    std::string m_strLoaded;
    // How many stations that load entered into an empty store (fewer than the file lists when
    // a name came twice); -1 when unknown.
    INT_PTR m_nLoadedStations = -1;
    // For SaveMerging: a key whose record stands for another station of the load (a rename),
    // or for none (empty: made here). Keys that are their own origin are not listed.
    std::unordered_map<std::string, std::string> m_mapOrigins;
    std::vector<CNameClash> m_arrClashes;
    BOOL m_bDamagedAtSave = FALSE;
    ULONGLONG m_nLoadingBytes = 0;
};
