// Dialogs, subclassed windows, resizing, control wrappers and the module
// object, on real windows.

#include <gtest/gtest.h>

#include "platform/wizard/controls.h"
#include "platform/wizard/dialog.h"
#include "platform/wizard/dialog_resize.h"
#include "platform/wizard/module.h"
#include "platform/wizard/window_impl.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using gui_test::RunScript;

// A private message that the standard controls do not answer, so a reply shows who took it: 42
// comes from CPlainDialog, 5 from CCountingEdit, and 0 means that nobody did.
constexpr UINT kAskValue = WM_APP + 1;

class CPlainDialog : public wizard::CDialogImpl {
 public:
  CPlainDialog() : CDialogImpl(211) {}
  bool ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM lParam, LRESULT& result) override {
    switch (message) {
      case WM_INITDIALOG:
        // Recorded so that a test can check that the creation parameter arrives here in place of
        // the object pointer that DialogProc receives.
        initParam = lParam;
        // FALSE: the focus was placed here, not by the dialog.
        SetFocus();
        result = FALSE;
        return true;
      case WM_CTLCOLORSTATIC:
        result = reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        return true;
      case kAskValue:
        result = 42;
        return true;
      default:
        return false;
    }
  }
  LPARAM initParam = 0;
};

// Every test drops its script at the end, so no step outlives the test.
class WizardDialog : public ::testing::Test {
 protected:
  void TearDown() override { gui_test::StopScript(); }
};

TEST_F(WizardDialog, ModalDialogAnswersByTheDialogProcedureRule) {
  CPlainDialog dialog;
  LRESULT colour = 0;
  LRESULT asked = 0;
  // Starts at a value that neither the handler nor an untouched field would give, so a 42 can only
  // have been read from the dialog.
  LONG_PTR resultField = -1;
  HWND seen = nullptr;
  // The script must be set up before DoModal, which does not return until the dialog ends. The
  // step runs while the dialog is up and reports false as long as the dialog cannot be found.
  RunScript({[&] {
    seen = gui_test::FindDialogWithControl(1202);
    if (!seen) return false;
    // WM_CTLCOLORSTATIC takes the procedure's return value; a private
    // message gets its answer through DWLP_MSGRESULT.
    colour = SendMessageW(seen, WM_CTLCOLORSTATIC, 0, 0);
    asked = SendMessageW(seen, kAskValue, 0, 0);
    // Read right after the private message, before another handled message can replace the stored
    // answer.
    resultField = GetWindowLongPtrW(seen, DWLP_MSGRESULT);
    dialog.EndDialog(7);
    return true;
  }});
  // The 7 given to EndDialog inside the script comes back as the return value, and 1234 travels to
  // WM_INITDIALOG as lParam.
  EXPECT_EQ(dialog.DoModal(nullptr, 1234), 7);
  EXPECT_TRUE(gui_test::ScriptDone());
  EXPECT_EQ(dialog.initParam, 1234);
  EXPECT_EQ(colour, reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(asked, 42);
  EXPECT_EQ(resultField, 42);
  EXPECT_FALSE(IsWindow(seen));
  // The object outlives its dialog and was unbound at WM_NCDESTROY, so it no longer holds the
  // handle.
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(WizardDialog, MissingTemplateAndSecondRunFail) {
  wizard::CDialogImpl missing(999);
  EXPECT_EQ(missing.DoModal(nullptr), -1);
  CPlainDialog dialog;
  ASSERT_NE(dialog.Create(nullptr), nullptr);
  // The first dialog still lives, so m_hWnd is set and both ways of starting another are refused,
  // each with its own failure value: null here, -1 from DoModal. The dialog's destructor then
  // closes the modeless window.
  EXPECT_EQ(dialog.Create(nullptr), nullptr);
  EXPECT_EQ(dialog.DoModal(nullptr), -1);
}

class CCountingEdit : public wizard::CWindowImpl {
 public:
  bool ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) override {
    // Counts the message but still returns false below, so the control receives the text as well.
    if (message == WM_SETTEXT) ++setTexts;
    if (message != kAskValue) return false;
    result = 5;
    return true;
  }
  // Counts destructions of the window; merely detaching the object must leave it at 0.
  void OnFinalMessage(HWND) override { ++finals; }
  int setTexts = 0;
  int finals = 0;
};

TEST(WizardDialogCaption, IsReadFromPlainAndExtendedTemplates) {
  struct SCase {
    UINT id;
    bool found;
    const wchar_t* caption;
  };
  HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const SCase& c : {SCase{201, true, L"Page A"}, SCase{211, true, L"Plain"},
                         SCase{212, true, L"Old style"}, SCase{213, false, L""}, SCase{299, false, L""}}) {
    // Starts with text in it, so the two failing cases also prove that the function empties the
    // caption.
    std::wstring caption = L"left over";
    EXPECT_EQ(wizard::LoadDialogCaption(instance, c.id, caption), c.found) << c.id;
    EXPECT_EQ(caption, c.caption) << c.id;
  }
}

