// CFile over the kernel: opening and its errors, sharing, writing, seeking, closing.
#include "MemoryFile.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace
{

// The tests drive CFile against real files under m_home.Root() and compare what it reports with
// what the file system holds. gtest builds a new fixture object for each test, so m_home is made
// anew for each one, and Path turns a short name into a full path below it. Errors arrive in two
// ways: Open returns false and fills the CFileException the caller passed in, while the
// constructor, Seek and a failing write throw a pointer that the catch block has to give back with
// Delete.
class CFileTest : public ::testing::Test
{
protected:
    std::string Path(const std::string& name) const { return m_home.Root() + "/" + name; }

    CTempHome m_home;
};

constexpr UINT kExclusiveRead = CFile::modeRead | CFile::shareExclusive;
// Without modeNoTruncate, modeCreate empties a file that already exists, so an open with these
// flags can lose data if it gets too far before it is refused.
constexpr UINT kCreateExclusive = CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive;

TEST_F(CFileTest, OpenFailuresNameTheirCause)
{
    ASSERT_TRUE(WriteFileBytes(Path("present"), "x"));
    // A missing last name in an existing directory is fileNotFound, but a missing directory on the
    // way is badPath, even when the flags ask for creation. An empty name counts as a bad path,
    // and opening a directory as denied access.
    const struct
    {
        std::string path;
        UINT nFlags;
        int nCause;
        LONG lOsError;
    } cases[] = {
        {Path("missing"), kExclusiveRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
        {Path("no/such/dir"), kCreateExclusive, CFileException::badPath, ERROR_PATH_NOT_FOUND},
        {Path("no/such/dir"), kExclusiveRead, CFileException::badPath, ERROR_PATH_NOT_FOUND},
        {"", kExclusiveRead, CFileException::badPath, ERROR_PATH_NOT_FOUND},
        {m_home.Root(), kExclusiveRead, CFileException::accessDenied, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Both objects are new for each row, so a cause left by the row before cannot satisfy the
        // checks.
        CFile file;
        CFileException e;
        EXPECT_FALSE(file.Open(c.path.c_str(), c.nFlags, &e));
        EXPECT_EQ(c.nCause, e.m_cause);
        EXPECT_EQ(c.lOsError, e.m_lOsError);
        EXPECT_EQ(c.path, ToStd(e.m_strFileName));
        EXPECT_EQ(CFile::hFileNull, file.m_hFile);
    }

    try
    {
        // A constructor has no result to return, so the same failure comes out as a thrown
        // pointer.
        CFile file(Path("missing").c_str(), kExclusiveRead);
        ADD_FAILURE() << "opened a missing file";
    }
    catch (CFileException* e)
    {
        EXPECT_EQ(CFileException::fileNotFound, e->m_cause);
        e->Delete();
    }
}

TEST_F(CFileTest, ExclusiveOpenRefusesEveryOtherOpener)
{
    const std::string path = Path("stations");
    ASSERT_TRUE(WriteFileBytes(path, "keep me"));
    CFile holder;
    // The holder stays open through the loop and the fork, since its handle is what the other
    // opens must run into.
    ASSERT_TRUE(holder.Open(path.c_str(), kExclusiveRead));

    // The last flag set is willing to share, yet it is refused too: the holder's exclusive mode
    // decides.
    for (const UINT nFlags : {kExclusiveRead, kCreateExclusive,
                              static_cast<UINT>(CFile::modeRead | CFile::shareDenyNone)})
    {
        CFile second;
        CFileException e;
        EXPECT_FALSE(second.Open(path.c_str(), nFlags, &e));
        EXPECT_EQ(CFileException::sharingViolation, e.m_cause);
    }
    EXPECT_EQ("keep me", ReadFileBytes(path)) << "a refused create must not truncate";

    // The refusal must also hold between processes, so a forked child tries the open and reports
    // through its exit code.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        CFile other;
        CFileException e;
        const bool bOpened = other.Open(path.c_str(), kCreateExclusive, &e);
        // _exit skips destructors and exit handlers, which would otherwise run the parent's
        // teardown a second time in the child.
        _exit(bOpened ? 1 : e.m_cause == CFileException::sharingViolation ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    // A child killed by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: opened, 2: refused for another reason";
    EXPECT_EQ("keep me", ReadFileBytes(path));

    // The child has been reaped, so its inherited copy of the handle is gone and this Close lets
    // the file go.
    holder.Close();
    CFile after;
    EXPECT_TRUE(after.Open(path.c_str(), kExclusiveRead));
}

TEST_F(CFileTest, NewFilesArePrivateAndCreateTruncatesUnlessTold)
{
    const std::string path = Path("new");
    {
        CFile file(path.c_str(), kCreateExclusive);
        file.Write("0123456789", 10);
    }
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    // The mask drops the file type but keeps the set-id and sticky bits, so the mode must be
    // exactly read and write for the owner.
    EXPECT_EQ(0600u, st.st_mode & 07777);

    {
        CFile file(path.c_str(), kCreateExclusive | CFile::modeNoTruncate);
        EXPECT_EQ(10u, file.GetLength());
    }
    {
        CFile file(path.c_str(), kCreateExclusive);
        EXPECT_EQ(0u, file.GetLength());
    }
}

TEST_F(CFileTest, SeekLengthAndPosition)
{
    CFile file(Path("seek").c_str(), kCreateExclusive);
    file.Write("abcdefgh", 8);
    EXPECT_EQ(8u, file.GetPosition());
    // Six back from the end at 8 is 2. Reading "cde" moves the position to 5, two further is 7,
    // and there a read of 8 bytes finds just the "h".
    EXPECT_EQ(2u, file.Seek(-6, CFile::end));
    char buffer[8] = {};
    EXPECT_EQ(3u, file.Read(buffer, 3));
    EXPECT_EQ("cde", std::string(buffer, 3));
    EXPECT_EQ(7u, file.Seek(2, CFile::current));
    EXPECT_EQ(1u, file.Read(buffer, sizeof buffer)) << "a read ends at the end of the file";
    file.SetLength(4);
    EXPECT_EQ(4u, file.GetLength());
    EXPECT_EQ(4u, file.SeekToEnd());
    file.SeekToBegin();
    EXPECT_EQ(0u, file.GetPosition());

    try
    {
        file.Seek(-1, CFile::begin);
        ADD_FAILURE() << "seeked before the start";
    }
    catch (CFileException* e)
    {
        EXPECT_EQ(CFileException::badSeek, e->m_cause);
        e->Delete();
    }
}

TEST_F(CFileTest, AFullDiskFailsTheWrite)
{
    CFile file;
    CFileException e;
    if (!file.Open("/dev/full", CFile::modeWrite | CFile::shareDenyNone, &e))
        GTEST_SKIP() << "no /dev/full here";
    try
    {
        // bNoFlushOnDelete keeps the archive's destructor from writing again while the exception
        // from the failed write unwinds the block.
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        ar << CString("x");
        // One short string can wait in the archive's buffer until Close, so Close has to be inside
        // the try as well.
        ar.Close();
        ADD_FAILURE() << "wrote to a full disk";
    }
    catch (CFileException* pe)
    {
        EXPECT_EQ(CFileException::diskFull, pe->m_cause);
        pe->Delete();
    }
}

TEST_F(CFileTest, CloseAbortAndTheDestructor)
{
    const std::string path = Path("c");
    {
        CFile file(path.c_str(), kCreateExclusive);
        EXPECT_EQ(path, ToStd(file.GetFilePath()));
        EXPECT_EQ("c", ToStd(file.GetFileName()));
        // Leaving the scope closes it: the exclusive open below would fail otherwise.
    }
    CFile file(path.c_str(), kExclusiveRead);
    // Close resets m_hFile, so the value is saved first to ask the system about it afterwards.
    const HANDLE hOld = file.m_hFile;
    file.Close();
    EXPECT_EQ(CFile::hFileNull, file.m_hFile);
    EXPECT_NO_THROW(file.Close());
    EXPECT_NO_THROW(file.Abort());
    // The closed handle is gone from the system too.
    EXPECT_FALSE(CloseHandle(hOld));

    // A closed object can be opened again, and Abort must then end a live handle as Close does.
    ASSERT_TRUE(file.Open(path.c_str(), kExclusiveRead));
    file.Abort();
    EXPECT_EQ(CFile::hFileNull, file.m_hFile);
}

// An open file is known by its full path with no ".", ".." or doubled separator, however it was
// named.
TEST_F(CFileTest, TheFilePathIsTheFullNormalPath)
{
    ASSERT_EQ(0, mkdir(Path("d").c_str(), 0700));
    ASSERT_TRUE(WriteFileBytes(Path("d/f"), "x"));
    const std::string expected = std::filesystem::path(Path("d/f")).lexically_normal().string();
    const std::string root = m_home.Root();
    for (const std::string& name :
         {Path("d/f"), root + "/d/./f", root + "/./d/f", root + "/d/../d/f", root + "//d//f",
          std::string("d/f"), std::string("./d/../d/f")})
    {
        SCOPED_TRACE(name);
        const bool bRelative = name[0] != '/';
        char szCwd[4096];
        // The current directory belongs to the whole process, so it is saved here and put back
        // before the result is asserted.
        ASSERT_NE(nullptr, getcwd(szCwd, sizeof szCwd));
        if (bRelative)
        {
            ASSERT_EQ(0, chdir(root.c_str()));
        }
        CFile file;
        // The result is kept, not asserted here: a failed ASSERT returns at once and would leave
        // later tests in the wrong directory.
        const BOOL bOpened = file.Open(name.c_str(), kExclusiveRead);
        if (bRelative)
        {
            ASSERT_EQ(0, chdir(szCwd));
        }
        ASSERT_TRUE(bOpened);
        // The old directory is back by now, so a relative name gives the right path only if it was
        // resolved during Open.
        EXPECT_EQ(expected, ToStd(file.GetFilePath()));
    }
}

TEST(CFileExceptionTest, SystemErrorsMapToCauses)
{
    // Two system errors share diskFull, so the mapping cannot be turned round. ERROR_INVALID_DATA
    // has no cause of its own and becomes genericException.
    const struct
    {
        LONG lOsError;
        int nCause;
    } cases[] = {
        {NO_ERROR, CFileException::none},
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
        {ERROR_DIR_NOT_EMPTY, CFileException::removeCurrentDir},
        {ERROR_INVALID_DATA, CFileException::genericException},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.nCause, CFileException::OsErrorToException(c.lOsError)) << c.lOsError;
}

TEST_F(CFileTest, ErrorMessagesNameTheFileButNotItsContents)
{
    const std::string path = Path("damaged");
    // The bytes are a new-class tag, schema 0 and a name length of 6, so "SECRET" is read as the
    // class name and matches no known class.
    ASSERT_TRUE(WriteFileBytes(path, Hex("FF FF 00 00 06 00") + "SECRET"));
    CFile file(path.c_str(), kExclusiveRead);
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    try
    {
        ar.ReadObject(nullptr);
        ADD_FAILURE() << "read an unknown class";
    }
    catch (CArchiveException* e)
    {
        EXPECT_EQ(CArchiveException::badClass, e->m_cause);
        char szMessage[512];
        ASSERT_TRUE(e->GetErrorMessage(szMessage, sizeof szMessage));
        const std::string message = szMessage;
        // The message should lead the user to the file, but text read from the file must not leak
        // into it.
        EXPECT_NE(std::string::npos, message.find(path)) << message;
        EXPECT_EQ(std::string::npos, message.find("SECRET")) << message;
        e->Delete();
    }
}

} // namespace
