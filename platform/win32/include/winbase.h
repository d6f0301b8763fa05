// The kernel: errors, files and locks, modules and their resources, the multi-byte code page.
#pragma once

#include "windows.h"

#ifdef __cplusplus
extern "C"
{
#endif

// Errors
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_SEEK 25L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_DLL_INIT_FAILED 1114L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_INVALID_DATA 13L
#define ERROR_INVALID_ACCESS 12L
#define ERROR_CURRENT_DIRECTORY 16L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_GEN_FAILURE 31L
#define ERROR_BUSY 170L
#define ERROR_DIRECTORY 267L
#define ERROR_BAD_FILE_TYPE 222L
#define ERROR_NOT_FOUND 1168L
#define ERROR_ENCRYPTION_FAILED 6000L
#define ERROR_DECRYPTION_FAILED 6001L
#define ERROR_CANT_RESOLVE_FILENAME 1921L

    DWORD GetLastError(void);
    void SetLastError(DWORD dwErrCode);

// Files. Handles are POSIX descriptors underneath. A share mode of 0 takes an exclusive
// advisory lock without waiting, any other share mode a shared one: while a file is open
// exclusively every other opener, in this process or another, fails with
// ERROR_SHARING_VIOLATION, and an exclusive opener fails while anyone has it open. A refused
// CREATE_ALWAYS open leaves the file untouched.
// Files created here are private to the user (mode 0600), as under a user profile.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080
// Written (or read) from start to end: for a file written so, the system starts writing out
// what each large write gave it without waiting, so that a flush at the end waits for less.
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
// The file goes when its last handle is closed. Here its name goes at once, as the open
// succeeds: nothing else opens it by that name, and a process that ends without closing it
// leaves nothing behind.
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

    typedef struct _SECURITY_ATTRIBUTES
    {
        DWORD nLength;
        LPVOID lpSecurityDescriptor;
        BOOL bInheritHandle;
    } SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

    HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                       LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                       DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
    BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                  LPDWORD lpNumberOfBytesRead, LPVOID lpOverlapped);
    BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                   LPDWORD lpNumberOfBytesWritten, LPVOID lpOverlapped);
    // Syncs the file's data to the disk (fsync).
    BOOL FlushFileBuffers(HANDLE hFile);
    DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                         DWORD dwMoveMethod);
    BOOL SetEndOfFile(HANDLE hFile);
    DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
    BOOL CloseHandle(HANDLE hObject);
    BOOL DeleteFileA(LPCSTR lpFileName);
    // With MOVEFILE_WRITE_THROUGH the rename is synced to the disk (the directory is synced)
    // before the call returns.
    BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
    BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
    DWORD GetFileAttributesA(LPCSTR lpFileName);
#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003
    DWORD GetFileType(HANDLE hFile);
