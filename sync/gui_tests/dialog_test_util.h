#pragma once
// The settings and device-folder dialogs' tests: a simulated device behind
// the link, the prompt hooks of testkit/win32 (message boxes recorded in
// gui_test::Prompts and answered from its queue), and small steps for
// driving a dialog from a script.

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "sync/tests/sim_link.h"
#include "sync/win32/window_wait.h"

// A step that finds this thread's dialog holding controlId into *dialog.
std::function<bool()> FindDialog(int controlId, HWND* dialog);
// Presses button id of dialog (WM_COMMAND with BN_CLICKED), returning when
// the dialog has handled it.
void Press(HWND dialog, int id);
// The texts from the root down to the selected item joined by "|"; empty
// when nothing is selected.
std::wstring SelectedPath(HWND tree);
// The texts of item's children joined by "|".
std::wstring ChildTexts(HWND tree, HTREEITEM item);
// The child of item with text; null when there is none.
HTREEITEM ChildNamed(HWND tree, HTREEITEM item, const wchar_t* text);

// The user-interface thread's waiter (CWindowThreadWaiter) whose wait also
// ends once over() says so: the call waited for is then given up on, as at
// its limit. A test's wait for a device that hangs lasts until what the
// test waits for meanwhile has come, however slow the machine, and no
// longer.
class CWaiterEndingWhen : public IDeviceCallWaiter {
 public:
  explicit CWaiterEndingWhen(std::function<bool()> over) : m_over(std::move(over)) {}
  bool WaitsOnThisThread() override { return m_waiter.WaitsOnThisThread(); }
  bool WaitFor(const std::function<bool()>& ended, uint32_t limitMs) override;

 private:
  CWindowThreadWaiter m_waiter;
  std::function<bool()> m_over;
};

// A simulated device behind the link and the prompt hooks of testkit/win32,
// their records cleared. A dialog that a script drives (gui_test::RunScript)
// ends only when the script ends it: should a step wait for what never
// comes, kScriptGuardMs after SetUp the test fails, the script is dropped
// and this thread's dialogs are cancelled, so that the test ends instead of
// holding the whole test program.
class DialogTestBase : public SimLinkTest {
 protected:
  static constexpr uint32_t kScriptGuardMs = 2 * kTestWaitMs;

  void SetUp() override;
  void TearDown() override;

  // Makes the next session of the device hang (session-hang), and the
  // link give up on a call from the user-interface thread after limitMs
  // (its first device call must be that session's, as a dialog's folder
  // call is without a waiter).
  void HangNextSession(uint32_t limitMs = 200);
  // Lets a hanging session go on and waits until the call that was given
  // up on has ended, so that the link asks the device again, with the
  // answering limits.
  void AnswerAgain();
  // Whether the watch had to let a hanging session go on because the
  // dialog waited for it (the window froze); set by a watch thread that
  // runs while the test does.
  bool Froze() const { return m_froze; }

 private:
  static void CALLBACK OnScriptGuard(HWND, UINT, UINT_PTR timer, DWORD);

  UINT_PTR m_scriptGuard = 0;
  std::atomic<bool> m_froze{false};
  std::atomic<bool> m_armed{false};
  std::atomic<bool> m_ended{false};
  std::thread m_watch;
};
