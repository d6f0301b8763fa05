// LoadLibraryA, FreeLibrary, GetProcAddress, GetModuleHandleA and GetModuleFileNameA against
// two small test modules: one that counts its DllMain calls and one whose attach fails.
#include "support/TempHome.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Drives the module calls against real shared objects and checks that loads are counted, that the
// last free detaches and unmaps, and that dead or invented handles are refused. The test modules
// append each DllMain call to DLLMAIN_LOG, which the fixture reads back even after the module is
// gone. Counter looks at a loaded module's own variables through GetProcAddress, while IsMapped
// asks the dynamic loader directly, apart from the calls under test. All tests may share one
// process, so each frees what it loads from the test modules; a load left over would upset the
// counts and unmap checks of the next.
std::string ModulePath(const char* pszName)
{
    return BuildDir() + "/tests/lib/lib" + pszName + ".so";
}

// Uses the same %p format as the modules' own logging, so the handle texts can be compared as
// strings.
std::string Hex(const void* p)
{
    char sz[32];
    snprintf(sz, sizeof sz, "%p", p);
    return sz;
}

// The DllMain calls the test modules logged, cleared for each test.
class ModuleTest : public testing::Test
{
protected:
    // The environment belongs to the whole process, and entries from an earlier test would break
    // the exact log comparisons.
    void SetUp() override { unsetenv("DLLMAIN_LOG"); }
    static std::string Log()
    {
        const char* psz = getenv("DLLMAIN_LOG");
        return psz ? psz : "";
    }
    // Whether the dynamic loader still has the object mapped.
    static bool IsMapped(const std::string& strPath)
    {
        // RTLD_NOLOAD finds the object only if it is already resident, but a hit still adds a
        // reference. Without the dlclose the question itself would keep the module mapped.
        void* h = dlopen(strPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h != nullptr)
            dlclose(h);
        return h != nullptr;
    }
    static int Counter(HMODULE hModule, const char* pszName)
    {
        auto* pn = reinterpret_cast<int*>(GetProcAddress(hModule, pszName));
        // -1 stands for a missing export or a refused handle and cannot be mistaken for a count.
        return pn ? *pn : -1;
    }
};

TEST_F(ModuleTest, LoadsCountAndOnlyTheLastFreeDetaches)
{
    const std::string strPath = ModulePath("counted");
    const HMODULE hFirst = LoadLibraryA(strPath.c_str());
    ASSERT_NE(hFirst, nullptr) << GetLastError();
    const HMODULE hSecond = LoadLibraryA(strPath.c_str());
    EXPECT_EQ(hSecond, hFirst);
    EXPECT_EQ(GetModuleHandleA("libcounted.so"), hFirst);
    EXPECT_EQ(Counter(hFirst, "g_nProcessAttach"), 1);
    // DllMain was given the very handle LoadLibraryA returns.
    EXPECT_EQ(Log(), "counted attach " + Hex(hFirst) + ";");

    auto pfnAnswer = reinterpret_cast<int (*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(hFirst, "CountedAnswer")));
    ASSERT_NE(pfnAnswer, nullptr);
    EXPECT_EQ(pfnAnswer(), 42);

    // Two loads returned one handle with a count of two, so this free leaves one load and must not
    // detach; the next free of the same handle does.
    ASSERT_TRUE(FreeLibrary(hFirst));
    EXPECT_EQ(Counter(hFirst, "g_nProcessDetach"), 0);
    EXPECT_TRUE(IsMapped(strPath));

    ASSERT_TRUE(FreeLibrary(hFirst));
    EXPECT_EQ(Log(), "counted attach " + Hex(hFirst) + ";counted detach " + Hex(hFirst) + ";");
    EXPECT_FALSE(IsMapped(strPath));

    // The handle is dead now and refused everywhere.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(hFirst, "CountedAnswer"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FreeLibrary(hFirst));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetModuleHandleA("libcounted.so"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    // Loaded afresh it starts again, under a handle of its own.
    const HMODULE hAgain = LoadLibraryA(strPath.c_str());
    ASSERT_NE(hAgain, nullptr);
    // A handle value that is not reused keeps an old copy of the handle from reaching the new
    // load.
    EXPECT_NE(hAgain, hFirst);
    // The count is 1 and not 2 because unmapping discarded the module's variables.
    EXPECT_EQ(Counter(hAgain, "g_nProcessAttach"), 1);
    EXPECT_TRUE(FreeLibrary(hAgain));
}

