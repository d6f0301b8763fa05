// Timing a whole program as a user runs it: spawned, waited for, its output thrown away.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

struct CChildRun
{
    double m_dSeconds = 0;
    long m_nPeakKiB = 0;
    bool m_bOk = false;
};

// Runs the program (looked up on PATH) with standard output going nowhere, and standard input
// and error too when bQuiet; the wall time from spawn to exit, the child's peak resident memory
// and whether it ended with 0. A child's peak counts the memory of the process it was spawned
// from: a large caller leaves the spawning to a small process.
inline CChildRun SpawnAndWait(const std::vector<std::string>& arrArgs, bool bQuiet = false)
{
    std::vector<char*> argv;
    for (const std::string& str : arrArgs)
        argv.push_back(const_cast<char*>(str.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (bQuiet)
    {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    CChildRun run;
    const auto tStart = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int nError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nError != 0)
        return run;
    int nStatus = 0;
    struct rusage usage = {};
    if (wait4(pid, &nStatus, 0, &usage) != pid)
        return run;
    run.m_dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    run.m_nPeakKiB = usage.ru_maxrss;
    run.m_bOk = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    return run;
}
