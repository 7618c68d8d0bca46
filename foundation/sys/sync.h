#pragma once
// A lock and an event for code shared between threads.

#include <cstdint>

// A re-entrant lock: the thread that holds it may take it again and must
// release it as often. Never copied or moved while in use.
class CJyxLock {
 public:
  CJyxLock();
  ~CJyxLock();
  CJyxLock(const CJyxLock&) = delete;
  CJyxLock& operator=(const CJyxLock&) = delete;

  // Blocks until this thread holds the lock.
  void Lock();
  // Takes the lock when that is possible without waiting.
  bool TryLock();
  // Releases one hold of the calling thread, which must hold the lock.
  void Unlock();

 private:
  alignas(16) unsigned char storage_[64];
};

// Holds a lock for the lifetime of the guard.
class CJyxLockGuard {
 public:
  explicit CJyxLockGuard(CJyxLock& lock) : lock_(lock) { lock_.Lock(); }
  ~CJyxLockGuard() { lock_.Unlock(); }
  CJyxLockGuard(const CJyxLockGuard&) = delete;
  CJyxLockGuard& operator=(const CJyxLockGuard&) = delete;

 private:
  CJyxLock& lock_;
};

inline constexpr uint32_t kJyxWaitForever = 0xFFFFFFFFu;

// A manual-reset event: once set it stays set, releasing every waiter, until
// Reset. IsValid is false only when the system could not create it (Win32);
// an invalid event reads as never set and its waits fail at once.
class CJyxEvent {
 public:
  explicit CJyxEvent(bool initiallySet = false);
  ~CJyxEvent();
  CJyxEvent(const CJyxEvent&) = delete;
  CJyxEvent& operator=(const CJyxEvent&) = delete;

  bool IsValid() const;
  void Set();
  void Reset();
  // Whether the event is set, without waiting.
  bool IsSet() const;
  // Waits until the event is set (true) or timeoutMs milliseconds passed
  // (false). kJyxWaitForever waits without a limit; 0 only looks.
  bool Wait(uint32_t timeoutMs) const;

 private:
  alignas(16) unsigned char storage_[128];
};
