#pragma once
// CDeviceWaitDialog: the wait dialog of a file list command that reads a
// whole backup on the device (Delete From Device compares it with its
// desktop copy first): a text, a progress bar and Cancel over the frame,
// while the command runs on a thread of its own.
//
// The dialog's loop takes only what is the dialog's own (its input), the
// paints and timers of every window and of the thread, and the messages
// other threads send; everything else stays queued until the command has
// ended, and the wait counts as a device wait (IsDeviceWaitRunning), so that
// the windows put off what would open a menu, a box or a command meanwhile.
// User-interface thread; one wait at a time.

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "foundation/string.h"
#include "foundation/win32/dialog.h"
#include "sync/copy_checks.h"

class CDeviceWaitDialog : public CJyxDialog, public IDeviceCompareProgress {
 public:
  // The command, run on the dialog's thread with the dialog as its progress.
  using Work = std::function<void(IDeviceCompareProgress& progress)>;

  CDeviceWaitDialog() = default;
  ~CDeviceWaitDialog() override;

  // Runs work on a thread of its own (in the multithreaded apartment, as
  // the engine's threads are) and waits for it to end, the thread joined
  // before this returns. Meanwhile the dialog, owned by owner's top-level
  // window (disabled for the time), shows text and the progress work
  // reports; it appears once work has run for a moment. Cancel (the button,
  // Escape, or Cancel ()) tells work through IsCompareCancelled and goes on
  // waiting for it to end; so does the quit message, posted again once the
  // wait has ended. A dialog that cannot be made leaves the wait without
  // one. False, work not run, when its thread or its event cannot
  // be made, or while another wait runs.
  bool Run(HWND owner, const CString& text, Work work);

  // The dialog of the wait now running on this thread; null when none. For
  // tests.
  static CDeviceWaitDialog* GetActive();
  // Asks the command to stop, as the Cancel button does.
  void Cancel();

  // IDeviceCompareProgress, on the command's thread.
  void OnCompareProgress(int percent) override;
  bool IsCompareCancelled() override { return m_cancelled.load(); }

  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnInitDialog();
  // Handles what the loop takes until ended is signalled.
  void WaitUntilEnded(HANDLE ended);
  void TakeMessages();
  // Dispatches a message the loop took, keeping back the quit message.
  void Dispatch(const MSG& message);
  // Copies the progress the command reported into the bar.
  void ShowProgress();
  void EnableOwnerAgain();

  CString m_text;
  HWND m_owner = nullptr;
  bool m_ownerDisabled = false;
  int m_shownPercent = -1;
  std::atomic<int> m_percent{0};
  std::atomic<bool> m_cancelled{false};
  // The quit message came during the wait: posted again after it.
  bool m_quit = false;
  int m_quitCode = 0;
  std::thread m_thread;
};
