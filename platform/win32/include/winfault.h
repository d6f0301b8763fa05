// Platform addition, for tests only: makes one of the next file calls of a kind fail, so that
// every step of a save can be shown to fail cleanly without a full disk at hand.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C"
{
#endif

    // The calls that can be made to fail.
    enum FILEFAULT_OPERATION
    {
        FILEFAULT_CREATE, // CreateFileA
        FILEFAULT_WRITE,  // WriteFile
        FILEFAULT_FLUSH,  // FlushFileBuffers
        FILEFAULT_CLOSE,  // CloseHandle (the descriptor is closed all the same)
        FILEFAULT_MOVE,   // MoveFileExA
        FILEFAULT_COUNT
    };

    // The call of that kind after the next nSkip ones fails with dwError and changes nothing.
    // One fault per kind is armed at a time; it is spent once it fires.
    void SetFileFaultForTesting(int nOperation, DWORD nSkip, DWORD dwError);
    // Disarms every fault.
    void ClearFileFaultsForTesting(void);

#ifdef __cplusplus
}
#endif
