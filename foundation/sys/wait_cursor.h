#pragma once
// The process-wide hourglass. Hold a CWaitCursor on the stack for as long as
// the user should see that the program is busy; nested holders (also on
// different threads) share one count, and the cursor that was showing before
// the first holder comes back when the last one lets go.
//
// Win32: only holders on the user-interface thread (the thread that stored
// the program instance, see foundation/sys/win32/instance.h) change the cursor;
// a holder on a worker thread is counted but leaves the cursor alone, since
// a cursor set from another thread would be shown for that thread, and the
// cursor saved there would be the wrong one. Native builds have no cursor
// and do nothing.

class CWaitCursor {
 public:
  // Holds the wait cursor at once (Set).
  CWaitCursor();
  // Lets it go (Restore).
  virtual ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

  // Takes a hold unless this object holds one already.
  void Set();
  // Gives this object's hold back; nothing when it holds none. The last hold
  // of the user-interface thread puts back the cursor saved by its first.
  void Restore();

  // True while this object holds no wait cursor.
  bool IsRestored() const { return restored; }

  // The shared state behind every holder: the count and the saved cursor,
  // under one lock; built on first use, destroyed at process exit.
  class CFuncs;

 private:
  bool restored = true;
  bool onUserInterfaceThread = false;  // where this hold was taken
};
