// A stand-in for the Corvane module that loads but offers only one of the exports the host
// needs.
#include <afx.h>

extern "C" BOOL DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

extern "C" void RetriveFTPStation(CStringArray& arrNames)
{
    arrNames.RemoveAll();
}
