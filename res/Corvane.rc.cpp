// The module's resource table, found by the platform through the module's handle.
#include <windows.h>

#include "resource.h"

extern "C" const RESOURCETABLE ModuleResourceTable = {0, nullptr};