TEST(WizardWindowImpl, SubclassTakesMessagesAndPassesTheRestOn) {
  CPlainDialog dialog;
  ASSERT_NE(dialog.Create(nullptr), nullptr);
  HWND edit = dialog.GetDlgItem(1202);
  CCountingEdit wrapper;
  ASSERT_TRUE(wrapper.SubclassWindow(edit));
  // The wrapper already holds a window, so a second attempt through the same object is refused.
  EXPECT_FALSE(wrapper.SubclassWindow(edit));
  EXPECT_EQ(SendMessageW(edit, kAskValue, 0, 0), 5);
  // The edit control still keeps its text: the message went on to it.
  SetWindowTextW(edit, L"kept");
  EXPECT_EQ(wrapper.setTexts, 1);
  EXPECT_EQ(wrapper.GetWindowText(), L"kept");
  EXPECT_EQ(wrapper.UnsubclassWindow(), edit);
  // With the wrapper detached the edit control answers for itself, and it returns 0 for a message
  // it does not know.
  EXPECT_EQ(SendMessageW(edit, kAskValue, 0, 0), 0);
  // The window still exists, so no final message is due yet.
  EXPECT_EQ(wrapper.finals, 0);

  // A second object on the same window: both see its messages.
  ASSERT_TRUE(wrapper.SubclassWindow(edit));
  CCountingEdit second;
  // Unlike the refused call above, this is a different object, so it can join the first on the
  // same window.
  ASSERT_TRUE(second.SubclassWindow(edit));
  SetWindowTextW(edit, L"both");
  // The wrapper had counted one text before it was detached; "both" makes 2. The second object has
  // seen only "both", hence 1.
  EXPECT_EQ(wrapper.setTexts, 2);
  EXPECT_EQ(second.setTexts, 1);
  DestroyWindow(edit);
  // Destroying the window once notifies both objects, each exactly once, and leaves the first
  // without a handle.
  EXPECT_EQ(wrapper.finals, 1);
  EXPECT_EQ(second.finals, 1);
  EXPECT_EQ(wrapper.m_hWnd, nullptr);
}

TEST(WizardWindowImpl, CreateMakesAWindowOfASystemClassAndBindsIt) {
  CPlainDialog dialog;
  ASSERT_NE(dialog.Create(nullptr), nullptr);
  CCountingEdit button;
  ASSERT_TRUE(button.Create(L"BUTTON", dialog, RECT{5, 5, 80, 25}, L"Link", WS_CHILD | WS_VISIBLE, 0, 2001));
  EXPECT_EQ(GetDlgItem(dialog, 2001), button.m_hWnd);
  // The answer 5 comes from CCountingEdit, which shows that the new button's messages pass through
  // the object.
  EXPECT_EQ(button.SendMessage(kAskValue), 5);
  EXPECT_EQ(button.GetWindowText(), L"Link");
  // Refused because the object still holds the first button.
  EXPECT_FALSE(button.Create(L"BUTTON", dialog, RECT{}, L"", WS_CHILD, 0, 2002));
  CCountingEdit other;
  EXPECT_FALSE(other.Create(L"no such class", dialog, RECT{}, L"", WS_CHILD, 0, 2003));
  // A failed creation must leave the object unbound.
  EXPECT_EQ(other.m_hWnd, nullptr);
}

