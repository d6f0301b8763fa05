// What the manager dialog's tests share: a private home with a station file, a scripted
// display of the size the host asks for, a message-box hook that answers from a list, and
// ways to reach the dialog's controls and tree items as a user sees them.
#pragma once

#include "CorvaneDlg.h"
#include "FTPInfo.h"

#include "support/ScreenSearch.h"
#include "support/StationStore.h"

#include <winscript.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct ShownBox
{
    std::string strText;
    UINT nType;
};

// Message boxes are recorded and answered from m_answers; one more than scripted fails.
class CBoxHook
{
public:
    CBoxHook()
    {
        s_pThis = this;
        m_pfnOld = SetMessageBoxHook(&Answer);
    }
    ~CBoxHook()
    {
        SetMessageBoxHook(m_pfnOld);
        s_pThis = nullptr;
    }
    CBoxHook(const CBoxHook&) = delete;
    CBoxHook& operator=(const CBoxHook&) = delete;

    std::vector<ShownBox> m_shown;
    std::deque<int> m_answers;

private:
    static int CALLBACK Answer(HWND, LPCSTR lpText, LPCSTR, UINT uType)
    {
        s_pThis->m_shown.push_back({lpText ? lpText : "", uType});
        if (s_pThis->m_answers.empty())
        {
            ADD_FAILURE() << "an unexpected message box: " << (lpText ? lpText : "");
            return (uType & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
        }
        const int nAnswer = s_pThis->m_answers.front();
        s_pThis->m_answers.pop_front();
        return nAnswer;
    }

    static inline CBoxHook* s_pThis = nullptr;
    MSGBOXHOOKPROC m_pfnOld;
};

class ManagerTest : public ::testing::Test
{
protected:
    ManagerTest() : m_scope(&m_display)
    {
        m_display.OnDry([] { ADD_FAILURE() << "the dialog wanted input the script lacks"; });
    }

    // Writes the station file: the stations in this order, and the current name.
    static void WriteStations(const std::vector<StationFields>& stations,
                              const std::string& strCurrent)
    {
        CFTPTreeCtrl store;
        for (const StationFields& f : stations)
            PutStation(store, f);
        store.m_strCurFTPName = strCurrent.c_str();
        ASSERT_TRUE(store.SerializeStations(FALSE));
    }

    // Runs the dialog. fnScript runs once the dialog is up and queues what the user does
    // and the checks between, with the dialog's windows there to aim at; the dialog is left
    // with Escape after it, unapplied edits answered No.
    INT_PTR Run(const std::function<void()>& fnScript)
    {
        m_display.Then([&](const win32::Screen&) { fnScript(); });
        QueueEscapeLast();
        const INT_PTR nResult = m_dlg.DoModal();
        EXPECT_EQ(m_display.Pending(), 0u) << "the dialog ended before the script did";
        return nResult;
    }

    // Escape, once every step queued before it, and every step those queue, has been taken.
    void QueueEscapeLast()
    {
        m_display.Then(
            [this](const win32::Screen&)
            {
                if (m_display.Pending() > 0)
                    QueueEscapeLast();
                else
                {
                    if (IsWindow(m_dlg.m_hWnd) && Enabled(IDC_APPLY))
                        m_boxes.m_answers.push_front(IDNO);
                    m_display.Escape();
                }
            });
    }

    // Queues a check on the dialog as it then stands.
    void Check(std::function<void()> fn)
    {
        m_display.Then([fn = std::move(fn)](const win32::Screen&) { fn(); });
    }

    HWND Ctl(int nID) const { return ::GetDlgItem(m_dlg.m_hWnd, nID); }
    bool Enabled(int nID) const { return IsWindowEnabled(Ctl(nID)) != FALSE; }
    std::string Text(int nID) const
    {
        CString str;
        m_dlg.GetDlgItemText(nID, str);
        return ToStd(str);
    }
    bool Checked(int nID) const { return IsDlgButtonChecked(m_dlg.m_hWnd, nID) == BST_CHECKED; }

    CFTPTreeCtrl& Tree() { return m_dlg.m_treeFTP; }
    HTREEITEM Root() { return Tree().GetRootItem(); }
    // The root's child of that text, or null.
    HTREEITEM Item(const std::string& strText)
    {
        for (HTREEITEM h = Tree().GetChildItem(Root()); h != nullptr;
             h = Tree().GetNextSiblingItem(h))
            if (ToStd(Tree().GetItemText(h)) == strText)
                return h;
        return nullptr;
    }
    std::vector<std::string> ItemTexts()
    {
        std::vector<std::string> texts;
        for (HTREEITEM h = Tree().GetChildItem(Root()); h != nullptr;
             h = Tree().GetNextSiblingItem(h))
            texts.push_back(ToStd(Tree().GetItemText(h)));
        return texts;
    }
    std::string SelectedText()
    {
        const HTREEITEM h = Tree().GetSelectedItem();
        return h == nullptr ? "<none>" : ToStd(Tree().GetItemText(h));
    }
    bool Bold(HTREEITEM h) { return (Tree().GetItemState(h, TVIS_BOLD) & TVIS_BOLD) != 0; }

    // The screen cell of a tree item's row where a hit test gives nFlag, scanning the row
    // from the left; {-1, -1} when there is none.
    POINT TreeCell(HTREEITEM hItem, UINT nFlag)
    {
        CRect rcRow;
        if (!Tree().GetItemRect(hItem, rcRow, FALSE))
            return POINT{-1, -1};
        CRect rcClient;
        Tree().GetClientRect(rcClient);
        for (int x = rcClient.left; x < rcClient.right; ++x)
        {
            UINT nFlags = 0;
            Tree().HitTest(CPoint(x, rcRow.top), &nFlags);
            if (nFlags & nFlag)
            {
                CPoint pt(x, rcRow.top);
                Tree().ClientToScreen(&pt);
                return pt;
            }
        }
        return POINT{-1, -1};
    }
    // Queues a click on the label of the root's child of that text.
    void ClickLabel(const std::string& strText)
    {
        const HTREEITEM h = strText == "FTP Address" ? Root() : Item(strText);
        ASSERT_NE(h, nullptr) << strText;
        const POINT pt = TreeCell(h, TVHT_ONITEMLABEL);
        ASSERT_GE(pt.x, 0);
        m_display.Click(pt.x, pt.y);
    }
    // Queues a click on the centre of a control, of this test's dialog or of another one.
    void ClickControl(int nID) { ClickControl(m_dlg.m_hWnd, nID); }
    void ClickControl(HWND hDlg, int nID)
    {
        RECT rc = {};
        GetWindowRect(::GetDlgItem(hDlg, nID), &rc);
        m_display.Click((rc.left + rc.right) / 2, (rc.top + rc.bottom - 1) / 2);
    }

    CTempHome m_home;
    win32::CScriptedDisplay m_display{80, 28};
    win32::CDisplayScope m_scope;
    CBoxHook m_boxes;
    CCorvaneDlg m_dlg;
};