TEST_F(ModuleTest, RefusedAttachIsDetachedUnloadedAndFails)
{
    const std::string strPath = ModulePath("failing");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(strPath.c_str()), nullptr);
    // The error has to outlast the detach call and the unload that follow the refused attach.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_FALSE(IsMapped(strPath));
    // The attach and the detach that answers it, with one handle.
    const std::string strLog = Log();
    const std::string strPrefix = "failing attach ";
    ASSERT_EQ(strLog.compare(0, strPrefix.size(), strPrefix), 0) << strLog;
    // The failed load returns no handle, so its text is cut from the log, between the prefix and
    // the first semicolon.
    const std::string strHandle =
        strLog.substr(strPrefix.size(), strLog.find(';') - strPrefix.size());
    EXPECT_EQ(strLog, strPrefix + strHandle + ";failing detach " + strHandle + ";");
    // A failed load leaves nothing behind: trying again runs the attach again.
    EXPECT_EQ(LoadLibraryA(strPath.c_str()), nullptr);
    // Searching from the old end must hit at exactly that position: the retry's attach is the very
    // next entry.
    EXPECT_EQ(Log().find("failing attach", strLog.size()), strLog.size());
}

TEST_F(ModuleTest, MissingModulesAndExportsFail)
{
    struct
    {
        // A full path, a bare library name and a relative path, each of which has to end in the
        // same error.
        std::string strName;
    } arrMissing[] = {{ModulePath("nosuchmodule")}, {"libnosuchmodule.so"}, {"./nothing.so"}};
    for (const auto& c : arrMissing)
    {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(c.strName.c_str()), nullptr) << c.strName;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << c.strName;
    }

    const HMODULE hModule = LoadLibraryA(ModulePath("counted").c_str());
    ASSERT_NE(hModule, nullptr);
    // Only the module's own exports: not what it merely links against.
    for (const char* pszName : {"NoSuchExport", "LoadLibraryA", "malloc"})
    {
        SetLastError(0);
        // dlsym on a library handle also searches its dependencies and would find malloc, so a
        // symbol's owner has to be checked as well.
        EXPECT_EQ(GetProcAddress(hModule, pszName), nullptr) << pszName;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << pszName;
    }
    // An ordinal is a small integer carried in the pointer and must not be read as a string.
    EXPECT_EQ(GetProcAddress(hModule, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_TRUE(FreeLibrary(hModule));
}

TEST_F(ModuleTest, HandlesNotHandedOutAreRefused)
{
    int nLocal = 0;
    const HMODULE hLive = LoadLibraryA(ModulePath("counted").c_str());
    ASSERT_NE(hLive, nullptr);
    // Among these are a stack address, the live handle off by one, and the live handle plus
    // 0x10000 * 1000 = 65536000. Each must be turned down without being followed as a pointer.
    const HMODULE arrBad[] = {
        reinterpret_cast<HMODULE>(uintptr_t{1}),
        reinterpret_cast<HMODULE>(&nLocal),
        reinterpret_cast<HMODULE>(reinterpret_cast<uintptr_t>(hLive) + 1),
        reinterpret_cast<HMODULE>(reinterpret_cast<uintptr_t>(hLive) + 0x10000 * 1000),
        reinterpret_cast<HMODULE>(UINTPTR_MAX),
    };
    for (HMODULE hBad : arrBad)
    {
        char szPath[PATH_MAX];
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(hBad, "CountedAnswer"), nullptr) << hBad;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << hBad;
        EXPECT_FALSE(FreeLibrary(hBad)) << hBad;
        EXPECT_EQ(GetModuleFileNameA(hBad, szPath, sizeof szPath), 0u) << hBad;
        // The counted module does carry dialog 1000, so the null comes from the handle and not
        // from a missing resource.
        EXPECT_EQ(FindResourceA(hBad, MAKEINTRESOURCE(1000), RT_DIALOG), nullptr) << hBad;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << hBad;
    }
    // Null does not stand for the main program here, though it does in GetModuleHandleA and
    // GetModuleFileNameA.
    EXPECT_FALSE(FreeLibrary(nullptr));
    // The live module did not suffer from any of it.
    EXPECT_NE(GetProcAddress(hLive, "CountedAnswer"), nullptr);
    EXPECT_TRUE(FreeLibrary(hLive));
}

