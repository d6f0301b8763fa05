// FindResourceA, LoadResource, LockResource and SizeofResource over the tables that a module
// and this program export.
#include "support/TempHome.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

const char kMainData[] = "main program's data";
const RESOURCEENTRY kMainEntries[] = {
    {RT_RCDATA, MAKEINTRESOURCE(5), kMainData, sizeof kMainData},
};

} // namespace

// The main program's own resources: defining the table is all it takes.
extern "C" const RESOURCETABLE ModuleResourceTable = {1, kMainEntries};

namespace
{

class ResourceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_hModule = LoadLibraryA((BuildDir() + "/tests/lib/libcounted.so").c_str());
        ASSERT_NE(m_hModule, nullptr);
    }
    void TearDown() override
    {
        if (m_hModule != nullptr)
            FreeLibrary(m_hModule);
    }

    // The resource's bytes as text, or the error the look-up failed with.
    static std::string Lookup(HMODULE hModule, LPCSTR lpName, LPCSTR lpType)
    {
        SetLastError(0);
        const HRSRC hResource = FindResourceA(hModule, lpName, lpType);
        if (hResource == nullptr)
            return "error " + std::to_string(GetLastError());
        const HGLOBAL hData = LoadResource(hModule, hResource);
        const char* pData = static_cast<const char*>(LockResource(hData));
        if (pData == nullptr)
            return "not loaded " + std::to_string(GetLastError());
        return std::string(pData, SizeofResource(hModule, hResource));
    }

    HMODULE m_hModule = nullptr;
};

std::string Bytes(const char* psz)
{
    return std::string(psz, strlen(psz) + 1);
}

std::string Error(DWORD dwError)
{
    return "error " + std::to_string(dwError);
}

TEST_F(ResourceTest, EntriesAreFoundByTypeAndName)
{
    const HMODULE hMain = GetModuleHandleA(nullptr);
    const HMODULE hSystem = GetModuleHandleA("libwin32.so");
    struct
    {
        HMODULE hModule;
        LPCSTR lpName;
        LPCSTR lpType;
        std::string strExpected;
    } arrCases[] = {
        {m_hModule, MAKEINTRESOURCE(1000), RT_DIALOG, Bytes("dialog 1000")},
        // "#n" stands for the integer n, for names and types alike.
        {m_hModule, "#1000", "#5", Bytes("dialog 1000")},
        // String names and types ignore case.
        {m_hModule, "Greeting", RT_RCDATA, Bytes("hello")},
        {m_hModule, "GREETING", RT_RCDATA, Bytes("hello")},
        {m_hModule, MAKEINTRESOURCE(7), "cUsToM", Bytes("custom 7")},
        // An integer id is not the string of its digits, nor a string a prefix.
        {m_hModule, "1000", RT_DIALOG, Error(ERROR_RESOURCE_NAME_NOT_FOUND)},
        {m_hModule, "Greet", RT_RCDATA, Error(ERROR_RESOURCE_NAME_NOT_FOUND)},
        {m_hModule, MAKEINTRESOURCE(1001), RT_DIALOG, Error(ERROR_RESOURCE_NAME_NOT_FOUND)},
        {m_hModule, "Greeting", RT_DIALOG, Error(ERROR_RESOURCE_NAME_NOT_FOUND)},
        {m_hModule, MAKEINTRESOURCE(1000), RT_STRING, Error(ERROR_RESOURCE_TYPE_NOT_FOUND)},
        {m_hModule, MAKEINTRESOURCE(7), "Custo", Error(ERROR_RESOURCE_TYPE_NOT_FOUND)},
        // The main program's table, by its handle or by null; a module's is not the program's.
        {nullptr, MAKEINTRESOURCE(5), RT_RCDATA, Bytes("main program's data")},
        {hMain, MAKEINTRESOURCE(5), RT_RCDATA, Bytes("main program's data")},
        {nullptr, MAKEINTRESOURCE(1000), RT_DIALOG, Error(ERROR_RESOURCE_TYPE_NOT_FOUND)},
        {m_hModule, MAKEINTRESOURCE(5), RT_RCDATA, Error(ERROR_RESOURCE_NAME_NOT_FOUND)},
        // A module without a table.
        {hSystem, MAKEINTRESOURCE(1), RT_RCDATA, Error(ERROR_RESOURCE_DATA_NOT_FOUND)},
    };
    for (const auto& c : arrCases)
    {
        const std::string strName =
            IS_INTRESOURCE(c.lpName) ? std::to_string(LOWORD(c.lpName)) : c.lpName;
        EXPECT_EQ(Lookup(c.hModule, c.lpName, c.lpType), c.strExpected) << strName;
    }
}

TEST_F(ResourceTest, ResourceHandlesAreChecked)
{
    const HRSRC hResource = FindResourceA(m_hModule, "Greeting", RT_RCDATA);
    ASSERT_NE(hResource, nullptr);
    const HRSRC hMainResource = FindResourceA(nullptr, MAKEINTRESOURCE(5), RT_RCDATA);
    ASSERT_NE(hMainResource, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, hResource), sizeof "hello");

    int nLocal = 0;
    const uintptr_t nGood = reinterpret_cast<uintptr_t>(hResource);
    const HRSRC arrBad[] = {
        reinterpret_cast<HRSRC>(&nLocal),
        reinterpret_cast<HRSRC>(nGood + 100),      // past the module's table
        reinterpret_cast<HRSRC>(nGood & ~0xFFFFu), // a module handle, not a resource
        reinterpret_cast<HRSRC>(nGood + 0x100000), // a module that does not exist
    };
    for (HRSRC hBad : arrBad)
    {
        SetLastError(0);
        EXPECT_EQ(LoadResource(m_hModule, hBad), nullptr) << hBad;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << hBad;
        EXPECT_EQ(SizeofResource(m_hModule, hBad), 0u) << hBad;
    }
    // A resource belongs to the module it was found in.
    EXPECT_EQ(LoadResource(GetModuleHandleA(nullptr), hResource), nullptr);
    EXPECT_EQ(LoadResource(m_hModule, hMainResource), nullptr);

    // Once its module is gone, so is the resource.
    ASSERT_TRUE(FreeLibrary(m_hModule));
    const HMODULE hGone = m_hModule;
    m_hModule = nullptr;
    EXPECT_EQ(LoadResource(nullptr, hResource), nullptr);
    EXPECT_EQ(SizeofResource(hGone, hResource), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

} // namespace
