// The kernel's file calls: sharing, creation dispositions, errors, handles, renames and copies.
#include <windows.h>

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace
{

// Runs the Win32 file calls against real files on a POSIX system and pins down what each leaves
// behind: the handle, the last error, the bytes and the mode bits. Tests build their paths under
// the root of the fixture's CTempHome, open them through Open, and check the outcome with the same
// calls or around them, with stat, ReadFileBytes or a stream. GetLastError is read before another
// file call can overwrite it. Handles are closed within each test, because a leftover exclusive
// one would refuse the opens that follow. The last test uses no file and stands outside the
// fixture.
class FileCallsTest : public ::testing::Test
{
protected:
    std::string Path(const std::string& name) const { return m_home.Root() + "/" + name; }

    // The mask drops the file type and keeps the permission, set-id and sticky bits: a regular
    // file's 0100600 comes back as 0600.
    static mode_t ModeOf(const std::string& path)
    {
        struct stat st;
        EXPECT_EQ(0, stat(path.c_str(), &st)) << path;
        return st.st_mode & 07777;
    }

    // The caller owns the handle. Share and disposition are both DWORD, so swapping them still
    // compiles.
    static HANDLE Open(const std::string& path, DWORD dwAccess, DWORD dwShare, DWORD dwCreate)
    {
        return CreateFileA(path.c_str(), dwAccess, dwShare, nullptr, dwCreate,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    CTempHome m_home;
};

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
// FILE_SHARE_DELETE is not part of this set.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

TEST_F(FileCallsTest, SharingRulesBetweenTwoOpeners)
{
    struct Case
    {
        DWORD dwFirstShare;
        DWORD dwSecondShare;
        bool bSecondOpens;
    };
    // Both openers ask for read access only, so the second gets in just where both share modes
    // include FILE_SHARE_READ. The check runs both ways: {0, kShareAll} fails on what the first
    // refuses, {kShareAll, 0} on what the second will not tolerate.
    const Case cases[] = {
        {0, 0, false},
        {0, kShareAll, false},
        {kShareAll, 0, false},
        {FILE_SHARE_READ, 0, false},
        {FILE_SHARE_READ, FILE_SHARE_READ, true},
        {kShareAll, kShareAll, true},
    };
    const std::string path = Path("shared");
    ASSERT_TRUE(WriteFileBytes(path, "x"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "first " << c.dwFirstShare << " second " << c.dwSecondShare);
        HANDLE hFirst = Open(path, GENERIC_READ, c.dwFirstShare, OPEN_EXISTING);
        ASSERT_NE(INVALID_HANDLE_VALUE, hFirst);
        HANDLE hSecond = Open(path, GENERIC_READ, c.dwSecondShare, OPEN_EXISTING);
        if (c.bSecondOpens)
        {
            EXPECT_NE(INVALID_HANDLE_VALUE, hSecond);
            CloseHandle(hSecond);
        }
        else
        {
            EXPECT_EQ(INVALID_HANDLE_VALUE, hSecond);
            EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
        }
        // The next case opens the same path, so a first handle left open here would decide that
        // case too.
        ASSERT_TRUE(CloseHandle(hFirst));
    }
    // Once closed, the file opens exclusively again.
    HANDLE h = Open(path, GENERIC_READ, 0, OPEN_EXISTING);
    EXPECT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
}

TEST_F(FileCallsTest, RefusedCreateAlwaysLeavesTheHeldFileWhole)
{
    const std::string path = Path("held");
    ASSERT_TRUE(WriteFileBytes(path, "precious"));
    HANDLE hHolder = Open(path, GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHolder);

    // CREATE_ALWAYS empties an existing file, so the sharing check has to come before the
    // truncation. An open that passed O_TRUNC straight to the system would destroy the content and
    // only then find the file held.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(path, kReadWrite, 0, CREATE_ALWAYS));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(path, kReadWrite, 0, TRUNCATE_EXISTING));
    // This read succeeds while the holder shares nothing, so the helper is not bound by the
    // sharing rules.
    EXPECT_EQ("precious", ReadFileBytes(path));
    CloseHandle(hHolder);
}

TEST_F(FileCallsTest, ExclusiveHolderRefusesAnotherProcess)
{
    const std::string path = Path("busy");
    ASSERT_TRUE(WriteFileBytes(path, "content"));
    HANDLE hHolder = Open(path, GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHolder);

    // The child reports what its own open saw: 0 refused with a sharing violation and the
    // file untouched, 1 opened, 2 refused for another reason.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        HANDLE h = Open(path, kReadWrite, 0, CREATE_ALWAYS);
        if (h != INVALID_HANDLE_VALUE)
            _exit(1);
        // _exit skips the exit handlers, the destructors and the flush of stdio buffers copied
        // from the parent, none of which the forked child may run a second time.
        _exit(GetLastError() == ERROR_SHARING_VIOLATION ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    // An exit status means something only after a normal exit; a child killed by a signal stops
    // the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("content", ReadFileBytes(path));
    CloseHandle(hHolder);
}

TEST_F(FileCallsTest, CreationDispositions)
{
    // The steps build on one file: absent, created with three bytes, opened with them intact, then
    // emptied.
    const std::string path = Path("d");

    HANDLE h = Open(path, kReadWrite, 0, OPEN_EXISTING);
    EXPECT_EQ(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

    h = Open(path, kReadWrite, 0, CREATE_NEW);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD dwWritten = 0;
    ASSERT_TRUE(WriteFile(h, "abc", 3, &dwWritten, nullptr));
    CloseHandle(h);
    // Owner-only access, narrower than the 0644 that a 0666 create gives under the common umask
    // 022.
    EXPECT_EQ(0600u, ModeOf(path));

    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(path, kReadWrite, 0, CREATE_NEW));
    // A refused CREATE_NEW reports ERROR_FILE_EXISTS, while OPEN_ALWAYS and CREATE_ALWAYS below
    // succeed and use ERROR_ALREADY_EXISTS to say that the file was there before.
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());

    h = Open(path, kReadWrite, 0, OPEN_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ(3u, GetFileSize(h, nullptr));
    CloseHandle(h);

    h = Open(path, kReadWrite, 0, CREATE_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ(0u, GetFileSize(h, nullptr));
    CloseHandle(h);

    h = Open(Path("fresh"), kReadWrite, 0, CREATE_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    // Success on a new file must set the last error to zero, or a caller would take a lingering
    // ERROR_ALREADY_EXISTS for news about this file.
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    CloseHandle(h);
}

TEST_F(FileCallsTest, MissingFileAndMissingDirectoryAreToldApart)
{
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(Path("none"), GENERIC_READ, 0, OPEN_EXISTING));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    // POSIX answers ENOENT for a missing file and a missing parent alike, so errno alone cannot
    // pick between these two codes.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(Path("nodir/f"), kReadWrite, 0, CREATE_ALWAYS));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open("", GENERIC_READ, 0, OPEN_EXISTING));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
    // A directory is not a file to open.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(m_home.Root(), GENERIC_READ, 0, OPEN_EXISTING));
    // A plain POSIX open of a directory for reading succeeds, so the refusal takes a check of its
    // own.
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());

    EXPECT_FALSE(DeleteFileA(Path("none").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_FALSE(DeleteFileA(Path("nodir/f").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
}

TEST_F(FileCallsTest, HandlesAreCheckedAndAccessIsEnforced)
{
    const std::string path = Path("h");
    HANDLE h = Open(path, GENERIC_READ, 0, CREATE_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    // Starting from 7 shows that the failed write itself sets the count to 0.
    DWORD dwDone = 7;
    EXPECT_FALSE(WriteFile(h, "x", 1, &dwDone, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_EQ(0u, dwDone);
    ASSERT_TRUE(CloseHandle(h));

    // A closed handle stays refused even after new files are opened.
    HANDLE hOther = Open(Path("other"), kReadWrite, 0, CREATE_ALWAYS);
    // POSIX hands out the lowest free descriptor, so this open may well reuse the one just closed.
    // A handle that was merely the descriptor number would then reach the wrong file.
    ASSERT_NE(INVALID_HANDLE_VALUE, hOther);
    char buffer[4];
    for (HANDLE hBad : {h, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)})
    {
        EXPECT_FALSE(ReadFile(hBad, buffer, sizeof buffer, &dwDone, nullptr));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
        EXPECT_FALSE(CloseHandle(hBad));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    }
    CloseHandle(hOther);
}

TEST_F(FileCallsTest, ReadWriteSeekAndTruncate)
{
    HANDLE h = Open(Path("rw"), kReadWrite, 0, CREATE_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD dwDone = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &dwDone, nullptr));
    EXPECT_EQ(10u, dwDone);

    // Ten bytes less six puts the pointer at 4, so the 16-byte read below returns the six bytes
    // left and still succeeds.
    EXPECT_EQ(4u, SetFilePointer(h, -6, nullptr, FILE_END));
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &dwDone, nullptr));
    EXPECT_EQ(6u, dwDone);
    EXPECT_EQ("456789", std::string(buffer, dwDone));
    // At the end a read succeeds with nothing.
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &dwDone, nullptr));
    EXPECT_EQ(0u, dwDone);

    // 10 - 11 would land at -1, before the start of the file.
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, -11, nullptr, FILE_END));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NEGATIVE_SEEK), GetLastError());
    // Moving by 0 from the current position only asks where the pointer is: still 10, where the
    // reads ended.
    EXPECT_EQ(10u, SetFilePointer(h, 0, nullptr, FILE_CURRENT)) << "a refused seek moves nothing";

    EXPECT_EQ(3u, SetFilePointer(h, 3, nullptr, FILE_BEGIN));
    // The file is cut at the pointer, so the seek to 3 sets the new size.
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(3u, GetFileSize(h, nullptr));

    // Past 4 GiB the high halves carry the position and the size (the file stays sparse).
    LONG lHigh = 1;
    // The target is 1 * 2^32 + 16 = 4294967312: the low half is returned and the high half comes
    // back through lHigh.
    EXPECT_EQ(16u, SetFilePointer(h, 16, &lHigh, FILE_BEGIN));
    EXPECT_EQ(1, lHigh);
    ASSERT_TRUE(SetEndOfFile(h));
    DWORD dwHigh = 0;
    EXPECT_EQ(16u, GetFileSize(h, &dwHigh));
    EXPECT_EQ(1u, dwHigh);
    CloseHandle(h);
}

// A file written from start to end has its large writes sent on to the disk as they come: the
// bytes, a rewrite over what was sent included, are what was written, and a device written so
// takes the same writes.
TEST_F(FileCallsTest, SequentialWritesKeepEveryByte)
{
    const std::string path = Path("sequential");
    // Open passes no flags beyond FILE_ATTRIBUTE_NORMAL, so the sequential flag needs a direct
    // call.
    HANDLE h = CreateFileA(path.c_str(), kReadWrite, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    std::string expected;
    DWORD dwDone = 0;
    // Large and small pieces alternate, 1414122 bytes in all, so later pieces start at uneven
    // offsets such as 300010.
    for (const size_t nPiece : {size_t(300000), size_t(10), size_t(1 << 20), size_t(65536)})
    {
        std::string piece(nPiece, '\0');
        // The pattern runs on across pieces: the second starts at offset 300000, and 300000 % 23 =
        // 11 gives 'l'. As 23 divides no power of two, a block misplaced by a page or so shows up.
        for (size_t i = 0; i < nPiece; ++i)
            piece[i] = static_cast<char>('a' + (expected.size() + i) % 23);
        ASSERT_TRUE(WriteFile(h, piece.data(), static_cast<DWORD>(nPiece), &dwDone, nullptr));
        ASSERT_EQ(nPiece, dwDone);
        expected += piece;
    }
    // The rewrite covers bytes 1000 to 200999, all inside the first piece, and '#' never occurs in
    // the pattern.
    ASSERT_EQ(1000u, SetFilePointer(h, 1000, nullptr, FILE_BEGIN));
    const std::string rewrite(200000, '#');
    ASSERT_TRUE(WriteFile(h, rewrite.data(), static_cast<DWORD>(rewrite.size()), &dwDone, nullptr));
    expected.replace(1000, rewrite.size(), rewrite);
    ASSERT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);

    std::ifstream in(path, std::ios::binary);
    const std::string actual((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(expected.size(), actual.size());
    // A plain truth check keeps a mismatch from printing over a megabyte of text twice.
    EXPECT_TRUE(actual == expected);

    HANDLE hDevice = CreateFileA("/dev/null", GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hDevice);
    // 1 << 20 is 1048576, within the 1414122 bytes that expected holds.
    EXPECT_TRUE(WriteFile(hDevice, expected.data(), 1 << 20, &dwDone, nullptr));
    EXPECT_EQ(DWORD(1 << 20), dwDone);
    CloseHandle(hDevice);
}

TEST_F(FileCallsTest, AFileDeletedOnCloseHasNoNameButKeepsItsBytes)
{
    const std::string path = Path("aside");
    HANDLE h = CreateFileA(path.c_str(), kReadWrite, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    struct stat st;
    EXPECT_NE(0, stat(path.c_str(), &st));
    DWORD dwDone = 0;
    ASSERT_TRUE(WriteFile(h, "kept", 4, &dwDone, nullptr));
    ASSERT_EQ(0u, SetFilePointer(h, 0, nullptr, FILE_BEGIN));
    char sz[8] = {0};
    ASSERT_TRUE(ReadFile(h, sz, sizeof sz, &dwDone, nullptr));
    EXPECT_EQ(std::string(sz, dwDone), "kept");
    // The name is free for another file at once.
    HANDLE hOther = Open(path, kReadWrite, 0, CREATE_NEW);
    EXPECT_NE(INVALID_HANDLE_VALUE, hOther);
    CloseHandle(hOther);
    CloseHandle(h);
}

TEST_F(FileCallsTest, MoveReplacesOnlyWhenAsked)
{
    const std::string from = Path("from");
    const std::string to = Path("to");
    ASSERT_TRUE(WriteFileBytes(from, "new"));
    ASSERT_TRUE(WriteFileBytes(to, "old"));

    // POSIX rename replaces an existing target silently, so without the flag the call has to
    // refuse by itself.
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ("old", ReadFileBytes(to));
    EXPECT_EQ("new", ReadFileBytes(from));

    EXPECT_TRUE(
        MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ("new", ReadFileBytes(to));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(from.c_str()));

    // The earlier move used up the source, so it is the missing source that fails here, not the
    // target.
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(FileCallsTest, CopyMakesAPrivateFileAndHonoursFailIfExists)
{
    const std::string from = Path("src");
    const std::string to = Path("copy");
    // The explicit length keeps the bytes after the embedded zero, at which a copy by C string
    // would stop.
    ASSERT_TRUE(WriteFileBytes(from, std::string("a\0b", 3)));
    // A source readable by others shows that the copy gets its own 0600 rather than the source's
    // mode.
    ASSERT_EQ(0, chmod(from.c_str(), 0644));

    ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), TRUE));
    EXPECT_EQ(std::string("a\0b", 3), ReadFileBytes(to));
    EXPECT_EQ(0600u, ModeOf(to));

    // New source content makes a wrongful overwrite visible in the copy.
    ASSERT_TRUE(WriteFileBytes(from, "second"));
    EXPECT_FALSE(CopyFileA(from.c_str(), to.c_str(), TRUE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());
    EXPECT_EQ(std::string("a\0b", 3), ReadFileBytes(to));

    ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE));
    EXPECT_EQ("second", ReadFileBytes(to));

    // A target held exclusively is neither replaced nor truncated.
    HANDLE hHolder = Open(to, GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHolder);
    ASSERT_TRUE(WriteFileBytes(from, "third"));
    // FALSE permits overwriting, which leaves the holder as the reason for the refusal.
    EXPECT_FALSE(CopyFileA(from.c_str(), to.c_str(), FALSE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_EQ("second", ReadFileBytes(to));
    CloseHandle(hHolder);

    EXPECT_FALSE(CopyFileA(Path("none").c_str(), Path("c2").c_str(), FALSE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(FileCallsTest, DirectoriesAndAttributes)
{
    const std::string dir = Path("dir");
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    EXPECT_EQ(0700u, ModeOf(dir));
    EXPECT_FALSE(CreateDirectoryA(dir.c_str(), nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_FALSE(CreateDirectoryA(Path("no/dir").c_str(), nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());

    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), GetFileAttributesA(dir.c_str()));
    const std::string file = dir + "/f";
    ASSERT_TRUE(WriteFileBytes(file, ""));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL), GetFileAttributesA(file.c_str()));
    ASSERT_EQ(0, chmod(file.c_str(), 0400));
    // READONLY comes alone, since FILE_ATTRIBUTE_NORMAL is valid only when no other attribute is
    // set.
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY), GetFileAttributesA(file.c_str()));

    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir + "/none").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir + "/no/none").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
}

TEST(LastErrorTest, EachThreadHasItsOwn)
{
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD dwSeenByOther = 0;
    std::thread other(
        [&]
        {
            // A new thread starts at ERROR_SUCCESS and does not inherit its creator's value.
            dwSeenByOther = GetLastError();
            SetLastError(ERROR_DISK_FULL);
        });
    // Joining first makes the plain variable dwSeenByOther safe to read.
    other.join();
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), dwSeenByOther);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
}

} // namespace
