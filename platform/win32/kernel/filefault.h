// The kernel's side of the test seam in winfault.h.
#pragma once

#include <winfault.h>

namespace detail
{

// True, with the last error set, when the armed fault of that kind fires now.
bool TakeFileFault(int nOperation);

} // namespace detail
