// Platform addition, for tests only: a built-in control checks its own bookkeeping, so that a
// test can show that a run of operations left nothing out of step.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C"
{
#endif

    // Walks the items of a tree view and checks their links, their count, their handles and the
    // rows the control counts against that walk. TRUE when all agree. Else FALSE, and pszFault
    // (cchFault bytes; may be null) tells what is wrong, one fault a line; FALSE as well for a
    // window that is no tree view. Costs time in proportion to the items; nothing when not
    // called.
    BOOL CheckTreeViewForTesting(HWND hTree, char* pszFault, int cchFault);

#ifdef __cplusplus
}
#endif
