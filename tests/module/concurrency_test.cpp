// Many processes at one station file: no add is lost, and a save cut short by SIGKILL leaves
// the old file or the new one, whole.
#include "support/CorvaneModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

class Concurrency : public ::testing::Test
{
protected:
    const CorvaneModule& m = CorvaneModule::Get();
    CTempHome home;
};

TEST_F(Concurrency, EightProcessesAddingAtOnceLoseNoStation)
{
    constexpr int kProcesses = 8;
    constexpr int kEach = 25;
    // Each child waits on the pipe so that all of them start together.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p)
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            close(go[1]);
            char c;
            if (read(go[0], &c, 1) < 0)
                _exit(3);
            int failures = 0;
            for (int i = 0; i < kEach; ++i)
            {
                const std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
                if (!m.pfnAdd(name.c_str(), "10.0.0.1", 21, "user", "password", ""))
                    ++failures;
            }
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(go[1]); // end of file: everyone goes
    for (pid_t pid : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an add was refused";
    }

    const auto names = ListNames();
    EXPECT_EQ(names.size(), size_t(kProcesses * kEach));
    const std::set<std::string> unique(names.begin(), names.end());
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kEach; ++i)
            EXPECT_TRUE(unique.contains("p" + std::to_string(p) + "-" + std::to_string(i)));
    EXPECT_EQ(GetInfo("p3-7").password, "password");
}

TEST_F(Concurrency, ASaveKilledAtAnyMomentLeavesAWholeFile)
{
    // Without passwords the file's bytes are fixed for a given content, so the two states
    // the child moves between can be told apart exactly.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(m.pfnAdd(("station-" + std::to_string(i)).c_str(),
                             ("host" + std::to_string(i)).c_str(), 21, "", "", "memo"));
    const std::string without = ReadFileBytes(home.StationFile());
    ASSERT_TRUE(m.pfnAdd("extra", "x", 21, "", "", ""));
    const std::string with = ReadFileBytes(home.StationFile());
    m.pfnDelete("extra");
    ASSERT_EQ(ReadFileBytes(home.StationFile()), without);

    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delay(0, 20000);
    for (int round = 0; round < 25; ++round)
    {
        SCOPED_TRACE(round);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            for (;;)
            {
                m.pfnAdd("extra", "x", 21, "", "", "");
                m.pfnDelete("extra");
            }
        }
        // The moment of the kill is what varies from round to round.
        usleep(static_cast<useconds_t>(delay(random)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);

        const std::string now = ReadFileBytes(home.StationFile());
        EXPECT_TRUE(now == without || now == with) << "a file of " << now.size() << " bytes";
    }
    EXPECT_FALSE(std::filesystem::exists(home.StationFile() + ".damaged"));
    // The station file still takes changes after all that.
    ASSERT_TRUE(m.pfnAdd("after", "x", 21, "", "", ""));
    EXPECT_EQ(ListNames().back(), "after");
}

} // namespace
