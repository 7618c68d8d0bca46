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

#include "sync/tests/sim_link.h"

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

// A simulated device behind the link and the prompt hooks of testkit/win32,
// their records cleared.
class DialogTestBase : public SimLinkTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the next session of the device hang (session-hang), and the
  // link give up on it after 200 ms.
  void HangNextSession();
  // Lets a hanging session go on and waits until the call that was given
  // up on has ended, so that the link asks the device again.
  void AnswerAgain();
  // Whether the watch had to let a hanging session go on because the
  // dialog waited for it (the window froze); set by a watch thread that
  // runs while the test does.
  bool Froze() const { return m_froze; }

 private:
  std::atomic<bool> m_froze{false};
  std::atomic<bool> m_armed{false};
  std::atomic<bool> m_ended{false};
  std::thread m_watch;
};
