// An import whose one save fails changes nothing, run in this process so that the platform's
// file fault reaches the module's save.
#include "Import.h"
#include "StationModule.h"
#include "support/TempHome.h"

#include <winfault.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(ImportReplace, AFailedSaveLeavesEveryStationAsItWas)
{
    CTempHome home;
    CStationModule module;
    std::string strError;
    ASSERT_TRUE(module.Load(strError)) << strError;
    ASSERT_TRUE(
        module.m_pfnAddNewFTPStation("Home.example", "old.example", 2121, "old", "oldpw", "memo"));
    const std::string strPath = home.Root() + "/netrc";
    ASSERT_TRUE(WriteFileBytes(strPath, "machine HOME.example login new password newpw\n"
                                        "machine added.example login a password b\n"));
    const std::string strBefore = ReadFileBytes(home.StationFile());

    const char* argv[] = {"corvane-host",  "import",        "netrc",
                          strPath.c_str(), "--on-conflict", "replace"};
    const CCommandLine cmd = ParseCommandLine(6, argv);
    // The one save of the whole import cannot take the file's name.
    SetFileFaultForTesting(FILEFAULT_MOVE, 0, ERROR_DISK_FULL);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int nExit = ImportStations(module, cmd);
    const std::string strOut = testing::internal::GetCapturedStdout();
    const std::string strErr = testing::internal::GetCapturedStderr();
    ClearFileFaultsForTesting();

    EXPECT_EQ(nExit, 1);
    EXPECT_EQ(strOut, "") << "nothing was imported";
    EXPECT_EQ(ReadFileBytes(home.StationFile()), strBefore);
    EXPECT_EQ(strErr, "corvane-host: cannot update the station file: the disk is full\n");
    CStringArray arrNames;
    ASSERT_EQ(module.Names(arrNames), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(arrNames.GetSize(), 1);
    EXPECT_STREQ(arrNames[0], "Home.example");
    char szIP[FTPINFO_FIELD_BUFFER] = {0}, szUser[FTPINFO_FIELD_BUFFER] = {0};
    char szPassword[FTPINFO_FIELD_BUFFER] = {0};
    int nPort = 0;
    module.m_pfnRetriveFTPInfoFromName("Home.example", szIP, &nPort, szUser, szPassword);
    EXPECT_STREQ(szIP, "old.example");
    EXPECT_EQ(nPort, 2121);
    EXPECT_STREQ(szUser, "old");
    EXPECT_STREQ(szPassword, "oldpw");
}

} // namespace