TEST(WizardDialogResize, ControlsMoveAndGrowByTheChangeOfTheClientArea) {
  wizard::CDialogImpl dialog(210);
  ASSERT_NE(dialog.Create(nullptr), nullptr);
  // These rectangles are taken before any layout and serve as the base for each comparison below,
  // including those after the second and third layouts.
  const RECT edit = dialog.GetChildRect(1101);
  const RECT corner = dialog.GetChildRect(1102);
  const RECT list = dialog.GetChildRect(1103);
  const RECT still = dialog.GetChildRect(1104);
  wizard::CDialogResize resize;
  // The dialog has no control 4242; Init passes over it and still succeeds. Control 1104 exists
  // but is not listed, so it must stay where it is.
  ASSERT_TRUE(resize.Init(dialog, {{1101, wizard::kResizeSizeX},
                                   {1102, wizard::kResizeMoveX | wizard::kResizeMoveY},
                                   {1103, wizard::kResizeSizeX | wizard::kResizeSizeY},
                                   {4242, wizard::kResizeSizeX}}));
  const RECT client = dialog.GetClientRect();
  // A client rectangle starts at 0, 0, so right and bottom are its width and height. This asks for
  // a change of +40 and +30.
  resize.UpdateLayout(client.right + 40, client.bottom + 30);
  const RECT edit2 = dialog.GetChildRect(1101);
  const RECT corner2 = dialog.GetChildRect(1102);
  const RECT list2 = dialog.GetChildRect(1103);
  EXPECT_EQ(edit2.right - edit2.left, edit.right - edit.left + 40);
  // The edit has only kResizeSizeX, so the extra 30 in height must not move it.
  EXPECT_EQ(edit2.top, edit.top);
  EXPECT_EQ(corner2.left, corner.left + 40);
  EXPECT_EQ(corner2.top, corner.top + 30);
  // The corner control has only the move flags: it shifts by 40 and 30 but keeps its width.
  EXPECT_EQ(corner2.right - corner2.left, corner.right - corner.left);
  EXPECT_EQ(list2.bottom - list2.top, list.bottom - list.top + 30);
  EXPECT_EQ(list2.right - list2.left, list.right - list.left + 40);
  EXPECT_EQ(dialog.GetChildRect(1104).left, still.left);

  // Shrinking below a control's size leaves it at 0, never negative.
  resize.UpdateLayout(client.right - 1000, client.bottom);
  const RECT edit3 = dialog.GetChildRect(1101);
  EXPECT_EQ(edit3.right - edit3.left, 0);

  // WM_SIZE of the dialog itself drives the layout.
  LRESULT ignored = 0;
  // The layout is done although the result is false, which leaves the message free for the
  // dialog's own handling.
  EXPECT_FALSE(resize.ProcessWindowMessage(dialog, WM_SIZE, SIZE_RESTORED,
                                           MAKELPARAM(client.right + 10, client.bottom), ignored));
  const RECT edit4 = dialog.GetChildRect(1101);
  // The edit was squeezed to 0 just before, yet it ends 10 wider than at first, because the layout
  // works from the sizes at Init and not from the current ones.
  EXPECT_EQ(edit4.right - edit4.left, edit.right - edit.left + 10);
}

