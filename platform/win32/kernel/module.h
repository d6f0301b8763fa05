// The loaded-module table as the resource calls see it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>

namespace detail
{

// Held while modules load and unload (DllMain runs under it, as under a loader lock) and while
// anything reads a module's data, so a module cannot go away under a look-up. Recursive: a
// DllMain may call back into the module calls.
std::recursive_mutex& ModuleLock();

// Under ModuleLock. The serial number that hModule stands for (null: the main program) and its
// resource table (null when it exports none). False for a handle that names no loaded module.
bool FindModule(HMODULE hModule, uint64_t* pnSerial, const RESOURCETABLE** ppTable);
// Under ModuleLock. The resource table of the module with that serial, while it is loaded.
bool FindModuleBySerial(uint64_t nSerial, const RESOURCETABLE** ppTable);

} // namespace detail
