// The lock and the event on POSIX, over the standard library.

#include "foundation/sys/sync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace {

// Builds both primitives inside the raw byte arrays of their owners, so the header needs no
// standard library lock types. The constructors create the objects with placement new, the methods
// reach them through MutexOf and StateOf, and the destructors end them by hand. An event is a flag
// guarded by a mutex, with a condition variable to wake its waiters.
struct SEventState {
  // Mutable because IsSet and Wait are const yet must lock and wait.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool set = false;
};

std::recursive_mutex& MutexOf(unsigned char* storage) { return *std::launder(reinterpret_cast<std::recursive_mutex*>(storage)); }

SEventState& StateOf(unsigned char* storage) { return *std::launder(reinterpret_cast<SEventState*>(storage)); }

const SEventState& StateOf(const unsigned char* storage) {
  return *std::launder(reinterpret_cast<const SEventState*>(storage));
}

}  // namespace

CJyxLock::CJyxLock() {
  // A library whose mutex outgrows the header's array stops the build here instead of overwriting
  // what follows it.
  static_assert(sizeof(std::recursive_mutex) <= sizeof(storage_) && alignof(std::recursive_mutex) <= 16);
  new (storage_) std::recursive_mutex();
}

CJyxLock::~CJyxLock() { MutexOf(storage_).~recursive_mutex(); }
void CJyxLock::Lock() { MutexOf(storage_).lock(); }
bool CJyxLock::TryLock() { return MutexOf(storage_).try_lock(); }
void CJyxLock::Unlock() { MutexOf(storage_).unlock(); }

CJyxEvent::CJyxEvent(bool initiallySet) {
  static_assert(sizeof(SEventState) <= sizeof(storage_) && alignof(SEventState) <= 16);
  new (storage_) SEventState();
  StateOf(storage_).set = initiallySet;
}

CJyxEvent::~CJyxEvent() { StateOf(storage_).~SEventState(); }

bool CJyxEvent::IsValid() const { return true; }

void CJyxEvent::Set() {
  SEventState& state = StateOf(storage_);
  {
    // The flag changes under the mutex so that a waiter cannot test it, miss the change and then
    // sleep through the notification.
    std::lock_guard<std::mutex> hold(state.mutex);
    state.set = true;
  }
  state.changed.notify_all();
}

void CJyxEvent::Reset() {
  SEventState& state = StateOf(storage_);
  std::lock_guard<std::mutex> hold(state.mutex);
  state.set = false;
}

bool CJyxEvent::IsSet() const {
  const SEventState& state = StateOf(storage_);
  std::lock_guard<std::mutex> hold(state.mutex);
  return state.set;
}

bool CJyxEvent::Wait(uint32_t timeoutMs) const {
  const SEventState& state = StateOf(storage_);
  std::unique_lock<std::mutex> hold(state.mutex);
  if (timeoutMs == kJyxWaitForever) {
    state.changed.wait(hold, [&state] { return state.set; });
    return true;
  }
  // The predicate is tested before sleeping and after each wake-up, so spurious wake-ups do not
  // end the wait, and a timeout of 0 returns the current state.
  return state.changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&state] { return state.set; });
}
