// The terminal display: taking the terminal over, drawing the Screen, and giving the terminal
// back on every way out.

#include "termdisplay.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

using win32::Cell;
using win32::Screen;

namespace
{

// Mouse reports: button presses and releases, motion while a button is held, in the SGR form
// (the only one that reports a release with its button and any column).
const char MOUSE_ON[] = "\033[?1000h\033[?1002h\033[?1006h";
const char MOUSE_OFF[] = "\033[?1006l\033[?1002l\033[?1000l";

// What a signal handler needs to give the terminal back. Filled before the handlers go in;
// the handlers only read it, with write(2) and tcsetattr, which are safe there.
struct TerminalRestore
{
    volatile sig_atomic_t bActive = 0;
    int nFd = -1;
    termios termiosSaved = {};
    char szReset[512] = {};
    size_t cbReset = 0;
};
TerminalRestore g_restore;

const int FATAL_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
constexpr size_t FATAL_SIGNAL_COUNT = sizeof(FATAL_SIGNALS) / sizeof(FATAL_SIGNALS[0]);
struct sigaction g_saOld[FATAL_SIGNAL_COUNT];
bool g_abInstalled[FATAL_SIGNAL_COUNT] = {};

// A request to leave, or a terminal that went away, ends the input instead of the process, so
// that the program can keep what it has and give the terminal back in its own time: the
// handler only notes the signal and wakes the wait for input through a pipe. Only the first
// one: a SIGTERM after it, while the program has not got out yet, ends it as before.
struct InputStop
{
    volatile sig_atomic_t nEndSignal = 0; // SIGTERM or SIGHUP that ended the input
    volatile sig_atomic_t bInterrupt = 0; // a SIGINT not yet handed out as Escape
    volatile sig_atomic_t bSuspended = 0; // the terminal lent back to the shell (Ctrl+Z)
    bool bHangUpEnds = false;             // SIGHUP has OnEndSignal
    int fdWakeRead = -1;
    int fdWakeWrite = -1;
};
InputStop g_stop;

CTerminalDisplay* g_pOpenDisplay = nullptr;

void RestoreTerminalNow()
{
    if (!g_restore.bActive)
        return;
    g_restore.bActive = 0;
    size_t cbDone = 0;
    while (cbDone < g_restore.cbReset)
    {
        ssize_t n = write(g_restore.nFd, g_restore.szReset + cbDone, g_restore.cbReset - cbDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        cbDone += size_t(n);
    }
    tcsetattr(g_restore.nFd, TCSANOW, &g_restore.termiosSaved);
}

// Gives the terminal back, then lets the signal do what it did before we came: the previous
// handler runs, or the default action ends the process as it would have.
void OnFatalSignal(int sig)
{
    int nSavedErrno = errno;
    RestoreTerminalNow();
    for (size_t i = 0; i < FATAL_SIGNAL_COUNT; ++i)
    {
        if (FATAL_SIGNALS[i] == sig && g_abInstalled[i])
        {
            sigaction(sig, &g_saOld[i], nullptr);
            g_abInstalled[i] = false;
        }
    }
    raise(sig); // delivered once this handler returns, as the signal is blocked in it
    errno = nSavedErrno;
}

void WakeInputWait()
{
    if (g_stop.fdWakeWrite < 0)
        return;
    const char ch = 0;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] ssize_t n = write(g_stop.fdWakeWrite, &ch, 1);
}

// SIGTERM and SIGHUP: the end of the input, once the terminal is ours. A hang-up often comes
// more than once (from the terminal, from the shell that lost it), and it is the same news
// each time: only a SIGTERM after the end insists.
void OnEndSignal(int sig)
{
    // While suspended the terminal is the shell's, but the display is still open: the program
    // ends in its own time once it runs again.
    const bool bOpen = g_restore.bActive || g_stop.bSuspended;
    if (bOpen && g_stop.nEndSignal != 0 && sig == SIGHUP)
        return;
    if (!bOpen || g_stop.nEndSignal != 0)
    {
        OnFatalSignal(sig);
        return;
    }
    int nSavedErrno = errno;
    g_stop.nEndSignal = sig;
    WakeInputWait();
    errno = nSavedErrno;
}

// SIGINT: the keyboard's interrupt, which raw mode turns into Ctrl+C, read as Escape; one sent
// from outside means the same. A second one before the first was read ends the program.
void OnInterruptSignal(int sig)
{
    if (!(g_restore.bActive || g_stop.bSuspended) || g_stop.bInterrupt || g_stop.nEndSignal != 0)
    {
        OnFatalSignal(sig);
        return;
    }
    int nSavedErrno = errno;
    g_stop.bInterrupt = 1;
    WakeInputWait();
    errno = nSavedErrno;
}

// A resize: curses notes it in a handler of its own and reports it at its next read. One that
// comes after a read found nothing and before the wait for input would wait for the next key,
// so this handler passes the signal on to curses' and wakes the wait as well.
struct sigaction g_saResizeOld;
bool g_bResizeInstalled = false;

void OnResizeSignal(int sig, siginfo_t* pInfo, void* pContext)
{
    int nSavedErrno = errno;
    const struct sigaction& old = g_saResizeOld;
    if ((old.sa_flags & SA_SIGINFO) != 0)
    {
        if (old.sa_sigaction != nullptr)
            old.sa_sigaction(sig, pInfo, pContext);
    }
    else if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN && old.sa_handler != nullptr)
        old.sa_handler(sig);
    WakeInputWait();
    errno = nSavedErrno;
}

