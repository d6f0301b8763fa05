// Included by exactly one source file of an extension module (the one with its DllMain). It
// gives the module a start-up hook: a static object built before every other static object of
// the module, from which on the classes that the module's static objects enter (AfxClassInit)
// are kept for the module. AfxInitExtensionModule then takes them as the module's own, and the
// module's CDynLinkLibrary makes them known to the application.
#pragma once

#include <afxwin.h>

namespace detail
{

class CExtensionModuleHook
{
public:
    CExtensionModuleHook() { AfxBeginExtensionModuleClasses(this); }
    ~CExtensionModuleHook() { AfxEndExtensionModuleClasses(this); }
    CExtensionModuleHook(const CExtensionModuleHook&) = delete;
    CExtensionModuleHook& operator=(const CExtensionModuleHook&) = delete;
};

// 101 is the first priority open to programs: it runs before every static object of default
// priority in the module, whatever the order of its source files.
static CExtensionModuleHook s_afxExtensionModuleHook __attribute__((init_priority(101)));

} // namespace detail
