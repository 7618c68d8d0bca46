// A three-page wizard on the real property sheet: notification answers,
// skipping, buttons, titles, premature pages and the sheet's own messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wizard/property_sheet.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using gui_test::RunScript;

// Private to the sheet: its answer of 99 shows that messages sent to the sheet window reach
// CTestSheet.
constexpr UINT kAskSheet = WM_APP + 7;

// Logs each notification in the order it arrives and replies with the values in its public fields.
// A test can change those fields while the wizard runs, and so steer the next answer.
class CTestPage : public wizard::CPropertyPage {
 public:
  explicit CTestPage(UINT id) : CPropertyPage(id) {}

  LRESULT OnSetActive() override {
    events.push_back(L"active");
    SetWizardButtons(buttons);
    return setActiveAnswer;
  }
  LRESULT OnWizardNext() override {
    events.push_back(L"next");
    return nextAnswer;
  }
  LRESULT OnWizardBack() override {
    events.push_back(L"back");
    return 0;
  }
  bool OnQueryCancel() override {
    events.push_back(L"cancel?");
    return allowCancel;
  }
  void OnReset() override { events.push_back(L"reset"); }
  bool ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT&) override {
    // Counts how often the dialog is made, and returns false so that the default handling still
    // takes place.
    if (message == WM_INITDIALOG) ++inits;
    return false;
  }

  std::vector<std::wstring> events;
  DWORD buttons = PSWIZB_BACK | PSWIZB_NEXT;
  LRESULT setActiveAnswer = 0;
  LRESULT nextAnswer = 0;
  bool allowCancel = true;
  int inits = 0;
};

class CTestSheet : public wizard::CPropertySheet {
 public:
  bool ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) override {
    if (message != kAskSheet) return false;
    result = 99;
    return true;
  }
  // Records whether the sheet already had its window at the time of this call.
  void OnSheetInitialized() override { initializedWithWindow = IsWindow(); }
  bool initializedWithWindow = false;
};

struct SWizard {
  CTestPage a{201};
  CTestPage b{202};
  CTestPage c{203};
  CTestSheet sheet;
  // The pages are declared before the sheet, so they are destroyed after it and outlive the sheet
  // that refers to them. They are added in the order A, B, C.
  SWizard() {
    sheet.AddPage(a);
    sheet.AddPage(b);
    sheet.AddPage(c);
  }
  HWND Current() const { return sheet.IsWindow() ? sheet.GetCurrentPage() : nullptr; }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(sheet, id)) != FALSE; }
};

// Every test drops its script at the end, so no step outlives the test.
class WizardSheet : public ::testing::Test {
 protected:
  void TearDown() override { gui_test::StopScript(); }
};

