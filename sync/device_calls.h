#pragma once
// Device calls within a time limit. The user-interface thread reaches the
// device too (the file list's deletes, the settings and device-folder
// dialogs), and a device that stops answering (one that hangs while a
// session is made) must not freeze the window: such a call runs on a thread
// of its own and the caller waits for it at most the limit.
//
// The engine's threads reach the device through sessions whose every call
// is bounded (OpenSession): the session's calls run on a thread of the
// session's own, and each is waited for at most its limit, so that a device
// that stops answering in the middle of a scan or a copy holds no thread of
// the engine, and the engine tells it as a connection problem. A thread
// that is asked to stop (CDeviceCallStopScope) waits for a call only a
// little longer.
//
// A call that was given up on goes on in the background until the device
// answers or goes; a session it gets after that does nothing with the
// device, so that what the caller told the user stays true (only work
// already under way when the limit passed may still finish, which the next
// reading of the device shows). While it waits, every further call gives up
// at once instead of leaving another thread behind.
//
// The threads are the CBoundedDeviceCalls' own (foundation/bounded_calls.h):
// one that has ended its call waits idle for the next a while, and all end
// with the object (the link): the idle ones at once, a call given up on
// when its device answers or goes (disconnects).

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/bounded_calls.h"
#include "sync/device_session.h"

// What a thread of the link does around its device calls (the Win32 link
// joins a COM apartment there); called with true first, false last. May be
// null.
using DeviceThreadScope = void (*)(bool enter);

// The default limit of one device call from the user-interface thread.
inline constexpr uint32_t kDeviceCallLimitMs = 5000;
// The default limit of each call of a bounded session (its opening too):
// the engine tells a device that does not answer as a connection problem
// within 30 seconds of the call that hung.
inline constexpr uint32_t kDeviceSessionCallLimitMs = 20000;
// How much longer a call of a bounded session is waited for once the
// waiting thread has been asked to stop: a device that answers finishes the
// call, one that hangs is given up on.
inline constexpr uint32_t kDeviceStopGraceMs = kBoundedCallStopGraceMs;
// What CeGetLastError gives after a call of a session that was given up on
// (the Win32 ERROR_TIMEOUT).
inline constexpr uint32_t kDeviceErrTimeout = 1460;

// How a call within the limit ended (foundation/bounded_calls.h): Done (the
// device answered and the work succeeded), Failed (no device or no session,
// or the work reported failure), NoAnswer (the device did not answer within
// the limit, or still has not answered an earlier call; nothing was done).
using EDeviceAnswer = ECallAnswer;

// How a caller waits for a call: the Win32 program keeps its window
// painted and answering while its user-interface thread waits.
using IDeviceCallWaiter = IBoundedCallWaiter;

// The work of one call, run on the call's thread with its session. It must
// own what it reads and writes (copies and shared results): the caller may
// have stopped waiting for it. True when it succeeded.
using DeviceWork = std::function<bool(IDeviceSession& session)>;

// A call into the device object itself (its connection status, its
// identity), run on the call's thread. Like DeviceWork it must own what it
// writes. True when it succeeded.
using DeviceObjectCall = std::function<bool(IDeviceRef& device)>;

// Names, for the thread that makes it, what tells that thread it has been
// asked to stop (the engine's threads, for as long as they run); a call of
// a bounded session it waits for is then given up on after
// kDeviceStopGraceMs.
using CDeviceCallStopScope = CBoundedCallStopScope;

// A session of CBoundedDeviceCalls::OpenSession.
class IBoundedSession : public IDeviceSession {
 public:
  // Whether a call of this session was given up on: that call and every
  // later one failed at once, as calls on a device that is gone do (with
  // CeGetLastError kDeviceErrTimeout).
  virtual bool WasGivenUp() const = 0;
};

// The device calls of one link, on threads the object owns
// (CBoundedCalls): reused while idle for a while, and ended with the object
// (joined within its end limit; see foundation/bounded_calls.h for a call
// that still hangs then).
class CBoundedDeviceCalls {
 public:
  CBoundedDeviceCalls() = default;
  CBoundedDeviceCalls(const CBoundedDeviceCalls&) = delete;
  CBoundedDeviceCalls& operator=(const CBoundedDeviceCalls&) = delete;

  // What its threads do around their device calls; before the first call.
  void SetThreadScope(DeviceThreadScope scope);
  // Runs every call on the calling thread without a limit (fuzz targets
  // over a device that cannot hang; CBoundedCalls::SetRunOnCallingThread);
  // between calls.
  void SetRunOnCallingThread(bool onCaller) { m_calls.SetRunOnCallingThread(onCaller); }

  // Opens a session on device (the caller's own reference, which the call
  // keeps until it ends) and runs work with it on a thread of the object
  // (an idle one when there is one), waiting at most limitMs.
  // Failed without a device or when no thread can be made; NoAnswer at once
  // while an earlier call that was given up on still waits for its device.
  // waiter (may be null) is how the calling thread waits, when it says so.
  EDeviceAnswer Run(std::shared_ptr<IDeviceRef> device, DeviceWork work, uint32_t limitMs,
                    IDeviceCallWaiter* waiter = nullptr);

  // Runs call with device (a reference the call's thread shares until the
  // call ends, also after it was given up on) on a thread of the object,
  // waiting at most limitMs: the device object's own calls may hang as a
  // session's can. Done when call gave true, Failed when it gave false or
  // without a device, NoAnswer as Run (at once too while an earlier call
  // given up on still waits for its device).
  EDeviceAnswer AskDevice(std::shared_ptr<IDeviceRef> device, DeviceObjectCall call, uint32_t limitMs,
                          IDeviceCallWaiter* waiter = nullptr);

  // Opens a session on device (the caller's own reference) whose opening and
  // every call run on one thread of the object, each waited for at most
  // limitMs (kDeviceStopGraceMs once the waiting thread is asked to stop).
  // A call that is not answered in time is given up on (IBoundedSession::
  // WasGivenUp): the session's thread then waits on for the device, counted
  // among the calls given up on, and releases the session and the device
  // when the device answers or goes. Null without a device, without a
  // session, or when the opening was not answered in time, and at once while
  // a call given up on still waits for its device; *answer (may be null)
  // says which (Failed or NoAnswer). Destroying the session ends it, waiting
  // as for a call. waiter (may be null) is how the calling thread waits,
  // when it says so. The session is used by one thread at a time.
  std::unique_ptr<IBoundedSession> OpenSession(std::shared_ptr<IDeviceRef> device, uint32_t limitMs,
                                               IDeviceCallWaiter* waiter = nullptr,
                                               EDeviceAnswer* answer = nullptr);

  // Whether a call that was given up on still waits for its device (its
  // thread lives on). Any thread.
  bool HasCallsGivenUp() const { return m_calls.HasCallsGivenUp(); }
  // The object's threads that have not ended (in a call or idle).
  size_t ThreadCount() const { return m_calls.ThreadCount(); }

 private:
  CBoundedCalls m_calls;
};
