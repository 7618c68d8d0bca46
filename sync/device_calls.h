#pragma once
// Device calls within a time limit. The user-interface thread reaches the
// device too (the file list's deletes, the settings and device-folder
// dialogs), and a device that stops answering (one that hangs while a
// session is made) must not freeze the window: such a call runs on a thread
// of its own and the caller waits for it at most the limit.
//
// A call that was given up on goes on in the background until the device
// answers or goes; a session it gets after that does nothing with the
// device, so that what the caller told the user stays true (only work
// already under way when the limit passed may still finish, which the next
// reading of the device shows). While it waits, every further call gives up
// at once instead of leaving another thread behind.

#include <cstdint>
#include <functional>
#include <memory>

#include "sync/device_session.h"

// What a thread of the link does around its device calls (the Win32 link
// joins a COM apartment there); called with true first, false last. May be
// null.
using DeviceThreadScope = void (*)(bool enter);

// The default limit of one device call from the user-interface thread.
inline constexpr uint32_t kDeviceCallLimitMs = 5000;

// How a call within the limit ended.
enum class EDeviceAnswer {
  Done,      // the device answered and the work succeeded
  Failed,    // no device or no session, or the work reported failure
  NoAnswer,  // the device did not answer within the limit (or still has not
             // answered an earlier call); nothing was done
};

// How a caller waits for a call: the Win32 program keeps its window
// painted and answering while its user-interface thread waits.
class IDeviceCallWaiter {
 public:
  virtual ~IDeviceCallWaiter() = default;
  // Whether the calling thread waits through WaitFor (otherwise it waits on
  // the call itself).
  virtual bool WaitsOnThisThread() = 0;
  // Waits until ended() gives true or limitMs have passed, whichever comes
  // first; true when ended() did. ended() may be called at any time.
  virtual bool WaitFor(const std::function<bool()>& ended, uint32_t limitMs) = 0;
};

// The work of one call, run on the call's thread with its session. It must
// own what it reads and writes (copies and shared results): the caller may
// have stopped waiting for it. True when it succeeded.
using DeviceWork = std::function<bool(IDeviceSession& session)>;

class CBoundedDeviceCalls {
 public:
  CBoundedDeviceCalls();
  ~CBoundedDeviceCalls();
  CBoundedDeviceCalls(const CBoundedDeviceCalls&) = delete;
  CBoundedDeviceCalls& operator=(const CBoundedDeviceCalls&) = delete;

  // Opens a session on device (the caller's own reference, which the call
  // keeps until it ends) and runs work with it, waiting at most limitMs.
  // Failed without a device or when no thread can be made; NoAnswer at once
  // while an earlier call that was given up on still waits for its device.
  // waiter (may be null) is how the calling thread waits, when it says so.
  EDeviceAnswer Run(std::unique_ptr<IDeviceRef> device, DeviceWork work, uint32_t limitMs,
                    DeviceThreadScope scope, IDeviceCallWaiter* waiter = nullptr);

  // Whether a call that was given up on still waits for its device (its
  // thread lives on). Any thread.
  bool HasCallsGivenUp() const;

  // The calls given up on that still wait for their device (shared with
  // their threads).
  struct SPending;

 private:
  std::shared_ptr<SPending> m_pending;
};
