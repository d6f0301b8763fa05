#include "Manage.h"

#include "termdisplay.h"

#include <windisplay.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace
{

constexpr const char kHostWindowClass[] = "CorvaneHostWindow";

// What the host window learns while the dialog runs.
struct CHostWindowState
{
    bool m_bConnect = false;
    std::string m_strStation;
};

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
        }
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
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

int ManageStations(const CStationModule&, const CCommandLine&)
{
    // The module is loaded already; the dialog's export is found the same way as the others.
    const HMODULE hModule = GetModuleHandleA("libCorvane.so");
    const auto pfnShow = reinterpret_cast<PFN_SHOWCORVANEDLG>(
        reinterpret_cast<void (*)()>(GetProcAddress(hModule, "ShowCorvaneDlg")));
    if (pfnShow == nullptr)
    {
        fputs("corvane-host: the module libCorvane.so lacks the export 'ShowCorvaneDlg'\n", stderr);
        return 1;
    }

    CHostWindowState state;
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
                pfnShow(window.Handle());
            else
                strError = "cannot make the host window";
        }
        win32::SetDisplay(nullptr);
    }
    // Only once the terminal is given back.
    if (!strError.empty())
    {
        fprintf(stderr, "corvane-host: %s\n", strError.c_str());
        return 1;
    }
    return 0;
}
