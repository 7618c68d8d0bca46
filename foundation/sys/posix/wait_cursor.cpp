// Native builds have no cursor: a holder only tracks whether it holds.

#include "foundation/sys/wait_cursor.h"

CWaitCursor::CWaitCursor() {
  Set();
}

CWaitCursor::~CWaitCursor() {
  Restore();
}

void CWaitCursor::Set() {
  restored = false;
}

void CWaitCursor::Restore() {
  restored = true;
}
