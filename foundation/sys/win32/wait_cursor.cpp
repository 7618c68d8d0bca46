// The process-wide wait cursor: one count of holders on every thread, and
// the cursor of the user-interface thread, changed only there.

#include "foundation/sys/wait_cursor.h"

#include <windows.h>

#include "foundation/sys/win32/instance.h"

class CWaitCursor::CFuncs {
 public:
  CFuncs() { InitializeCriticalSection(&lock); }
  virtual ~CFuncs() { DeleteCriticalSection(&lock); }
  CFuncs(const CFuncs&) = delete;
  CFuncs& operator=(const CFuncs&) = delete;

  // Counts a new hold; on the user-interface thread also shows the wait
  // cursor, saving the cursor shown before the first such hold.
  void Hold(bool uiThread) {
    EnterCriticalSection(&lock);
    ++holderCount;
    if (uiThread) {
      const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      if (++uiHolderCount == 1) savedCursor = previous;
    }
    LeaveCriticalSection(&lock);
  }

  // Gives one hold back. When the last hold of the user-interface thread
  // goes, the saved cursor is put back, an earlier one shows the wait cursor
  // again; both only when the caller is that thread (SetCursor elsewhere
  // would not reach its cursor).
  void Release(bool heldOnUiThread, bool callerIsUiThread) {
    EnterCriticalSection(&lock);
    holderCount = holderCount > 0 ? holderCount - 1 : 0;
    if (heldOnUiThread && uiHolderCount > 0) {
      const bool last = --uiHolderCount == 0;
      if (callerIsUiThread) SetCursor(last ? savedCursor : LoadCursorW(nullptr, IDC_WAIT));
      if (last) savedCursor = nullptr;
    }
    LeaveCriticalSection(&lock);
  }

  static CFuncs& Get() {
    static CFuncs funcs;
    return funcs;
  }

 private:
  CRITICAL_SECTION lock;
  int holderCount = 0;    // holds on every thread
  int uiHolderCount = 0;  // of which on the user-interface thread
  HCURSOR savedCursor = nullptr;
};

CWaitCursor::CWaitCursor() {
  Set();
}

CWaitCursor::~CWaitCursor() {
  Restore();
}

void CWaitCursor::Set() {
  if (!restored) return;
  onUserInterfaceThread = IsUserInterfaceThread();
  CFuncs::Get().Hold(onUserInterfaceThread);
  restored = false;
}

void CWaitCursor::Restore() {
  if (restored) return;
  CFuncs::Get().Release(onUserInterfaceThread, IsUserInterfaceThread());
  restored = true;
}
