// A control inside a group box keeps off the box's frame: moved in by whole cells where it
// fits, cut where it does not; controls outside a box are placed by the plain mapping.
#include "ScriptedInput.h"

#include <vector>

namespace
{

constexpr WORD IDC_BOX = 100;
constexpr WORD IDC_ITEM = 101;

// The box covers dialog units 8..88 by 8..72, that is cells 2..22 by 1..9.
struct PlaceCase
{
    const char* pszName;
    short x, y, cx, cy;
    RECT rcExpected; // client cells of the dialog
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class GroupBoxPlacement : public ::testing::TestWithParam<PlaceCase>
{
};

INT_PTR CALLBACK EndAtOnce(HWND hDlg, UINT uMsg, WPARAM, LPARAM)
{
    return uMsg == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_P(GroupBoxPlacement, KeepsOffTheFrame)
{
    const PlaceCase& c = GetParam();
    const DLGITEMTEMPLATEA items[] = {
        {"BUTTON", "Box", WS_VISIBLE | BS_GROUPBOX, 0, 8, 8, 80, 64, IDC_BOX},
        {"STATIC", "Label", WS_VISIBLE | SS_LEFT, 0, c.x, c.y, c.cx, c.cy, IDC_ITEM},
    };
    const DLGTEMPLATEA tpl = {WS_POPUP | WS_CAPTION, 0, 0, 0, 120, 96, "Boxed", 2, items};
    const HWND hDlg = CreateDialogIndirectParamA(nullptr, &tpl, nullptr, EndAtOnce, 0);
    ASSERT_NE(hDlg, nullptr);
    RECT rc = {};
    GetWindowRect(GetDlgItem(hDlg, IDC_ITEM), &rc);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, c.rcExpected.left);
    EXPECT_EQ(rc.top, c.rcExpected.top);
    EXPECT_EQ(rc.right, c.rcExpected.right);
    EXPECT_EQ(rc.bottom, c.rcExpected.bottom);
    // The box itself stays where the plain mapping puts it.
    GetWindowRect(GetDlgItem(hDlg, IDC_BOX), &rc);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 2);
    EXPECT_EQ(rc.right, 22);
    DestroyWindow(hDlg);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupBoxPlacement,
                         ::testing::Values(
                             // 9 units map to column 2, the frame's own.
                             PlaceCase{"OnTheLeftFrame", 9, 24, 40, 8, {3, 3, 13, 4}},
                             PlaceCase{"AlreadyInside", 16, 24, 40, 8, {4, 3, 14, 4}},
                             PlaceCase{"OnTheRightFrame", 48, 24, 40, 8, {11, 3, 21, 4}},
                             PlaceCase{"WiderThanTheInside", 8, 24, 80, 8, {3, 3, 21, 4}},
                             PlaceCase{"OnTheTopFrame", 16, 8, 40, 8, {4, 2, 14, 3}},
                             PlaceCase{"OnTheBottomFrame", 16, 64, 40, 8, {4, 7, 14, 8}},
                             // Not within the box's rectangle: the plain mapping.
                             PlaceCase{"OutsideTheBox", 92, 24, 20, 8, {23, 3, 28, 4}}),
                         [](const auto& info) { return std::string(info.param.pszName); });

} // namespace
