// CryptProtectData and CryptUnprotectData: what they seal opens again only under the same
// user's key and entropy, and the key file is made and guarded as a secret.
#include "support/TempHome.h"

#include <dpapi.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<BYTE>;

Bytes ToBytes(const std::string& str)
{
    return Bytes(str.begin(), str.end());
}

DATA_BLOB BlobOf(Bytes& bytes)
{
    return DATA_BLOB{static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
}

// Copies an output blob and frees it as the caller must.
Bytes Take(DATA_BLOB& blob)
{
    Bytes bytes(blob.pbData, blob.pbData + blob.cbData);
    EXPECT_EQ(LocalFree(blob.pbData), nullptr);
    blob = DATA_BLOB{0, nullptr};
    return bytes;
}

std::optional<Bytes> Protect(Bytes clear, const Bytes* pEntropy = nullptr,
                             LPCWSTR pszDescr = nullptr)
{
    DATA_BLOB in = BlobOf(clear);
    Bytes entropy = pEntropy ? *pEntropy : Bytes();
    DATA_BLOB blobEntropy = BlobOf(entropy);
    DATA_BLOB out = {0, nullptr};
    if (!CryptProtectData(&in, pszDescr, pEntropy ? &blobEntropy : nullptr, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return Take(out);
}

// The clear text, or nothing; a failed call must leave the output alone.
std::optional<Bytes> Unprotect(Bytes sealed, const Bytes* pEntropy = nullptr,
                               std::wstring* pstrDescr = nullptr)
{
    DATA_BLOB in = BlobOf(sealed);
    Bytes entropy = pEntropy ? *pEntropy : Bytes();
    DATA_BLOB blobEntropy = BlobOf(entropy);
    BYTE cSentinel = 0;
    DATA_BLOB out = {12345, &cSentinel};
    LPWSTR pszDescr = nullptr;
    if (!CryptUnprotectData(&in, pstrDescr ? &pszDescr : nullptr, pEntropy ? &blobEntropy : nullptr,
                            nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    {
        EXPECT_EQ(out.cbData, 12345u);
        EXPECT_EQ(out.pbData, &cSentinel);
        EXPECT_EQ(pszDescr, nullptr);
        return std::nullopt;
    }
    if (pstrDescr != nullptr)
    {
        *pstrDescr = pszDescr;
        EXPECT_EQ(LocalFree(pszDescr), nullptr);
    }
    return Take(out);
}

std::string KeyDir(const CTempHome& home)
{
    return home.DataDir() + "/win32";
}

std::string KeyPath(const CTempHome& home)
{
    return KeyDir(home) + "/dpapi.key";
}

std::vector<std::string> DirEntries(const std::string& strDir)
{
    std::vector<std::string> arrNames;
    if (DIR* pDir = opendir(strDir.c_str()))
    {
        while (dirent* pEntry = readdir(pDir))
            if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, ".."))
                arrNames.emplace_back(pEntry->d_name);
        closedir(pDir);
    }
    return arrNames;
}

mode_t ModeOf(const std::string& strPath)
{
    struct stat st;
    return lstat(strPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A file's content, when it is a regular file, with its type and mode.
std::string Snapshot(const std::string& strPath)
{
    struct stat st;
    if (lstat(strPath.c_str(), &st) != 0)
        return "missing";
    const std::string strMode = std::to_string(st.st_mode);
    return S_ISREG(st.st_mode) ? strMode + ":" + ReadFileBytes(strPath) : strMode;
}

TEST(DataProtection, RoundTripsAnySize)
{
    CTempHome home;
    std::mt19937 random(7);
    for (size_t nSize : {size_t{0}, size_t{1}, size_t{17}, size_t{1} << 20})
    {
        Bytes clear(nSize);
        for (BYTE& c : clear)
            c = static_cast<BYTE>(random());
        const std::optional<Bytes> sealed = Protect(clear);
        ASSERT_TRUE(sealed) << nSize << ": " << GetLastError();
        EXPECT_GT(sealed->size(), nSize);
        // The clear text is nowhere in the blob.
        if (nSize >= 17)
        {
            EXPECT_EQ(
                std::search(sealed->begin(), sealed->end(), clear.begin(), clear.begin() + 16),
                sealed->end());
        }
        EXPECT_EQ(Unprotect(*sealed), clear) << nSize;
        // Each seal is fresh.
        EXPECT_NE(Protect(clear), sealed);
    }
}

TEST(DataProtection, DescriptionTravelsAndEntropyMustMatch)
{
    CTempHome home;
    const Bytes clear = ToBytes("s3cret");
    const Bytes entropy = ToBytes("pepper");
    const std::optional<Bytes> sealed = Protect(clear, &entropy, L"Station \u00E9");
    ASSERT_TRUE(sealed);

    std::wstring strDescr;
    EXPECT_EQ(Unprotect(*sealed, &entropy, &strDescr), clear);
    EXPECT_EQ(strDescr, L"Station \u00E9");

    const Bytes arrWrong[] = {ToBytes(""), ToBytes("peppe"), ToBytes("pepperr"), ToBytes("Pepper")};
    EXPECT_FALSE(Unprotect(*sealed));
    for (const Bytes& wrong : arrWrong)
    {
        SetLastError(0);
        EXPECT_FALSE(Unprotect(*sealed, &wrong));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    // Sealed without entropy, it opens only without.
    const std::optional<Bytes> plain = Protect(clear);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(Unprotect(*plain, &entropy));
    EXPECT_EQ(Unprotect(*plain, nullptr, &strDescr), clear);
    EXPECT_EQ(strDescr, L"");
}

TEST(DataProtection, AnyChangeToTheBlobFails)
{
    CTempHome home;
    const Bytes entropy = ToBytes("e");
    const std::optional<Bytes> sealed = Protect(ToBytes("password"), &entropy, L"d");
    ASSERT_TRUE(sealed);
    for (size_t i = 0; i < sealed->size(); ++i)
    {
        for (BYTE cFlip : {BYTE{0x01}, BYTE{0x80}})
        {
            Bytes changed = *sealed;
            changed[i] ^= cFlip;
            SetLastError(0);
            EXPECT_FALSE(Unprotect(changed, &entropy)) << "byte " << i;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << "byte " << i;
        }
    }
    for (size_t n = 0; n < sealed->size(); ++n)
        EXPECT_FALSE(Unprotect(Bytes(sealed->begin(), sealed->begin() + n), &entropy)) << n;
    Bytes longer = *sealed;
    longer.push_back(0);
    EXPECT_FALSE(Unprotect(longer, &entropy));
    EXPECT_TRUE(Unprotect(*sealed, &entropy));
}

TEST(DataProtection, AnotherUsersKeyCannotOpen)
{
    CTempHome home;
    const Bytes clear = ToBytes("mine");
    const std::optional<Bytes> sealed = Protect(clear);
    ASSERT_TRUE(sealed);
    {
        CTempHome other;
        // Without a key of its own the user can open nothing, and trying makes no key.
        SetLastError(0);
        EXPECT_FALSE(Unprotect(*sealed));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(Snapshot(KeyPath(other)), "missing");
        const std::optional<Bytes> theirs = Protect(clear);
        ASSERT_TRUE(theirs);
        EXPECT_EQ(Unprotect(*theirs), clear);
        SetLastError(0);
        EXPECT_FALSE(Unprotect(*sealed));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    // Back home, the first key again.
    EXPECT_EQ(Unprotect(*sealed), clear);

    // A new key file under the same name is a new key.
    ASSERT_EQ(unlink(KeyPath(home).c_str()), 0);
    ASSERT_TRUE(Protect(clear));
    EXPECT_FALSE(Unprotect(*sealed));
}

TEST(DataProtection, KeyIsMadePrivately)
{
    CTempHome home;
    ASSERT_TRUE(Protect(ToBytes("x")));
    EXPECT_EQ(ModeOf(KeyPath(home)), 0600u);
    EXPECT_EQ(ModeOf(KeyDir(home)), 0700u);
    EXPECT_EQ(ModeOf(home.DataDir()), 0700u);
    EXPECT_EQ(ReadFileBytes(KeyPath(home)).size(), 32u);
    // Nothing left over from making it.
    EXPECT_EQ(DirEntries(KeyDir(home)), std::vector<std::string>{"dpapi.key"});

    char szPath[4096];
    EXPECT_EQ(CryptGetUserKeyFileName(szPath, sizeof szPath), KeyPath(home).size());
    EXPECT_EQ(szPath, KeyPath(home));
    EXPECT_EQ(CryptGetUserKeyFileName(szPath, static_cast<DWORD>(KeyPath(home).size())),
              KeyPath(home).size() + 1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // Without XDG_DATA_HOME the key lives under HOME.
    unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(Protect(ToBytes("x")));
    EXPECT_EQ(ModeOf(home.Root() + "/.local/share/win32/dpapi.key"), 0600u);
    EXPECT_EQ(CryptGetUserKeyFileName(szPath, sizeof szPath),
              (home.Root() + "/.local/share/win32/dpapi.key").size());
}

// A key file as another process of the same user would have left it.
void WriteKeyByHand(const CTempHome& home)
{
    ASSERT_EQ(mkdir(home.DataDir().c_str(), 0700), 0);
    ASSERT_EQ(mkdir(KeyDir(home).c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(KeyPath(home), std::string(32, '\x5A')));
    ASSERT_EQ(chmod(KeyPath(home).c_str(), 0600), 0);
}

TEST(DataProtection, UnsafeKeyFilesAreRefusedAndLeftAlone)
{
    struct
    {
        const char* pszWhat;
        std::function<void(const CTempHome&)> setUp;
        DWORD dwError;
        // Also noticed once the key is in use; a directory is looked at when the key is read.
        bool bNoticedInUse;
    } arrCases[] = {
        {"readable by others", [](const CTempHome& h) { chmod(KeyPath(h).c_str(), 0644); },
         ERROR_ACCESS_DENIED, true},
        {"readable by the group", [](const CTempHome& h) { chmod(KeyPath(h).c_str(), 0640); },
         ERROR_ACCESS_DENIED, true},
        {"cut short", [](const CTempHome& h) { truncate(KeyPath(h).c_str(), 31); },
         ERROR_INVALID_DATA, true},
        {"a link to a good key",
         [](const CTempHome& h)
         {
             rename(KeyPath(h).c_str(), (KeyDir(h) + "/real").c_str());
             symlink("real", KeyPath(h).c_str());
         },
         ERROR_ACCESS_DENIED, true},
        {"a directory",
         [](const CTempHome& h)
         {
             unlink(KeyPath(h).c_str());
             mkdir(KeyPath(h).c_str(), 0700);
         },
         ERROR_ACCESS_DENIED, true},
        {"in a directory others may write",
         [](const CTempHome& h) { chmod(KeyDir(h).c_str(), 0777); }, ERROR_ACCESS_DENIED, false},
    };
    for (const auto& c : arrCases)
    {
        for (const bool bInUse : {false, true})
        {
            if (bInUse && !c.bNoticedInUse)
                continue;
            const std::string strWhat = std::string(c.pszWhat) + (bInUse ? ", in use" : "");
            CTempHome home;
            std::optional<Bytes> sealed;
            if (bInUse)
            {
                sealed = Protect(ToBytes("x"));
                ASSERT_TRUE(sealed) << strWhat;
            }
            else
                WriteKeyByHand(home);
            c.setUp(home);
            const std::vector<std::string> arrBefore = DirEntries(KeyDir(home));
            const std::string strBefore = Snapshot(KeyPath(home));

            SetLastError(0);
            EXPECT_FALSE(Protect(ToBytes("y"))) << strWhat;
            EXPECT_EQ(GetLastError(), c.dwError) << strWhat;
            if (sealed)
            {
                EXPECT_FALSE(Unprotect(*sealed)) << strWhat;
                EXPECT_EQ(GetLastError(), c.dwError) << strWhat;
            }
            EXPECT_EQ(DirEntries(KeyDir(home)), arrBefore) << strWhat;
            EXPECT_EQ(Snapshot(KeyPath(home)), strBefore) << strWhat;
        }
    }
}

TEST(DataProtection, KeyWrittenByAnotherProcessIsUsed)
{
    CTempHome home;
    WriteKeyByHand(home);
    const std::optional<Bytes> sealed = Protect(ToBytes("x"));
    ASSERT_TRUE(sealed);
    EXPECT_EQ(ReadFileBytes(KeyPath(home)), std::string(32, '\x5A'));
    // Another key put in its place, the way keys are placed: the next call sees it.
    const std::string strOther = KeyDir(home) + "/other";
    ASSERT_TRUE(WriteFileBytes(strOther, std::string(32, '\x33')));
    ASSERT_EQ(chmod(strOther.c_str(), 0600), 0);
    ASSERT_EQ(rename(strOther.c_str(), KeyPath(home).c_str()), 0);
    EXPECT_FALSE(Unprotect(*sealed));
}

TEST(DataProtection, ProcessesRacingToMakeTheKeyShareOne)
{
    CTempHome home;
    constexpr int kProcesses = 6;
    int arrStart[2];
    ASSERT_EQ(pipe(arrStart), 0);
    std::vector<pid_t> arrChildren;
    for (int i = 0; i < kProcesses; ++i)
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            // All wait for the pipe to close, then make for the key at once.
            close(arrStart[1]);
            char c;
            while (read(arrStart[0], &c, 1) > 0)
            {
            }
            const std::string strClear = "child " + std::to_string(i);
            DATA_BLOB in = {static_cast<DWORD>(strClear.size()),
                            reinterpret_cast<BYTE*>(const_cast<char*>(strClear.data()))};
            DATA_BLOB out = {0, nullptr};
            if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out))
                _exit(2);
            const std::string strSealed(reinterpret_cast<char*>(out.pbData), out.cbData);
            _exit(WriteFileBytes(home.Root() + "/sealed" + std::to_string(i), strSealed) ? 0 : 3);
        }
        arrChildren.push_back(pid);
    }
    close(arrStart[0]);
    close(arrStart[1]);
    for (pid_t pid : arrChildren)
    {
        int nStatus = 0;
        ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
    }
    // One key, and every child's blob opens with it.
    EXPECT_EQ(DirEntries(KeyDir(home)), std::vector<std::string>{"dpapi.key"});
    for (int i = 0; i < kProcesses; ++i)
    {
        const std::string strSealed = ReadFileBytes(home.Root() + "/sealed" + std::to_string(i));
        EXPECT_EQ(Unprotect(ToBytes(strSealed)), ToBytes("child " + std::to_string(i))) << i;
    }
}

TEST(DataProtection, ForkedChildNeverRepeatsItsParentsSeal)
{
    CTempHome home;
    const Bytes clear = ToBytes("same text");
    ASSERT_TRUE(Protect(clear));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        const std::optional<Bytes> sealed = Protect(clear);
        _exit(sealed && WriteFileBytes(home.Root() + "/child",
                                       std::string(sealed->begin(), sealed->end()))
                  ? 0
                  : 1);
    }
    const std::optional<Bytes> sealed = Protect(clear);
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    ASSERT_TRUE(sealed);
    const Bytes child = ToBytes(ReadFileBytes(home.Root() + "/child"));
    EXPECT_NE(child, *sealed);
    EXPECT_EQ(Unprotect(child), clear);
}

TEST(DataProtection, BadCallsAreRefused)
{
    CTempHome home;
    Bytes clear = ToBytes("x");
    DATA_BLOB in = BlobOf(clear);
    DATA_BLOB out = {0, nullptr};
    DATA_BLOB dangling = {4, nullptr};
    int nReserved = 0;
    struct
    {
        const char* pszWhat;
        std::function<BOOL()> call;
        DWORD dwError;
    } arrCases[] = {
        {"no input",
         [&] { return CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out); },
         ERROR_INVALID_PARAMETER},
        {"no output",
         [&] { return CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"bytes without a pointer",
         [&] { return CryptProtectData(&dangling, nullptr, nullptr, nullptr, nullptr, 0, &out); },
         ERROR_INVALID_PARAMETER},
        {"reserved set",
         [&] { return CryptProtectData(&in, nullptr, nullptr, &nReserved, nullptr, 0, &out); },
         ERROR_INVALID_PARAMETER},
        {"machine-wide key",
         [&]
         {
             return CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                                     CRYPTPROTECT_LOCAL_MACHINE, &out);
         },
         ERROR_NOT_SUPPORTED},
        {"unprotect without output",
         [&] { return CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"not a blob",
         [&] { return CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out); },
         ERROR_INVALID_DATA},
    };
    for (const auto& c : arrCases)
    {
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.pszWhat;
        EXPECT_EQ(GetLastError(), c.dwError) << c.pszWhat;
        EXPECT_EQ(out.pbData, nullptr) << c.pszWhat;
    }
}

} // namespace