// After curses has started, so that its handler is the one passed on to.
void InstallResizeHandler()
{
    struct sigaction sa = {};
    sa.sa_sigaction = OnResizeSignal;
    sigfillset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_SIGINFO;
    g_bResizeInstalled = sigaction(SIGWINCH, &sa, &g_saResizeOld) == 0;
}

void RemoveResizeHandler()
{
    if (g_bResizeInstalled)
        sigaction(SIGWINCH, &g_saResizeOld, nullptr);
    g_bResizeInstalled = false;
}

void InstallSignalHandlers()
{
    for (size_t i = 0; i < FATAL_SIGNAL_COUNT; ++i)
    {
        struct sigaction saOld = {};
        if (sigaction(FATAL_SIGNALS[i], nullptr, &saOld) != 0)
            continue;
        // A signal the program ignores stays ignored.
        if (!(saOld.sa_flags & SA_SIGINFO) && saOld.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa = {};
        sa.sa_handler = OnFatalSignal;
        // Only where the program left the signal to its default: a handler of its own says it
        // wants to be told, and it is, once the terminal is back.
        const bool bDefault = !(saOld.sa_flags & SA_SIGINFO) && saOld.sa_handler == SIG_DFL;
        if (bDefault && (FATAL_SIGNALS[i] == SIGTERM || FATAL_SIGNALS[i] == SIGHUP))
        {
            sa.sa_handler = OnEndSignal;
            if (FATAL_SIGNALS[i] == SIGHUP)
                g_stop.bHangUpEnds = true;
        }
        else if (bDefault && FATAL_SIGNALS[i] == SIGINT)
            sa.sa_handler = OnInterruptSignal;
        sigfillset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        if (sigaction(FATAL_SIGNALS[i], &sa, &g_saOld[i]) == 0)
            g_abInstalled[i] = true;
    }
}

void RemoveSignalHandlers()
{
    for (size_t i = 0; i < FATAL_SIGNAL_COUNT; ++i)
    {
        if (g_abInstalled[i])
        {
            // After a hang-up, the signal of it may still be on its way (the kernel sends it
            // to the shell's jobs once the shell has gone): it must not end the program that
            // is finishing its work. The program can still end by it afterwards (EndSignal).
            if (FATAL_SIGNALS[i] == SIGHUP && g_stop.nEndSignal == SIGHUP)
            {
                struct sigaction saIgnore = {};
                saIgnore.sa_handler = SIG_IGN;
                sigemptyset(&saIgnore.sa_mask);
                sigaction(SIGHUP, &saIgnore, nullptr);
            }
            else
                sigaction(FATAL_SIGNALS[i], &g_saOld[i], nullptr);
            g_abInstalled[i] = false;
        }
    }
    g_stop.bHangUpEnds = false;
}

bool OpenWakePipe()
{
    int afd[2];
    if (pipe2(afd, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_stop.fdWakeRead = afd[0];
    g_stop.fdWakeWrite = afd[1];
    return true;
}

void CloseWakePipe()
{
    if (g_stop.fdWakeRead >= 0)
        close(g_stop.fdWakeRead);
    if (g_stop.fdWakeWrite >= 0)
        close(g_stop.fdWakeWrite);
    g_stop.fdWakeRead = g_stop.fdWakeWrite = -1;
}

// A program that calls exit() with the display still open gets its terminal back too.
void RestoreAtExit()
{
    RestoreTerminalNow();
}

// A capability's string without its padding ("$<5>"), which only tputs understands.
std::string Capability(const char* pszName)
{
    const char* psz = tigetstr(pszName);
    if (psz == nullptr || psz == reinterpret_cast<const char*>(-1))
        return {};
    std::string str;
    for (const char* p = psz; *p != '\0'; ++p)
    {
        if (p[0] == '$' && p[1] == '<')
        {
            const char* pEnd = strchr(p, '>');
            if (pEnd != nullptr)
            {
                p = pEnd;
                continue;
            }
        }
        str += *p;
    }
    return str;
}

void WriteAll(int fd, const char* psz)
{
    size_t cb = strlen(psz);
    while (cb > 0)
    {
        ssize_t n = write(fd, psz, cb);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        psz += n;
        cb -= size_t(n);
    }
}

// Why the terminal TERM names cannot show the windows, or empty when it can: we have no
// description of it, or it cannot move the cursor (a "dumb" terminal would get the screen as
// one long line). Asked before newterm, which does not clean up after itself when it has none.
std::string TerminalProblem(int fd, const char* pszTerm)
{
    int nErr = 0;
    if (setupterm(nullptr, fd, &nErr) != OK)
        return std::string("TERM=") + pszTerm + " is a terminal type this system does not know";
    const char* pszCup = tigetstr("cup");
    const bool bAddressable = pszCup != nullptr && pszCup != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    if (!bAddressable)
        return std::string("TERM=") + pszTerm + " names a terminal that cannot move the cursor";
    return {};
}

attr_t CursesAttrs(uint8_t attrs)
{
    attr_t a = A_NORMAL;
    if (attrs & win32::CELL_BOLD)
        a |= A_BOLD;
    if (attrs & win32::CELL_REVERSE)
        a |= A_REVERSE;
    if (attrs & win32::CELL_UNDERLINE)
        a |= A_UNDERLINE;
    if (attrs & win32::CELL_DIM)
        a |= A_DIM;
    return a;
}

void PutCell(int y, int x, wchar_t wch, attr_t attrs)
{
    wchar_t awch[2] = {wch, L'\0'};
    cchar_t cc;
    setcchar(&cc, awch, attrs, 0, nullptr);
    mvadd_wch(y, x, &cc); // the bottom-right cell reports an error for the scroll it avoids
}

} // namespace

CTerminalDisplay::CTerminalDisplay()
{
    if (g_pOpenDisplay != nullptr)
    {
        m_strError = "a terminal display is open already";
        return;
    }

    // Only the character type follows the user's locale: it decides how the terminal's bytes
    // become characters. With no locale set at all the terminal is taken to speak UTF-8, as
    // the system's own code page does.
    const char* pszOld = setlocale(LC_CTYPE, nullptr);
    m_strOldCtype = pszOld ? pszOld : "C";
    setlocale(LC_CTYPE, "");
    const char* pszCodeset = nl_langinfo(CODESET);
    if (pszCodeset == nullptr || strcmp(pszCodeset, "ANSI_X3.4-1968") == 0)
        setlocale(LC_CTYPE, "C.UTF-8");

    m_pIn = fopen("/dev/tty", "re");
    m_pOut = m_pIn ? fopen("/dev/tty", "we") : nullptr;
    if (m_pIn != nullptr && m_pOut != nullptr)
        m_bOwnFiles = true;
    else
    {
        if (m_pIn != nullptr)
            fclose(m_pIn);
        m_pIn = stdin;
        m_pOut = stdout;
        if (!isatty(fileno(stdin)) || !isatty(fileno(stdout)))
        {
            m_strError = "no terminal";
            m_pIn = m_pOut = nullptr;
            setlocale(LC_CTYPE, m_strOldCtype.c_str());
            return;
        }
    }
    m_nInFd = fileno(m_pIn);

    // Our handlers go in before curses starts: it puts in its own for the signals it finds at
    // their default, and those end the process with exit() rather than by the signal. Until
    // the terminal is taken over ours only pass the signal on.
    g_stop.nEndSignal = 0;
    g_stop.bInterrupt = 0;
    g_stop.bSuspended = 0;
    g_stop.bHangUpEnds = false;
    // A program started with SIGTSTP ignored runs where nobody would continue it.
    struct sigaction saStop = {};
    m_bCanSuspend = sigaction(SIGTSTP, nullptr, &saStop) == 0 &&
                    ((saStop.sa_flags & SA_SIGINFO) || saStop.sa_handler != SIG_IGN);
    const bool bWakePipe = OpenWakePipe();
    if (bWakePipe)
        InstallSignalHandlers();

    termios termiosShell = {};
    const char* pszTerm = getenv("TERM");
    if (!bWakePipe)
        m_strError = std::string("cannot wait for input: ") + strerror(errno);
    else if (tcgetattr(m_nInFd, &termiosShell) != 0)
        m_strError = "the terminal's settings cannot be read";
    else if (pszTerm == nullptr || *pszTerm == '\0')
        m_strError = "TERM is not set";
    else if (std::string strProblem = TerminalProblem(m_nInFd, pszTerm); !strProblem.empty())
        m_strError = strProblem;
    else if ((m_pScreen = newterm(nullptr, m_pOut, m_pIn)) == nullptr)
        m_strError = std::string("the terminal cannot be set up: ") + pszTerm;
    if (m_pScreen == nullptr)
    {
        RemoveSignalHandlers();
        CloseWakePipe();
        if (m_bOwnFiles)
        {
            fclose(m_pIn);
            fclose(m_pOut);
        }
        m_pIn = m_pOut = nullptr;
        m_bOwnFiles = false;
        setlocale(LC_CTYPE, m_strOldCtype.c_str());
        return;
    }

    set_term(m_pScreen);
    InstallResizeHandler();
    // From here on every way out gives the terminal back.
    std::string strReset = std::string(MOUSE_OFF) + Capability("sgr0") + Capability("cnorm") +
                           Capability("rmkx") + Capability("rmcup");
    g_restore.nFd = fileno(m_pOut);
    g_restore.termiosSaved = termiosShell;
    g_restore.cbReset = std::min(strReset.size(), sizeof(g_restore.szReset));
    memcpy(g_restore.szReset, strReset.data(), g_restore.cbReset);
    g_restore.bActive = 1;
    static bool s_bAtExit = false;
    if (!s_bAtExit)
        s_bAtExit = std::atexit(RestoreAtExit) == 0;

    raw(); // Ctrl+C, Ctrl+Z and Ctrl+S are keys here (Ctrl+Z suspends by hand, see Suspend)
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    set_escdelay(ESCAPE_DELAY_MS);
    // Enter must arrive as CR whatever the line discipline did with it before, so that LF
    // stays free for Ctrl+Enter.
    termios termiosProg = {};
    if (tcgetattr(m_nInFd, &termiosProg) == 0)
    {
        termiosProg.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR));
        tcsetattr(m_nInFd, TCSANOW, &termiosProg);
        def_prog_mode();
    }
    // We read the mouse ourselves (see termkeys.cpp); curses must not take its reports as a
    // key of its own.
    const char* pszMouse = tigetstr("kmous");
    if (pszMouse != nullptr && pszMouse != reinterpret_cast<const char*>(-1) && *pszMouse)
        define_key(pszMouse, 0);

    WriteAll(fileno(m_pOut), MOUSE_ON);
    g_pOpenDisplay = this;
}

