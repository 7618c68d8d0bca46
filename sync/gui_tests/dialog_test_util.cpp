/*
 * Small steps find, press and read a dialog's controls, and the fixture adds two guards against a
 * test that hangs. The timer set in SetUp fires only while this thread dispatches messages; the
 * watch thread started by HangNextSession covers a thread blocked in a device call. Test and watch
 * share m_armed, m_ended and m_froze, which must therefore stay atomic.
 */
#include "sync/gui_tests/dialog_test_util.h"

#include <chrono>

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/ui_hooks.h"
#include "testkit/win32/gui_test_util.h"

std::function<bool()> FindDialog(int controlId, HWND* dialog) {
  // The step keeps the pointer, so the caller's HWND must outlive it.
  return [=] { return (*dialog = gui_test::FindDialogWithControl(controlId)) != nullptr; };
}

void Press(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::wstring SelectedPath(HWND tree) {
  std::wstring path;
  for (HTREEITEM item = TreeView_GetSelection(tree); item; item = TreeView_GetParent(tree, item)) {
    // Built from the selected item upwards: c, then b|c, then a|b|c.
    path = gui_test::Wide(GetTreeItemText(tree, item)) + (path.empty() ? L"" : L"|") + path;
  }
  return path;
}

std::wstring ChildTexts(HWND tree, HTREEITEM item) {
  std::wstring texts;
  for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetNextSibling(tree, child)) {
    texts += (texts.empty() ? L"" : L"|") + gui_test::Wide(GetTreeItemText(tree, child));
  }
  return texts;
}

HTREEITEM ChildNamed(HWND tree, HTREEITEM item, const wchar_t* text) {
  for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetNextSibling(tree, child)) {
    if (gui_test::Wide(GetTreeItemText(tree, child)) == text) return child;
  }
  return nullptr;
}

bool CWaiterEndingWhen::WaitFor(const std::function<bool()>& ended, uint32_t limitMs) {
  // The inner wait also succeeds when only m_over() holds, so ended() is asked again to tell the
  // two apart.
  return m_waiter.WaitFor([&] { return ended() || m_over(); }, limitMs) && ended();
}

namespace {

BOOL CALLBACK CancelDialog(HWND window, LPARAM) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  // #32770 is the window class of dialog boxes. Posting lets the enumeration go on before a dialog
  // handles its cancel.
  if (lstrcmpW(name, L"#32770") == 0) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

}  // namespace

void CALLBACK DialogTestBase::OnScriptGuard(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  ADD_FAILURE() << "a step of the script waited for what never came";
  gui_test::StopScript();
  EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0);
}

void DialogTestBase::SetUp() {
  SimLinkTest::SetUp();
  gui_test::InstallPromptHooks();
  gui_test::Prompts().Reset();
  m_scriptGuard = SetTimer(nullptr, 0, kScriptGuardMs, OnScriptGuard);
}

void DialogTestBase::TearDown() {
  KillTimer(nullptr, m_scriptGuard);
  gui_test::StopScript();
  gui_test::DrainMessages();
  SetMessageBoxHook(nullptr);
  // Set before the join, or the watch would loop for ever; the join comes before the base TearDown
  // because the watch uses the device.
  m_ended = true;
  if (m_watch.joinable()) m_watch.join();
  if (m_source.device) m_source.device->ClearFaults();
  SimLinkTest::TearDown();
}

void DialogTestBase::HangNextSession(uint32_t limitMs) {
  m_link->SetCallLimit(limitMs);
  // Otherwise AnswerAgain could take a CeRapiUninit of an earlier session for the end of this one.
  m_source.device->ClearCalls();
  Fixture("fault session-hang count=1");
  m_armed = true;
  if (m_watch.joinable()) return;
  // A dialog that waits for the device cannot call AnswerAgain: after
  // kHangGuardMs the watch lets the device go on, so that the test fails,
  // not hangs.
  m_watch = std::thread([this] {
    uint32_t armedFor = 0;
    while (!m_ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // Counts armed rounds: three give 150, and one unarmed round starts again from 0.
      armedFor = m_armed ? armedFor + 50 : 0;
      if (armedFor < kHangGuardMs) continue;
      m_froze = true;
      m_armed = false;
      m_source.device->ClearFaults();
    }
  });
}

void DialogTestBase::AnswerAgain() {
  m_armed = false;
  m_source.device->ClearFaults();
  EXPECT_TRUE(m_source.device->WaitForCall("CeRapiUninit", kTestWaitMs));
  EXPECT_TRUE(WaitUntilAnswering(*m_link));
  UseAnsweringLimits();
}
