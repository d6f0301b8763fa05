// A batch of adds applied to the station file's bytes instead of to a store: the stations the
// file holds are written again from its bytes, the new ones after them, and no record of the
// file is built. The file comes out byte for byte as a store's load and save of it would write
// it, so this is only a shorter way, taken where it is sure to be that:
//
//     DWORD dwError = ERROR_SUCCESS;
//     if (!ApplyAddsToBytes(file, bDryRun, pChanges, nChanges, dwError))
//         /* load the file into the store and apply the batch there */;
#pragma once

#include "Corvane.h"
#include "StationFile.h"

// True when the batch was applied this way (dwError: what ApplyFTPStationChanges returns, the
// outcomes set as it sets them). False, nothing done, for a batch or a file that must go the
// store's way: a change other than an add; a file not in the plain form, or one a load would
// change (a name stored twice in any letter case, a clear password from an older program).
// The caller holds the file's lock, unless bDryRun.
bool ApplyAddsToBytes(CStationFile& file, bool bDryRun, FTPSTATIONCHANGE* pChanges, DWORD nChanges,
                      DWORD& dwError);
