// The kernel's own error helpers: how a failed POSIX call becomes the thread's last error.
#pragma once

#include <windows.h>

namespace detail
{

// The ERROR_* code that stands for errno value nErrno.
DWORD ErrorFromErrno(int nErrno);
// Sets the thread's last error from nErrno and returns it.
DWORD SetLastErrorFromErrno(int nErrno);

} // namespace detail