TEST_F(ModuleTest, MainProgramAndLoaderBroughtModulesHaveHandles)
{
    const HMODULE hMain = GetModuleHandleA(nullptr);
    ASSERT_NE(hMain, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), hMain);
    // The main program is never unloaded by a stray FreeLibrary.
    EXPECT_TRUE(FreeLibrary(hMain));
    EXPECT_EQ(GetModuleHandleA(nullptr), hMain);

    // A library the program links against is known by name, without a load of its own, and
    // gives its own exports.
    const HMODULE hSystem = GetModuleHandleA("libwin32.so");
    ASSERT_NE(hSystem, nullptr);
    EXPECT_NE(hSystem, hMain);
    EXPECT_EQ(LoadLibraryA("libwin32.so"), hSystem);
    EXPECT_EQ(GetProcAddress(hSystem, "LoadLibraryA"),
              reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&LoadLibraryA)));
    // The program can call LoadLibraryA, but libwin32.so exports it, so the main module does not
    // answer for it.
    EXPECT_EQ(GetProcAddress(hMain, "LoadLibraryA"), nullptr);
}

TEST_F(ModuleTest, ModuleFileNameIsTruncatedAsDocumented)
{
    const std::string strPath = ModulePath("counted");
    const HMODULE hModule = LoadLibraryA(strPath.c_str());
    ASSERT_NE(hModule, nullptr);

    char szExe[PATH_MAX] = {};
    // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", szExe, sizeof szExe - 1), 0);

    struct
    {
        HMODULE hModule;
        std::string strExpected;
    } arrModules[] = {{hModule, strPath}, {nullptr, szExe}, {GetModuleHandleA(nullptr), szExe}};
    for (const auto& m : arrModules)
    {
        const DWORD nLength = static_cast<DWORD>(m.strExpected.size());
        // Room for all: the length. One short or less: cut, terminated, the size and the error.
        for (DWORD nSize : {nLength + 1, nLength + 10, nLength, nLength - 1, DWORD{1}})
        {
            // Four extra characters past the stated size reveal a write beyond it.
            std::string strBuffer(nSize + 4, 'X');
            SetLastError(0);
            const DWORD nResult = GetModuleFileNameA(m.hModule, strBuffer.data(), nSize);
            // The terminator needs a place too. For a path of 40 characters, size 41 fits and
            // returns 40; size 40 stores 39 characters plus the terminator and returns 40 with the
            // error.
            const bool bFits = nSize > nLength;
            EXPECT_EQ(nResult, bFits ? nLength : nSize) << m.strExpected << " " << nSize;
            EXPECT_EQ(GetLastError(), bFits ? 0u : static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
            const size_t nCopied = bFits ? nLength : nSize - 1;
            EXPECT_EQ(strBuffer.substr(0, nCopied), m.strExpected.substr(0, nCopied));
            EXPECT_EQ(strBuffer[nCopied], '\0');
            EXPECT_EQ(strBuffer.substr(nSize), "XXXX") << "wrote past the buffer";
        }
    }
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(hModule, nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_TRUE(FreeLibrary(hModule));
}

TEST_F(ModuleTest, ThreadsLoadingAndFreeingAgreeOnOneAttach)
{
    const std::string strPath = ModulePath("counted");
    std::vector<std::thread> arrThreads;
    // Each thread writes only its own slot, so no lock is needed, and the checks run on the main
    // thread after the joins.
    std::vector<int> arrBad(4, 0);
    for (size_t t = 0; t < arrBad.size(); ++t)
    {
        arrThreads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 100; ++i)
                {
                    // The module may unload and reload many times between threads, yet a holder
                    // still sees one attach and no detach, as each reload starts with fresh
                    // counters.
                    const HMODULE hModule = LoadLibraryA(strPath.c_str());
                    // While anyone holds the module it has been attached exactly once.
                    if (hModule == nullptr || Counter(hModule, "g_nProcessAttach") != 1 ||
                        Counter(hModule, "g_nProcessDetach") != 0 || !FreeLibrary(hModule))
                        ++arrBad[t];
                }
            });
    }
    for (std::thread& thread : arrThreads)
        thread.join();
    for (size_t t = 0; t < arrBad.size(); ++t)
        EXPECT_EQ(arrBad[t], 0) << "thread " << t;
    // With every load matched by a free, nothing may stay mapped once the threads are joined.
    EXPECT_FALSE(IsMapped(strPath));
    EXPECT_EQ(GetModuleHandleA("libcounted.so"), nullptr);
}

} // namespace
