// The setup's device calls within their limits.

#include "setup/win32/device_calls.h"

// Need the types of windows.h above them.
#include <objbase.h>
#include <prsht.h>

#include <atomic>
#include <utility>

#include "foundation/bounded_calls.h"
#include "foundation/win32/com_apartment.h"
#include "setup/win32/sheet_wait.h"

namespace {

// Read by the installation's thread too.
std::atomic<uint32_t> g_connectLimitMs{kDeviceConnectLimitMs};
std::atomic<uint32_t> g_answerLimitMs{kDeviceAnswerLimitMs};

CBoundedCalls* g_calls = nullptr;
bool g_closing = false;  // user-interface thread

}  // namespace

void SetDeviceCallLimits(uint32_t connectMs, uint32_t answerMs) {
  g_connectLimitMs = connectMs ? connectMs : kDeviceConnectLimitMs;
  g_answerLimitMs = answerMs ? answerMs : kDeviceAnswerLimitMs;
}

uint32_t GetDeviceConnectLimit() {
  return g_connectLimitMs;
}

uint32_t GetDeviceAnswerLimit() {
  return g_answerLimitMs;
}

CDeviceCallScope::CDeviceCallScope() : m_calls(std::make_unique<CBoundedCalls>()) {
  // Each device thread joins the multithreaded apartment for the desktop
  // object; RAPI.dll's sessions are each call's own.
  m_calls->SetThreadHook(ComMultithreadedThreadScope);
  g_calls = m_calls.get();
  g_closing = false;
}

CDeviceCallScope::~CDeviceCallScope() {
  g_calls = nullptr;
}

EDeviceReply RunDeviceCall(HWND sheet, DeviceCall call, uint32_t limitMs) {
  if (!g_calls) return EDeviceReply::kNoDevice;
  // A message handled inside a wait asks nothing of the device.
  if (sheet && IsSheetWaitRunning()) return EDeviceReply::kNoAnswer;
  if (sheet && g_closing) return EDeviceReply::kCancelled;
  CSheetWaiter waiter(sheet);
  const ECallAnswer answer = g_calls->Run(std::move(call), limitMs, sheet ? &waiter : nullptr);
  if (waiter.WasCancelled()) {
    g_closing = true;
    // Pressed again where the sheet can take it: the wait ran inside one
    // of its notifications, which it finishes first.
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return EDeviceReply::kCancelled;
  }
  switch (answer) {
    case ECallAnswer::Done:
      return EDeviceReply::kAnswered;
    case ECallAnswer::NoAnswer:
      return EDeviceReply::kNoAnswer;
    default:
      return EDeviceReply::kNoDevice;
  }
}

bool IsWizardClosing() {
  return g_closing;
}

bool HasDeviceCallsGivenUp() {
  return g_calls && g_calls->HasCallsGivenUp();
}
