#include "Manage.h"
#include "Connect.h"
#include "HostOutput.h"
#include "HostText.h"

#include "res/CorvaneMessages.h"

#include "termdisplay.h"

#include <windisplay.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr const char kHostWindowClass[] = "CorvaneHostWindow";

// What the host window learns while the dialog runs.
struct CHostWindowState
{
    explicit CHostWindowState(const CStationModule& module) : m_module(module) {}

    const CStationModule& m_module;
    bool m_bConnect = false;
    std::string m_strStation;
    // Read while the dialog is still open, from the file it has just written: the station as
    // it was connected, whatever another writer does before the dialog has gone.
    bool m_bRead = false;
    CStationDetails m_details;
    std::string m_strError;
    // Stations the dialog, ending with nobody to ask, saved under another name: the name in the
    // dialog and the name saved.
    std::vector<std::pair<std::string, std::string>> m_arrRenamed;
};

std::string ToStd(const CString* pStr)
{
    return std::string(*pStr, static_cast<size_t>(pStr->GetLength()));
}

LRESULT CALLBACK HostWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_FTPSTATION_CONNECT)
    {
        auto* pState = reinterpret_cast<CHostWindowState*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        const auto* pName = reinterpret_cast<const CString*>(lParam);
        if (pState != nullptr && pName != nullptr)
        {
            pState->m_bConnect = true;
            pState->m_strStation.assign(*pName, static_cast<size_t>(pName->GetLength()));
            pState->m_strError.clear();
            pState->m_bRead = ReadStationDetails(pState->m_module, pState->m_strStation,
                                                 pState->m_details, pState->m_strError);
        }
        return 0;
    }
    if (uMsg == WM_FTPSTATION_RENAMED)
    {
        auto* pState = reinterpret_cast<CHostWindowState*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        const auto* pName = reinterpret_cast<const CString*>(wParam);
        const auto* pSavedAs = reinterpret_cast<const CString*>(lParam);
        if (pState != nullptr && pName != nullptr && pSavedAs != nullptr)
            pState->m_arrRenamed.emplace_back(ToStd(pName), ToStd(pSavedAs));
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// A signal that asked the host to stop ended the dialog: what the dialog saved is saved, the
// terminal is back, and the host now ends by that signal, as it would have without a dialog.
[[noreturn]] void EndBySignal(int nSignal)
{
    fflush(nullptr);
    signal(nSignal, SIG_DFL);
    raise(nSignal);
    _exit(128 + nSignal);
}

// The host's own window: never shown, there only to be told of a connection.
class CHostWindow
{
public:
    explicit CHostWindow(CHostWindowState& state)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HostWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kHostWindowClass;
        m_bRegistered = RegisterClassA(&wc) != 0;
        if (!m_bRegistered)
            return;
        m_hWnd = CreateWindowExA(0, kHostWindowClass, "corvane-host", WS_POPUP, 0, 0, 0, 0, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        if (m_hWnd != nullptr)
            SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    }
    ~CHostWindow()
    {
        if (m_hWnd != nullptr)
            DestroyWindow(m_hWnd);
        if (m_bRegistered)
            UnregisterClassA(kHostWindowClass, GetModuleHandleA(nullptr));
    }
    CHostWindow(const CHostWindow&) = delete;
    CHostWindow& operator=(const CHostWindow&) = delete;

    HWND Handle() const { return m_hWnd; }

private:
    bool m_bRegistered = false;
    HWND m_hWnd = nullptr;
};

} // namespace

int ManageStations(const CStationModule& module, const CCommandLine& cmd)
{
    CConnectOptions options;
    GetConnectOptions(cmd, options); // judged before the module was loaded

    CHostWindowState state(module);
    std::string strError;
    {
        CTerminalDisplay display;
        if (!display.IsOpen())
        {
            fprintf(stderr, "corvane-host: cannot use the terminal: %s\n",
                    display.GetError().c_str());
            return 1;
        }
        display.SetMinimumSize(kManagerCols, kManagerRows);
        win32::SetDisplay(&display);
        {
            CHostWindow window(state);
            if (window.Handle() != nullptr)
                module.m_pfnShowCorvaneDlg(window.Handle());
            else
                strError = "cannot make the host window";
        }
        win32::SetDisplay(nullptr);
    }
    // Only once the terminal is given back.
    for (const auto& [strName, strSavedAs] : state.m_arrRenamed)
        Write(stderr, "corvane-host: the station '" + EscapeText(strName) + "' was saved as '" +
                          EscapeText(strSavedAs) +
                          "': another program added its name in other letter case meanwhile\n");
    if (const int nSignal = CTerminalDisplay::EndSignal(); nSignal != 0)
        EndBySignal(nSignal);
    if (!strError.empty())
        return Fail(strError);
    if (!state.m_bConnect)
        return kExitOk;
    if (!state.m_bRead)
    {
        return Fail("cannot connect to " + EscapeText(state.m_strStation) + ": " +
                    state.m_strError);
    }
    return ConnectToStation(state.m_details, options);
}
