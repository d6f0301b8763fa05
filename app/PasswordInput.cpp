#include "PasswordInput.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace
{

// Far more than any password the station file takes; a longer line is not a password.
constexpr size_t kMaxPasswordLine = 4096;

// Shared with the signal handler, which may only touch what is safe there.
termios g_termSaved;
termios g_termQuiet;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void OnSignalWhileAsking(int nSignal)
{
    const int nSavedErrno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_termSaved);
    if (nSignal == SIGTSTP)
    {
        // Stop with the terminal as it was; once continued, hide the typing again.
        kill(getpid(), SIGSTOP);
        tcsetattr(STDIN_FILENO, TCSANOW, &g_termQuiet);
        errno = nSavedErrno;
        return;
    }
    // The signal is blocked while it is handled: it ends the program once this returns.
    signal(nSignal, SIG_DFL);
    raise(nSignal);
    errno = nSavedErrno;
}

void DropLineEnd(std::string& strLine)
{
    if (!strLine.empty() && strLine.back() == '\r')
        strLine.pop_back();
}

// Reads one line from standard input byte by byte, so nothing of it stays in a stream buffer;
// the room is reserved first, so that growing leaves no copies behind in freed memory. False,
// with the line wiped, when standard input cannot be read or the line is longer than any
// password can be.
bool ReadLineFromInput(std::string& strLine)
{
    strLine.clear();
    strLine.reserve(kMaxPasswordLine);
    for (;;)
    {
        char c = 0;
        const ssize_t nRead = read(STDIN_FILENO, &c, 1);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0 || (nRead == 1 && c != '\n' && strLine.size() >= kMaxPasswordLine))
        {
            WipePassword(strLine);
            return false;
        }
        if (nRead == 0 || c == '\n')
            break;
        strLine.push_back(c);
    }
    DropLineEnd(strLine);
    return true;
}

// Echo off from construction to destruction, with the handlers that restore it on signals.
class CQuietTerminal
{
public:
    CQuietTerminal()
    {
        if (tcgetattr(STDIN_FILENO, &g_termSaved) != 0)
            return;
        g_termQuiet = g_termSaved;
        g_termQuiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK));
        // The Enter key still shows as a new line.
        g_termQuiet.c_lflag |= ECHONL;

        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = OnSignalWhileAsking;
        sigemptyset(&action.sa_mask);
        for (int nSignal : kEndingSignals)
            sigaddset(&action.sa_mask, nSignal);
        sigaddset(&action.sa_mask, SIGTSTP);
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &action, &m_actionsSaved[i]);
        sigaction(SIGTSTP, &action, &m_actionSavedStop);

        m_bActive = tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_termQuiet) == 0;
        if (!m_bActive)
            RestoreHandlers();
    }
    ~CQuietTerminal()
    {
        if (!m_bActive)
            return;
        tcsetattr(STDIN_FILENO, TCSANOW, &g_termSaved);
        RestoreHandlers();
    }
    CQuietTerminal(const CQuietTerminal&) = delete;
    CQuietTerminal& operator=(const CQuietTerminal&) = delete;

    bool IsActive() const { return m_bActive; }

private:
    void RestoreHandlers()
    {
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &m_actionsSaved[i], nullptr);
        sigaction(SIGTSTP, &m_actionSavedStop, nullptr);
    }

    bool m_bActive = false;
    struct sigaction m_actionsSaved[std::size(kEndingSignals)];
    struct sigaction m_actionSavedStop;
};

} // namespace

std::optional<std::string> ReadPasswordLine()
{
    std::string strLine;
    if (!ReadLineFromInput(strLine))
        return std::nullopt;
    return strLine;
}

std::optional<std::string> AskPassword(const char* pszPrompt)
{
    std::string strLine;
    bool bRead = true;
    {
        // Echo goes off before the prompt shows: nothing typed after it may appear.
        CQuietTerminal quiet;
        if (!quiet.IsActive())
            return std::nullopt;
        std::cerr << pszPrompt << std::flush;
        bRead = ReadLineFromInput(strLine);
    }
    if (!bRead)
        return std::nullopt;
    return strLine;
}

void WipePassword(std::string& strPassword)
{
    explicit_bzero(strPassword.data(), strPassword.size());
    strPassword.clear();
}