CTerminalDisplay::~CTerminalDisplay()
{
    if (m_pScreen == nullptr)
        return;
    RemoveResizeHandler();
    RemoveSignalHandlers();
    fflush(m_pOut);
    WriteAll(fileno(m_pOut), MOUSE_OFF);
    endwin();
    // endwin shows the cursor only if it hid it, and leaves the keypad mode as it is on some
    // descriptions: whoever drew before us may have done either.
    std::string strAfter = Capability("cnorm") + Capability("rmkx");
    WriteAll(fileno(m_pOut), strAfter.c_str());
    delscreen(m_pScreen);
    m_pScreen = nullptr;
    tcsetattr(g_restore.nFd, TCSANOW, &g_restore.termiosSaved);
    g_restore.bActive = 0;
    if (m_bOwnFiles)
    {
        fclose(m_pIn);
        fclose(m_pOut);
    }
    m_pIn = m_pOut = nullptr;
    // After the handlers are out, so that none writes to a closed pipe.
    CloseWakePipe();
    setlocale(LC_CTYPE, m_strOldCtype.c_str());
    g_pOpenDisplay = nullptr;
}

bool CTerminalDisplay::Suspend()
{
    if (!m_bCanSuspend)
        return false;
    // The terminal goes back as the destructor gives it back, but curses keeps its picture.
    fflush(m_pOut);
    g_stop.bSuspended = 1;
    g_restore.bActive = 0;
    WriteAll(fileno(m_pOut), MOUSE_OFF);
    endwin();
    std::string strAfter = Capability("cnorm") + Capability("rmkx");
    WriteAll(fileno(m_pOut), strAfter.c_str());
    tcsetattr(g_restore.nFd, TCSANOW, &g_restore.termiosSaved);

    // Stopped as the terminal's Ctrl+Z stops a job: the whole process group, by the default
    // action (curses may have put a handler of its own in). An orphaned group is not stopped
    // by the kernel, and then this returns at once.
    struct sigaction saDefault = {};
    saDefault.sa_handler = SIG_DFL;
    sigemptyset(&saDefault.sa_mask);
    struct sigaction saOld = {};
    sigaction(SIGTSTP, &saDefault, &saOld);
    sigset_t setStop;
    sigset_t setOld;
    sigemptyset(&setStop);
    sigaddset(&setStop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &setStop, &setOld);
    kill(0, SIGTSTP);
    sigprocmask(SIG_SETMASK, &setOld, nullptr);
    sigaction(SIGTSTP, &saOld, nullptr);

    // Continued: the shell may have changed the terminal's settings meanwhile; they are what
    // it gets back at the end. A terminal that hung up meanwhile keeps the ones from before.
    termios termiosShell = {};
    if (tcgetattr(g_restore.nFd, &termiosShell) == 0)
        g_restore.termiosSaved = termiosShell;
    g_restore.bActive = 1;
    g_stop.bSuspended = 0;
    reset_prog_mode();
    WriteAll(fileno(m_pOut), MOUSE_ON);
    // The window system draws everything again, as after a resize: the shell wrote over it.
    m_bRepaint = true;
    m_nCursor = -1;
    return true;
}

