// Device calls on threads of the link's own, waited for within a limit:
// single calls (Run, AskDevice), and the threads of bounded sessions
// (OpenSession).

#include "sync/device_calls.h"

#include <utility>

#include "sync/bounded_session.h"

void CBoundedDeviceCalls::SetThreadScope(DeviceThreadScope scope) {
  m_calls.SetThreadHook(scope ? BoundedThreadHook(scope) : nullptr);
}

EDeviceAnswer CBoundedDeviceCalls::Run(std::shared_ptr<IDeviceRef> device, DeviceWork work, uint32_t limitMs,
                                       IDeviceCallWaiter* waiter) {
  if (!device || !work) return EDeviceAnswer::Failed;
  return m_calls.Run(
      [device = std::move(device), work = std::move(work)](const CallGivenUpTest& givenUp) {
        std::unique_ptr<IDeviceSession> session = device->OpenSession();
        // Given up on: the caller has told that nothing was done, which
        // stays true.
        return session && !givenUp() && work(*session);
      },
      limitMs, waiter);
}

EDeviceAnswer CBoundedDeviceCalls::AskDevice(std::shared_ptr<IDeviceRef> device, DeviceObjectCall call,
                                             uint32_t limitMs, IDeviceCallWaiter* waiter) {
  if (!device || !call) return EDeviceAnswer::Failed;
  return m_calls.Run(
      [device = std::move(device), call = std::move(call)](const CallGivenUpTest&) { return call(*device); },
      limitMs, waiter);
}

std::unique_ptr<IBoundedSession> CBoundedDeviceCalls::OpenSession(std::shared_ptr<IDeviceRef> device,
                                                                  uint32_t limitMs, IDeviceCallWaiter* waiter,
                                                                  EDeviceAnswer* answer) {
  EDeviceAnswer ignored;
  EDeviceAnswer& told = answer ? *answer : ignored;
  told = EDeviceAnswer::Failed;
  if (!device) return nullptr;
  auto held = std::make_shared<SHeldDeviceSession>();
  std::unique_ptr<CBoundedSeries> series = m_calls.OpenSeries(
      // The session holds what it needs of the device, as one opened by the
      // caller itself would: the reference goes with the opening, on the
      // thread.
      [held, device = std::move(device)](const CallGivenUpTest&) {
        held->session = device->OpenSession();
        return held->session != nullptr;
      },
      // Released where it was used, before the thread leaves its apartment.
      [held] { held->session.reset(); }, limitMs, waiter, &told);
  if (!series) return nullptr;
  return std::make_unique<CBoundedSession>(std::move(series), std::move(held));
}
