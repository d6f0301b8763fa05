#include "support/HostProcess.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

std::string HostPath()
{
    return BuildDir() + "/bin/corvane-host";
}

void ExecHost(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    std::string strHost = HostPath();
    argv.push_back(strHost.data());
    for (const std::string& strArg : args)
        argv.push_back(const_cast<char*>(strArg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

RunResult RunHost(const std::vector<std::string>& args, const std::optional<std::string>& stdinText,
                  const char* pszStdoutFile, const char* pszStdinFile)
{
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0)
    {
        int fdIn = stdinText ? inPipe[0] : open("/dev/null", O_RDONLY);
        if (pszStdinFile != nullptr)
            fdIn = *pszStdinFile == '\0' ? -1 : open(pszStdinFile, O_RDONLY);
        const int fdOut = pszStdoutFile ? open(pszStdoutFile, O_WRONLY) : outPipe[1];
        if (fdIn >= 0)
            dup2(fdIn, 0);
        else
            close(0);
        dup2(fdOut, 1);
        dup2(errPipe[1], 2);
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        ExecHost(args);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    signal(SIGPIPE, SIG_IGN);
    if (stdinText)
    {
        // Small texts only: they fit the pipe whether or not the host reads them.
        [[maybe_unused]] ssize_t n = write(inPipe[1], stdinText->data(), stdinText->size());
    }
    close(inPipe[1]);

    RunResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* outputs[2] = {&result.strOut, &result.strErr};
    int nOpen = 2;
    while (nOpen > 0)
    {
        if (poll(fds, 2, kHangGuardMs) <= 0)
        {
            kill(pid, SIGKILL);
            ADD_FAILURE() << "corvane-host hangs";
            break;
        }
        for (int i = 0; i < 2; ++i)
        {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                outputs[i]->append(buffer, static_cast<size_t>(n));
            else
            {
                close(fds[i].fd);
                fds[i].fd = -1;
                --nOpen;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    result.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    return result;
}

std::vector<std::string> SortedLines(const std::string& strText)
{
    std::vector<std::string> arrLines;
    std::istringstream in(strText);
    for (std::string strLine; std::getline(in, strLine);)
        arrLines.push_back(strLine);
    std::sort(arrLines.begin(), arrLines.end());
    return arrLines;
}
