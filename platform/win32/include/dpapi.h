// Per-user data protection.
#pragma once

#include "windows.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct _CRYPTOAPI_BLOB
    {
        DWORD cbData;
        BYTE* pbData;
    } DATA_BLOB, *PDATA_BLOB;

    typedef struct _CRYPTPROTECT_PROMPTSTRUCT
    {
        DWORD cbSize;
        DWORD dwPromptFlags;
        HWND hwndApp;
        LPCWSTR szPrompt;
    } CRYPTPROTECT_PROMPTSTRUCT, *PCRYPTPROTECT_PROMPTSTRUCT;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4

    // Seals pDataIn with the user's secret key; pOptionalEntropy, when given, must be given again
    // to unprotect. pDataOut->pbData is freed with LocalFree. The description, when given, travels
    // in the clear inside the blob (authenticated with it). The key is a file in the user's data
    // directory ($XDG_DATA_HOME, else $HOME/.local/share: win32/dpapi.key), made on first use; a
    // key file that group or others could read, or that is not the user's own regular file, fails
    // the call with ERROR_ACCESS_DENIED and is left as it is. Nothing ever prompts: the prompt
    // structure is ignored. CRYPTPROTECT_LOCAL_MACHINE fails with ERROR_NOT_SUPPORTED, as there is
    // no machine-wide key.
    BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy,
                          PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                          DATA_BLOB* pDataOut);
    // Fails with ERROR_INVALID_DATA (and writes nothing) when the blob was changed, was sealed
    // with another key or the entropy differs, and with ERROR_FILE_NOT_FOUND when the user has no
    // key file: opening never makes one, only sealing does. *ppszDataDescr, when asked for, is the
    // description (empty when there was none), freed with LocalFree.
    BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                            PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct,
                            DWORD dwFlags, DATA_BLOB* pDataOut);

    // Platform addition. Between a hold and its release (they nest, per thread) the key is looked
    // up and its file checked at the first call only; every later call on the thread uses that
    // key. For callers that seal or open many blobs in one go (a whole station file).
    void CryptHoldUserKey(void);
    void CryptReleaseUserKey(void);

    // Platform addition. The path of the user's key file as the environment names it now, whether
    // or not the file exists, like GetFinalPathNameByHandleA: its length without the terminating
    // zero, or when the buffer is too small the size it needs with the zero
    // (ERROR_INSUFFICIENT_BUFFER); 0 with ERROR_PATH_NOT_FOUND when no data directory is named.
    DWORD CryptGetUserKeyFileName(LPSTR lpszPath, DWORD cchPath);

#ifdef __cplusplus
}
#endif
