// Loops over POSIX file descriptors that the kernel's files and the key store both need.
#pragma once

#include <cstddef>

namespace detail
{

// Writes all n bytes, retrying after signals; nWritten says how many went out. False with
// errno set when a write fails (ENOSPC when the file takes no more).
bool WriteAll(int nFd, const void* pv, size_t n, size_t& nWritten);

} // namespace detail
