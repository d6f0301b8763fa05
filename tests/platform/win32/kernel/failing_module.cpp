// A module whose start-up fails: DllMain refuses the attach. Its calls are logged as the
// counted module logs them.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

void Log(const char* pszEvent, HINSTANCE hInstance)
{
    const char* pszOld = getenv("DLLMAIN_LOG");
    char szEntry[64];
    snprintf(szEntry, sizeof szEntry, "failing %s %p;", pszEvent, static_cast<void*>(hInstance));
    setenv("DLLMAIN_LOG", (std::string(pszOld ? pszOld : "") + szEntry).c_str(), 1);
}

} // namespace

extern "C" BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    Log(dwReason == DLL_PROCESS_ATTACH ? "attach" : "detach", hInstance);
    return dwReason != DLL_PROCESS_ATTACH;
}