int CTerminalDisplay::EndSignal()
{
    return g_stop.nEndSignal;
}

bool CTerminalDisplay::TakeSignalEvent(win32::InputEvent& ev, bool& bEnded)
{
    bEnded = false;
    if (g_stop.nEndSignal != 0)
    {
        bEnded = true;
        return true;
    }
    if (!g_stop.bInterrupt)
        return false;
    g_stop.bInterrupt = 0;
    ev = win32::InputEvent{};
    ev.kind = win32::InputKind::Key;
    ev.vk = VK_ESCAPE;
    return true;
}

void CTerminalDisplay::NoteTerminalGone()
{
    // The input can end before the hang-up's signal arrives; it is the same hang-up, unless
    // the program ignores the signal, and then it is only the end of the input.
    if (!g_stop.bHangUpEnds)
        return;
    sigset_t setBlock;
    sigset_t setOld;
    sigemptyset(&setBlock);
    sigaddset(&setBlock, SIGHUP);
    sigaddset(&setBlock, SIGTERM);
    sigprocmask(SIG_BLOCK, &setBlock, &setOld);
    if (g_stop.nEndSignal == 0)
        g_stop.nEndSignal = SIGHUP;
    sigprocmask(SIG_SETMASK, &setOld, nullptr);
}

bool CTerminalDisplay::SignalPending()
{
    return g_stop.nEndSignal != 0 || g_stop.bInterrupt;
}