TEST(WizardControls, WrappersReadBackWhatTheySet) {
  CPlainDialog dialog;
  ASSERT_NE(dialog.Create(nullptr), nullptr);
  const DWORD child = WS_CHILD | WS_VISIBLE;
  wizard::CComboBox combo(CreateWindowExW(0, L"COMBOBOX", L"", child | CBS_DROPDOWNLIST, 0, 0, 100, 100, dialog,
                                          nullptr, nullptr, nullptr));
  EXPECT_EQ(combo.AddString(L"one"), 0);
  EXPECT_EQ(combo.AddString(L"two"), 1);
  EXPECT_TRUE(combo.SetItemData(1, 77));
  // Inserting at 0 pushes "one" to index 1 and "two" to index 2. The value 77 was set on "two" at
  // index 1 and must move along with it.
  EXPECT_EQ(combo.InsertString(0, L"zero"), 0);
  EXPECT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(combo.GetItemData(2), 77);
  EXPECT_EQ(combo.GetLBText(2), L"two");
  // Only indexes 0 to 2 exist; one past the end gives an empty text.
  EXPECT_EQ(combo.GetLBText(5), L"");
  combo.SetCurSel(1);
  EXPECT_EQ(combo.GetCurSel(), 1);

  wizard::CListBox list(CreateWindowExW(0, L"LISTBOX", L"", child, 0, 0, 100, 100, dialog, nullptr, nullptr, nullptr));
  EXPECT_EQ(list.AddString(L"Phone"), 0);
  EXPECT_EQ(list.GetText(0), L"Phone");
  EXPECT_EQ(list.GetText(1), L"");

  wizard::CTreeViewCtrl tree(
      CreateWindowExW(0, WC_TREEVIEWW, L"", child, 0, 0, 100, 100, dialog, nullptr, nullptr, nullptr));
  HTREEITEM root = tree.InsertItem(L"Root", TVI_ROOT, TVI_LAST, 10);
  HTREEITEM leaf = tree.InsertItem(L"Leaf", root, TVI_LAST, 11);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(tree.GetChildItem(root), leaf);
  EXPECT_EQ(tree.GetParentItem(leaf), root);
  EXPECT_EQ(tree.GetItemData(leaf), 11);
  EXPECT_EQ(tree.GetItemText(root), L"Root");
  EXPECT_TRUE(tree.SetItemState(leaf, INDEXTOSTATEIMAGEMASK(2), TVIS_STATEIMAGEMASK));
  // INDEXTOSTATEIMAGEMASK(2) is 2 << 12, or 0x2000, so shifting the state right by 12 bits gives 2
  // again.
  EXPECT_EQ(tree.GetItemState(leaf, TVIS_STATEIMAGEMASK) >> 12, 2u);
  EXPECT_EQ(tree.GetCount(), 2u);

  wizard::CProgressBarCtrl bar(
      CreateWindowExW(0, PROGRESS_CLASSW, L"", child, 0, 0, 100, 20, dialog, nullptr, nullptr, nullptr));
  // The limit and positions exceed 65535, so they survive only if the wrapper uses the full 32
  // bits. 70000 moved on by 5 must read back as 70005.
  bar.SetRange32(0, 100000);
  bar.SetPos(70000);
  bar.OffsetPos(5);
  EXPECT_EQ(bar.GetPos(), 70005);
  EXPECT_EQ(bar.GetRangeLimit(false), 100000);

  wizard::CButton check(CreateWindowExW(0, L"BUTTON", L"x", child | BS_AUTOCHECKBOX, 0, 0, 50, 20, dialog,
                                        nullptr, nullptr, nullptr));
  // An auto check box toggles itself when clicked, so one click from the unchecked start leaves it
  // checked.
  check.Click();
  EXPECT_TRUE(check.IsChecked());
}

TEST(WizardModule, ResourcesComeFromTheResourceInstance) {
  wizard::CModule module;
  EXPECT_FALSE(module.Init(nullptr));
  ASSERT_TRUE(module.Init(GetModuleHandleW(nullptr)));
  // A module that is already initialized refuses another Init, even with the same instance.
  EXPECT_FALSE(module.Init(GetModuleHandleW(nullptr)));
  EXPECT_EQ(module.LoadString(1), L"Wizard test string");
  EXPECT_EQ(module.LoadString(2), L"");
  // kernel32 has no string 1 of ours: the text now comes from there.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  // Returns the instance in use before the change, which here is still the one given to Init.
  EXPECT_EQ(module.SetResourceInstance(kernel), GetModuleHandleW(nullptr));
  EXPECT_EQ(module.GetResourceInstance(), kernel);
  EXPECT_NE(module.LoadString(1), L"Wizard test string");
  // Null goes back to the module's own instance, so the test string is found again.
  module.SetResourceInstance(nullptr);
  EXPECT_EQ(module.LoadString(1), L"Wizard test string");
  module.Term();
  EXPECT_FALSE(module.IsInitialized());
}

}  // namespace
