#include "foundation/win32/com_apartment.h"

#include <objbase.h>

namespace {

// Whether this thread's join succeeded, so that only a join of its own is
// left again.
thread_local bool t_joined = false;

}  // namespace

void ComMultithreadedThreadScope(bool enter) {
  if (enter) {
    t_joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  } else if (t_joined) {
    CoUninitialize();
    t_joined = false;
  }
}
