// Opens the terminal display on its terminal and reports, one line each, every input event it
// reads to the file descriptor given as the first argument. Ctrl+Q closes the display.
//
//   termevents <fd> [chain | nohup | linger]
//     chain: the program has a SIGTERM handler of its own (it reports and exits with 3)
//     nohup: the program ignores SIGHUP
//     linger: after the last event the program keeps the display open until SIGUSR1, as one
//             busy on its way out would
//
// Lines: "ready <cols>x<rows>", "Key 0x09 +shift", "Char U+00E9 +alt", "MouseDown 4,2 b0",
// "Resize 100x30", "end" (the display had no more events; "end SIGTERM" when a signal ended
// them), "closed" (the display is gone).

#include "termdisplay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

int g_nReportFd = -1;

void Report(const std::string& str)
{
    std::string line = str + "\n";
    const char* p = line.data();
    size_t cb = line.size();
    while (cb > 0)
    {
        ssize_t n = write(g_nReportFd, p, cb);
        if (n <= 0)
            return;
        p += n;
        cb -= size_t(n);
    }
}

void OnTerm(int)
{
    static const char szLine[] = "app-handler\n";
    ssize_t n = write(g_nReportFd, szLine, sizeof(szLine) - 1);
    (void)n;
    _exit(3);
}

std::string Describe(const win32::InputEvent& ev)
{
    char sz[64];
    std::string str;
    switch (ev.kind)
    {
    case win32::InputKind::Key:
        snprintf(sz, sizeof(sz), "Key 0x%02X", ev.vk);
        break;
    case win32::InputKind::Char:
        snprintf(sz, sizeof(sz), "Char U+%04X", unsigned(ev.ch));
        break;
    case win32::InputKind::MouseDown:
    case win32::InputKind::MouseUp:
    case win32::InputKind::MouseMove:
    {
        const char* pszKind = ev.kind == win32::InputKind::MouseDown ? "MouseDown"
                              : ev.kind == win32::InputKind::MouseUp ? "MouseUp"
                                                                     : "MouseMove";
        snprintf(sz, sizeof(sz), "%s %d,%d b%d", pszKind, ev.x, ev.y, ev.button);
        break;
    }
    case win32::InputKind::MouseWheel:
        snprintf(sz, sizeof(sz), "MouseWheel %d,%d %+d", ev.x, ev.y, ev.wheel);
        break;
    case win32::InputKind::Resize:
        snprintf(sz, sizeof(sz), "Resize %dx%d", ev.x, ev.y);
        break;
    }
    str = sz;
    if (ev.shift)
        str += " +shift";
    if (ev.ctrl)
        str += " +ctrl";
    if (ev.alt)
        str += " +alt";
    return str;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: termevents <fd> [chain | nohup | linger]\n");
        return 2;
    }
    g_nReportFd = atoi(argv[1]);
    std::string strMode = argc > 2 ? argv[2] : "";
    if (strMode == "chain")
        signal(SIGTERM, OnTerm);
    else if (strMode == "nohup")
        signal(SIGHUP, SIG_IGN);
    sigset_t setLinger;
    sigemptyset(&setLinger);
    sigaddset(&setLinger, SIGUSR1);
    if (strMode == "linger")
        sigprocmask(SIG_BLOCK, &setLinger, nullptr);

    {
        CTerminalDisplay display;
        if (!display.IsOpen())
        {
            Report("error " + display.GetError());
            return 2;
        }
        SIZE size = display.GetSize();
        Report("ready " + std::to_string(size.cx) + "x" + std::to_string(size.cy));
        win32::InputEvent ev;
        bool bMore = true;
        while ((bMore = display.NextEvent(ev)))
        {
            if (ev.kind == win32::InputKind::Key && ev.vk == 'Q' && ev.ctrl)
                break;
            Report(Describe(ev));
        }
        if (!bMore)
        {
            const int nSignal = CTerminalDisplay::EndSignal();
            Report(nSignal == 0 ? "end" : std::string("end SIG") + sigabbrev_np(nSignal));
            // A second call says the same: the input stays ended.
            if (display.NextEvent(ev))
                Report("event after the end");
        }
        if (strMode == "linger")
        {
            int nSignal = 0;
            sigwait(&setLinger, &nSignal);
        }
    }
    Report("closed");
    return 0;
}
