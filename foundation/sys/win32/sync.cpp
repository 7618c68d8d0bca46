// The lock and the event on Win32: a critical section and a manual-reset event.

#include "foundation/sys/sync.h"

#include <new>

#include "foundation/sys/win32/win32_util.h"

namespace {

CRITICAL_SECTION* SectionOf(unsigned char* storage) {
  // The object was built by placement new in a byte array; launder gives a valid pointer to it.
  return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage));
}

HANDLE& HandleOf(unsigned char* storage) { return *std::launder(reinterpret_cast<HANDLE*>(storage)); }

HANDLE HandleOf(const unsigned char* storage) { return *std::launder(reinterpret_cast<const HANDLE*>(storage)); }

}  // namespace

CJyxLock::CJyxLock() {
  static_assert(sizeof(CRITICAL_SECTION) <= sizeof(storage_) && alignof(CRITICAL_SECTION) <= 16);
  // Initialized in place, since a critical section must not be moved or copied afterwards.
  InitializeCriticalSection(new (storage_) CRITICAL_SECTION);
}

CJyxLock::~CJyxLock() { DeleteCriticalSection(SectionOf(storage_)); }
// The owning thread may enter again, and needs one Unlock for each entry.
void CJyxLock::Lock() { EnterCriticalSection(SectionOf(storage_)); }
bool CJyxLock::TryLock() { return TryEnterCriticalSection(SectionOf(storage_)) != FALSE; }
void CJyxLock::Unlock() { LeaveCriticalSection(SectionOf(storage_)); }

CJyxEvent::CJyxEvent(bool initiallySet) {
  static_assert(sizeof(HANDLE) <= sizeof(storage_));
  // Manual reset: once set, the event lets every waiter through until Reset. A failed creation
  // stores null, which IsValid reports.
  new (storage_) HANDLE(CreateEventW(nullptr, TRUE, initiallySet ? TRUE : FALSE, nullptr));
}

CJyxEvent::~CJyxEvent() {
  if (HandleOf(storage_)) CloseHandle(HandleOf(storage_));
}

bool CJyxEvent::IsValid() const { return HandleOf(storage_) != nullptr; }

void CJyxEvent::Set() {
  if (IsValid()) SetEvent(HandleOf(storage_));
}

void CJyxEvent::Reset() {
  if (IsValid()) ResetEvent(HandleOf(storage_));
}

// A zero timeout returns at once, and testing a manual-reset event does not clear it.
bool CJyxEvent::IsSet() const { return Wait(0); }

bool CJyxEvent::Wait(uint32_t timeoutMs) const {
  // An event that was not created returns false immediately, even for kJyxWaitForever.
  if (!IsValid()) return false;
  const DWORD limit = timeoutMs == kJyxWaitForever ? INFINITE : DWORD(timeoutMs);
  return WaitForSingleObject(HandleOf(storage_), limit) == WAIT_OBJECT_0;
}