// The open file's path with every symbolic link resolved. The result is the length without the
// terminating zero, or the size needed (with it) when the buffer is too small, or 0.
#define FILE_NAME_NORMALIZED 0x0
    DWORD GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath,
                                    DWORD dwFlags);
    // Platform addition. The path that writing to lpszPath reaches: lpszPath itself unless it is a
    // symbolic link, else the end of its chain of links, each target taken from its own link's
    // directory, whether or not that end exists yet (a dangling link's target is where a new file
    // goes). The result is as for GetFinalPathNameByHandleA; a chain longer than the system follows
    // (a loop) fails with ERROR_CANT_RESOLVE_FILENAME.
    DWORD GetLinkTargetPathA(LPCSTR lpszPath, LPSTR lpszTargetPath, DWORD cchTargetPath);
    // Directories created here are private to the user (mode 0700).
    BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);

    void Sleep(DWORD dwMilliseconds);
    DWORD GetTickCount(void);

    // Memory handed out by the system (CryptProtectData's output, among others).
    HLOCAL LocalAlloc(UINT uFlags, size_t uBytes);
    HLOCAL LocalFree(HLOCAL hMem);
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Modules. LoadLibraryA opens a shared object and calls its exported DllMain with
// DLL_PROCESS_ATTACH on the first load; a FALSE is answered with DLL_PROCESS_DETACH, unloads it
// and fails the load with ERROR_DLL_INIT_FAILED. A name with a slash is a path; a bare name is
// searched as the dynamic loader searches it, then along the main program's own search path
// (its RUNPATH) and its directory. Loading a module again gives the same handle and counts;
// FreeLibrary calls DLL_PROCESS_DETACH before the last unload. Handles are checked: one that
// names no loaded module fails with ERROR_INVALID_HANDLE. A null handle stands for the main
// program. A module's DllMain runs when LoadLibraryA loads it, not when it comes in as a
// dependency of another; modules still loaded when the process exits are not detached.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

    typedef INT_PTR (*FARPROC)(void);
    typedef BOOL (*PDLLMAIN)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

    HMODULE LoadLibraryA(LPCSTR lpLibFileName);
    FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
    BOOL FreeLibrary(HMODULE hLibModule);
    // NULL gives the handle of the main program.
    HMODULE GetModuleHandleA(LPCSTR lpModuleName);
    DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// Resources. A module exports its resources as one table under the symbol
// RESOURCE_TABLE_SYMBOL; the main program may do the same (defining
// extern "C" const RESOURCETABLE ModuleResourceTable is enough: it is exported). Types and
// names are integer resources (MAKEINTRESOURCE, or a string "#258") or strings, which compare
// without regard to ASCII case. A module without a table fails with
// ERROR_RESOURCE_DATA_NOT_FOUND, a missing type with ERROR_RESOURCE_TYPE_NOT_FOUND, a missing
// name with ERROR_RESOURCE_NAME_NOT_FOUND. An HRSRC is checked and only good while its module
// is loaded; LoadResource gives the entry's data itself (LockResource passes it through).
#define RESOURCE_TABLE_SYMBOL "ModuleResourceTable"

    typedef struct tagRESOURCEENTRY
    {
        LPCSTR lpType;
        LPCSTR lpName;
        LPCVOID pData;
        DWORD cbData;
    } RESOURCEENTRY;

    typedef struct tagRESOURCETABLE
    {
        UINT cEntries;
        const RESOURCEENTRY* pEntries;
    } RESOURCETABLE;

#define RT_STRING MAKEINTRESOURCE(6)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_RCDATA MAKEINTRESOURCE(10)

    HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
    HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
    LPVOID LockResource(HGLOBAL hResData);
    DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);

// The system multi-byte code page: CP_UTF8 unless the setting WIN32_ACP (an environment
// variable, looked at on every call) names one of the double-byte code pages 932, 936, 949 or
// 950. Wide characters are wchar_t, one code point each; a high surrogate followed by a low one
// is taken as the pair. Bytes that form no character become U+FFFD (one for each byte in
// UTF-8) unless MB_ERR_INVALID_CHARS makes them fail the call; a wide character a double-byte
// page cannot show becomes the default character ('?' unless one is given), one UTF-8 cannot
// encode (a lone surrogate) becomes U+FFFD unless WC_ERR_INVALID_CHARS makes it fail.
#define CP_ACP 0
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define ERROR_INVALID_FLAGS 1004L

    UINT GetACP(void);
    BOOL IsDBCSLeadByte(BYTE TestChar);
    BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
    // Steps over one character of the system code page, never into the middle of one: a UTF-8
    // sequence (a byte that starts none counts alone), a lead byte with its trail (a lead byte
    // before the terminating zero counts alone). At the terminating zero it stays there.
    LPSTR CharNextA(LPCSTR lpsz);
    // The start of the character before lpszCurrent, walking from lpszStart.
    LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
    int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                            LPWSTR lpWideCharStr, int cchWideChar);
    int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                            LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                            LPBOOL lpUsedDefaultChar);

#ifdef __cplusplus
}
#endif