// The route is A, then C by the answer 203, Back to B, which passes on to A, then C by id, where
// the first cancel is refused and the second closes the sheet.
TEST_F(WizardSheet, AnswersSteerTheWizardAndSkipPages) {
  SWizard w;
  w.a.buttons = PSWIZB_NEXT;
  w.a.SetTitle(L"Welcome title");
  w.a.nextAnswer = 203;           // Next on A goes straight to C
  w.b.setActiveAnswer = -1;       // B skips itself when reached
  w.c.allowCancel = false;
  std::wstring caption;
  bool backOnA = true;
  bool nextOnA = false;
  LRESULT sheetAnswer = 0;
  RunScript({
      [&] {
        // Before anything is shown both handles are null and would compare equal, so the page's
        // own handle is tested too.
        if (w.Current() != w.a.m_hWnd || !w.a.m_hWnd) return false;
        // Pages are made when first shown.
        EXPECT_FALSE(w.c.IsWindow());
        caption = w.sheet.GetWindowText();
        sheetAnswer = w.sheet.SendMessage(kAskSheet);
        return true;
      },
      [&] {
        // The posted PSM_SETWIZBUTTONS has been handled by now.
        backOnA = w.Enabled(wizard::kSheetBackButton);
        nextOnA = w.Enabled(wizard::kSheetNextButton);
        w.sheet.PressButton(PSBTN_NEXT);
        return true;
      },
      [&] {
        if (w.Current() != w.c.m_hWnd) return false;
        w.sheet.PressButton(PSBTN_BACK);  // lands on B, which skips back to A
        return true;
      },
      [&] {
        if (w.Current() != w.a.m_hWnd) return false;
        // Jumps by page id instead of pressing Next, so A logs no second "next".
        w.sheet.SetActivePageByID(203);
        return true;
      },
      [&] {
        if (w.Current() != w.c.m_hWnd) return false;
        w.sheet.PressButton(PSBTN_CANCEL);  // refused by C
        return true;
      },
      [&] {
        // Waits until C has logged the refused request. Allowing the cancel any earlier could let
        // the first press close the sheet.
        if (w.c.events.empty() || w.c.events.back() != L"cancel?") return false;
        EXPECT_TRUE(w.sheet.IsWindow());
        w.c.allowCancel = true;
        w.sheet.PressButton(PSBTN_CANCEL);
        return true;
      },
  });
  w.sheet.DoModal(nullptr);
  EXPECT_TRUE(gui_test::ScriptDone());
  EXPECT_TRUE(w.sheet.initializedWithWindow);
  EXPECT_EQ(caption, L"Welcome title");
  EXPECT_EQ(sheetAnswer, 99);
  EXPECT_FALSE(backOnA);
  EXPECT_TRUE(nextOnA);
  // Cancel resets every page that was made.
  EXPECT_EQ(w.a.events, (std::vector<std::wstring>{L"active", L"next", L"active", L"reset"}));
  // B was activated once, on the way back. Both moves forward went straight to C, and since B
  // declined to stay it was never asked about Next or Back.
  EXPECT_EQ(w.b.events, (std::vector<std::wstring>{L"active", L"reset"}));
  EXPECT_EQ(w.c.events, (std::vector<std::wstring>{L"active", L"back", L"active", L"cancel?", L"cancel?", L"reset"}));
  // A was shown twice but its dialog was made once: a page left behind is kept and reused.
  EXPECT_EQ(w.a.inits, 1);
  EXPECT_EQ(w.b.inits, 1);
  EXPECT_EQ(w.c.inits, 1);
  EXPECT_FALSE(w.sheet.IsWindow());
  EXPECT_EQ(w.a.m_hWnd, nullptr);
}

TEST_F(WizardSheet, NotificationsOfOtherWindowsAreLeftAlone) {
  SWizard w;
  LRESULT own = -1;
  RunScript({[&] {
    if (w.Current() != w.a.m_hWnd || !w.a.m_hWnd) return false;
    w.a.nextAnswer = 202;
    // From a control of the page: not the sheet's, so OnWizardNext stays
    // silent.
    NMHDR header{GetDlgItem(w.a, 1001), 1001, UINT(PSN_WIZNEXT)};
    SendMessageW(w.a, WM_NOTIFY, 1001, reinterpret_cast<LPARAM>(&header));
    // The same notification again, now with the sheet as its sender, so this time the page must
    // take it.
    header.hwndFrom = w.sheet;
    SendMessageW(w.a, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    // The page leaves its answer, 202, in DWLP_MSGRESULT. The test sent the notification itself,
    // so the sheet does not act on that answer and A remains the current page.
    own = GetWindowLongPtrW(w.a, DWLP_MSGRESULT);
    w.sheet.PressButton(PSBTN_CANCEL);
    return true;
  }});
  w.sheet.DoModal(nullptr);
  EXPECT_EQ(own, 202);
  // Two notifications were sent but only one "next" is logged: the one from the control was
  // ignored.
  EXPECT_EQ(w.a.events, (std::vector<std::wstring>{L"active", L"next", L"cancel?", L"reset"}));
}

TEST_F(WizardSheet, ASheetWithoutPagesDoesNotRun) {
  wizard::CPropertySheet sheet;
  EXPECT_EQ(sheet.DoModal(nullptr), -1);
  wizard::CPropertyPage missing(999);
  // The sheet now has a page, but that page's template does not exist, so the run must fail just
  // as the empty sheet did.
  sheet.AddPage(missing);
  EXPECT_EQ(sheet.DoModal(nullptr), -1);
}

}  // namespace
