#pragma once
// The setup's calls to the device within time limits that the program
// enforces itself. Every Remote API call of the setup (the pages'
// questions, the installation's registry values) runs as one call on a
// thread of the wizard's CBoundedCalls (foundation/bounded_calls.h), in
// the COM multi-threaded apartment and with a Remote API session of its
// own, and is waited for at most its limit: by the user-interface thread
// through CSheetWaiter (sheet_wait.h: the sheet paints and Cancel answers
// meanwhile), by a worker on the call itself.
//
// A call that does not answer in time is given up on and told as
// kNoAnswer; its thread goes on until the device answers or goes, and
// until then every further call answers kNoAnswer at once, without
// another thread. A call must own what it writes: its caller may have
// stopped waiting.
//
// The threads live in CDeviceCallScope, one for each run of the wizard.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "foundation/bounded_calls.h"

// How a question to the device ended.
enum class EDeviceReply {
  kAnswered,   // the call answered and succeeded
  kNoDevice,   // no device, Remote API or connection (within the limit), or the call failed
  kNoAnswer,   // the device did not answer within the limit, or still has not answered an earlier call
  kCancelled,  // the user cancelled the wizard while its thread waited (IsWizardClosing)
};

// How long the setup waits for the device: for the Remote API's own
// connection (as long as RAPI.dll's wait for a device), and then for the
// answer of what the call asks over that connection.
inline constexpr uint32_t kDeviceConnectLimitMs = 10000;
inline constexpr uint32_t kDeviceAnswerLimitMs = 10000;

// Tests: shorter limits; 0 puts the default back.
void SetDeviceCallLimits(uint32_t connectMs, uint32_t answerMs);
uint32_t GetDeviceConnectLimit();
uint32_t GetDeviceAnswerLimit();

// One call on a device thread; givenUp() turns true once its caller has
// stopped waiting for it (a wait for the connection ends then). True when
// it succeeded.
using DeviceCall = BoundedWork;

// The device threads of one run of the wizard: made by the constructor,
// ended by the destructor, which joins them. A call that still waits for
// a silent device then is waited for at most kBoundedCallsEndLimitMs; past
// that its thread is handed to the process-wide list of
// foundation/bounded_calls.h, and the setup, which ends after its wizard,
// ends it with the process: a silent device cannot keep the setup from
// ending. The constructor also clears IsWizardClosing. One scope at a
// time; user-interface thread.
class CDeviceCallScope {
 public:
  CDeviceCallScope();
  ~CDeviceCallScope();
  CDeviceCallScope(const CDeviceCallScope&) = delete;
  CDeviceCallScope& operator=(const CDeviceCallScope&) = delete;

 private:
  std::unique_ptr<CBoundedCalls> m_calls;
};

// Runs call on a device thread of the current scope and waits at most
// limitMs. sheet: the wizard's sheet when the user-interface thread calls
// (it waits through CSheetWaiter; a cancel there gives kCancelled, marks the
// wizard closing and presses the sheet's Cancel again for once the call
// has returned; once the wizard is closing it gives kCancelled at once);
// null on a worker, which waits on the call. kNoDevice without a scope;
// kNoAnswer at once inside another wait of the sheet.
EDeviceReply RunDeviceCall(HWND sheet, DeviceCall call, uint32_t limitMs);

// Whether the user cancelled the wizard during a device wait: its sheet
// closes as soon as the page's handler has returned, and until then
// nothing further starts (a page moved to starts nothing, and the device
// is not asked).
bool IsWizardClosing();

// Whether a call given up on still runs on its thread, so that further
// calls answer kNoAnswer at once. Any thread.
bool HasDeviceCallsGivenUp();
