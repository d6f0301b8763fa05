// A stand-in for the Corvane module whose start-up fails, so that loading it fails.
#include <windows.h>

extern "C" BOOL DllMain(HINSTANCE, DWORD, LPVOID)
{
    return FALSE;
}
