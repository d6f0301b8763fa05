// A real terminal for tests: a private tmux server running a shell, read with capture-pane and
// typed into with send-keys; a client attached from a pseudo-terminal of the test's own sends
// mouse reports the way a terminal does.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

// Polls until the condition holds; false after a limit that only guards against a hang.
bool WaitUntil(const std::function<bool()>& fnDone);

// Where text first shows on a captured screen: column and row from 0, or (-1, -1). Columns
// count characters (frames are drawn with multi-byte ones), each taken to be one column wide.
std::pair<int, int> Locate(const std::string& strScreen, const std::string& strText);

class CTmuxSession
{
public:
    CTmuxSession() = default;
    ~CTmuxSession();
    CTmuxSession(const CTmuxSession&) = delete;
    CTmuxSession& operator=(const CTmuxSession&) = delete;

    // The full path of tmux, or empty when it is not installed.
    static std::string FindTmux();

    // Starts a server whose socket lives under strRoot, with one cols x rows session "main"
    // running a shell with the prompt "corvane$ ", mouse on, no status line. False on failure.
    bool Start(const std::string& strRoot, int nCols, int nRows);

    int Tmux(std::vector<std::string> args, std::string* pOut = nullptr) const;
    std::string Screen() const;
    // The pane's lines, with the attributes as escape sequences when bEscapes.
    std::vector<std::string> Lines(bool bEscapes = false) const;
    std::string Format(const std::string& strFormat) const;
    void Type(const std::string& strText) const;
    void Press(const std::string& strKey) const;
    bool WaitForScreen(const std::string& strText) const;
    // The program that the pane's shell runs, or 0.
    pid_t ProgramPid() const;
    // After the program has gone: the shell takes a command, and the terminal is back in the
    // mode a shell expects, on the normal screen with a visible cursor. Records failures.
    void ExpectTerminalGivenBack(const std::string& strScratchDir) const;

    const std::string& TmuxPath() const { return m_strTmux; }
    const std::string& Socket() const { return m_strSocket; }
    int Cols() const { return m_nCols; }
    int Rows() const { return m_nRows; }

private:
    std::string m_strTmux;
    std::string m_strSocket;
    int m_nCols = 0;
    int m_nRows = 0;
    bool m_bServer = false;
};

// A tmux client attached to the session from a pseudo-terminal the test owns: what is written
// to its master is what a terminal would send it, mouse reports included.
class CAttachedClient
{
public:
    explicit CAttachedClient(const CTmuxSession& session);
    ~CAttachedClient();
    CAttachedClient(const CAttachedClient&) = delete;
    CAttachedClient& operator=(const CAttachedClient&) = delete;

    bool Started() const { return m_pid > 0; }
    // A left click at a cell (from 0) as an xterm reports it in SGR form.
    void Click(int x, int y);
    // One notch of the wheel at a cell, towards the user (down) or away from them.
    void Wheel(int x, int y, bool bDown);

private:
    void Write(const std::string& bytes);
    // The client draws the session on its terminal: someone has to read it.
    void Drain();

    pid_t m_pid = -1;
    int m_fdMaster = -1;
    std::atomic<bool> m_bStop = false;
    std::thread m_reader;
};