int CTerminalDisplay::WakeFd()
{
    return g_stop.fdWakeRead;
}

void CTerminalDisplay::SetMinimumSize(int cols, int rows)
{
    m_sizeMin = {std::max(cols, 0), std::max(rows, 0)};
}

SIZE CTerminalDisplay::GetSize() const
{
    if (!IsOpen())
        return {0, 0};
    return {COLS, LINES};
}

bool CTerminalDisplay::IsTooSmall(int cols, int rows) const
{
    return cols < m_sizeNeeded.cx || rows < m_sizeNeeded.cy;
}

void CTerminalDisplay::Present(const Screen& screen)
{
    if (!IsOpen())
        return;
    m_sizeNeeded = {std::max<LONG>(screen.Cols(), m_sizeMin.cx),
                    std::max<LONG>(screen.Rows(), m_sizeMin.cy)};
    bool bTooSmall = IsTooSmall(COLS, LINES);
    if (bTooSmall != m_bTooSmall)
        m_bRepaint = true;
    m_bTooSmall = bTooSmall;
    if (bTooSmall)
    {
        DrawTooSmall();
        return;
    }
    DrawScreen(screen);
}

void CTerminalDisplay::DrawTooSmall()
{
    if (m_bRepaint)
    {
        clearok(curscr, TRUE);
        m_bRepaint = false;
    }
    werase(stdscr);
    char szMessage[96];
    snprintf(szMessage, sizeof(szMessage), "Terminal too small: need %ldx%ld, have %dx%d",
             long(m_sizeNeeded.cx), long(m_sizeNeeded.cy), COLS, LINES);
    int cch = int(strlen(szMessage));
    int x = std::max(0, (COLS - cch) / 2);
    mvaddnstr(LINES / 2, x, szMessage, std::min(cch, COLS - x));
    if (m_nCursor != 0)
        m_nCursor = curs_set(0) == ERR ? -1 : 0;
    wrefresh(stdscr);
}

