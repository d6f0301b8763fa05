// A module that counts its DllMain calls, logs each one with the instance handle it was given
// (to the environment variable DLLMAIN_LOG, which outlives the module) and carries resources.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C"
{
    int g_nProcessAttach = 0;
    int g_nProcessDetach = 0;
}

namespace
{

void Log(const char* pszEvent, HINSTANCE hInstance)
{
    const char* pszOld = getenv("DLLMAIN_LOG");
    char szEntry[64];
    snprintf(szEntry, sizeof szEntry, "counted %s %p;", pszEvent, static_cast<void*>(hInstance));
    setenv("DLLMAIN_LOG", (std::string(pszOld ? pszOld : "") + szEntry).c_str(), 1);
}

const char kDialog[] = "dialog 1000";
const char kGreeting[] = "hello";
const char kCustom[] = "custom 7";

const RESOURCEENTRY kEntries[] = {
    {RT_DIALOG, MAKEINTRESOURCE(1000), kDialog, sizeof kDialog},
    {RT_RCDATA, "Greeting", kGreeting, sizeof kGreeting},
    {"Custom", MAKEINTRESOURCE(7), kCustom, sizeof kCustom},
};

} // namespace

extern "C" const RESOURCETABLE ModuleResourceTable = {3, kEntries};

extern "C" BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
    {
        ++g_nProcessAttach;
        Log("attach", hInstance);
    }
    else if (dwReason == DLL_PROCESS_DETACH)
    {
        ++g_nProcessDetach;
        Log("detach", hInstance);
    }
    return TRUE;
}

extern "C" int CountedAnswer()
{
    return 42;
}
