#include "filefault.h"

#include <atomic>
#include <mutex>

namespace
{

struct FileFault
{
    bool bArmed = false;
    DWORD nSkip = 0;
    DWORD dwError = ERROR_SUCCESS;
};

std::mutex g_mutex;
FileFault g_aFaults[FILEFAULT_COUNT];
// Keeps the untested path to one load of an atomic.
std::atomic<bool> g_bAnyArmed{false};

} // namespace

bool detail::TakeFileFault(int nOperation)
{
    if (!g_bAnyArmed.load(std::memory_order_relaxed) || nOperation < 0 ||
        nOperation >= FILEFAULT_COUNT)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    FileFault& fault = g_aFaults[nOperation];
    if (!fault.bArmed)
        return false;
    if (fault.nSkip > 0)
    {
        --fault.nSkip;
        return false;
    }
    fault.bArmed = false;
    SetLastError(fault.dwError);
    return true;
}

extern "C"
{

    void SetFileFaultForTesting(int nOperation, DWORD nSkip, DWORD dwError)
    {
        if (nOperation < 0 || nOperation >= FILEFAULT_COUNT)
            return;
        std::lock_guard<std::mutex> lock(g_mutex);
        g_aFaults[nOperation] = FileFault{true, nSkip, dwError};
        g_bAnyArmed = true;
    }

    void ClearFileFaultsForTesting(void)
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (FileFault& fault : g_aFaults)
            fault = FileFault{};
        g_bAnyArmed = false;
    }

} // extern "C"