void CTerminalDisplay::DrawScreen(const Screen& screen)
{
    if (m_bRepaint)
    {
        clearok(curscr, TRUE);
        m_bRepaint = false;
    }
    werase(stdscr);
    int cols = std::min(screen.Cols(), COLS);
    int rows = std::min(screen.Rows(), LINES);
    for (int y = 0; y < rows; ++y)
    {
        for (int x = 0; x < cols; ++x)
        {
            const Cell& cell = screen.At(x, y);
            if (cell.wideTail)
                continue;
            wchar_t wch = wchar_t(cell.ch);
            int nWidth = cell.ch < 0x20 ? -1 : wcwidth(wch);
            if (nWidth < 1)
                wch = nWidth == 0 ? L' ' : L'?';
            else if (nWidth == 2 && x + 1 >= cols)
                wch = L' '; // half a character does not go on the screen
            PutCell(y, x, wch, CursesAttrs(cell.attrs));
        }
    }
    bool bCaret = screen.m_bCaretVisible && screen.m_ptCaret.x >= 0 && screen.m_ptCaret.x < cols &&
                  screen.m_ptCaret.y >= 0 && screen.m_ptCaret.y < rows;
    int nCursor = bCaret ? 1 : 0;
    if (m_nCursor != nCursor)
        m_nCursor = curs_set(nCursor) == ERR ? -1 : nCursor;
    if (bCaret)
        wmove(stdscr, int(screen.m_ptCaret.y), int(screen.m_ptCaret.x));
    wrefresh(stdscr);
}
