#pragma once
// The device link of the tests: a simulated device (platform/rapi/sim) behind
// the link's device seam, the fake desktop files, and small readers.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/rapi/sim/sim_device.h"
#include "platform/rapi/sim/sim_session.h"
#include "sync/desktop_files.h"
#include "sync/device_calls.h"
#include "sync/device_link.h"
#include "sync/device_session.h"
#include "sync/link_callbacks.h"
#include "sync/tests/fake_desktop_files.h"

// Asked before every registry value read of a session with the value's
// name: true fails the read (ERROR_NOT_READY), as a device that stops
// answering between two reads does.
using SimRegReadFault = std::function<bool(const std::u16string& name)>;

// IDeviceSession over a simulated device's session.
class CSimDeviceSession : public IDeviceSession {
 public:
  // regReadFault (may be null, or hold no function) must outlive the session.
  explicit CSimDeviceSession(std::unique_ptr<CSimSession> session, const SimRegReadFault* regReadFault = nullptr)
      : m_session(std::move(session)), m_regReadFault(regReadFault) {}
  ~CSimDeviceSession() override { m_session->CeRapiUninit(); }

  uint32_t CeGetLastError() override { return m_session->CeGetLastError(); }
  long CeRegOpenKeyEx(uint32_t root, const char16_t* subKey, uintptr_t* key) override;
  long CeRegQueryValueEx(uintptr_t key, const char16_t* name, uint32_t* type, uint8_t* data,
                         uint32_t* size) override;
  long CeRegDeleteValue(uintptr_t key, const char16_t* name) override;
  long CeRegCloseKey(uintptr_t key) override;
  uint32_t CeGetTempPath(uint32_t length, char16_t* buffer) override;
  uint32_t CeGetFileAttributes(const char16_t* path) override;
  DeviceHandle CeFindFirstFile(const char16_t* pattern, SFileFindData* data) override;
  bool CeFindNextFile(DeviceHandle find, SFileFindData* data) override;
  bool CeFindClose(DeviceHandle find) override;
  DeviceHandle CeCreateFile(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition,
                            uint32_t attributes) override;
  bool CeReadFile(DeviceHandle file, void* buffer, uint32_t count, uint32_t* done) override;
  bool CeWriteFile(DeviceHandle file, const void* data, uint32_t count, uint32_t* done) override;
  uint32_t CeSetFilePointer(DeviceHandle file, int32_t distanceLow, int32_t* distanceHigh,
                            uint32_t method) override;
  uint32_t CeGetFileSize(DeviceHandle file, uint32_t* sizeHigh) override;
  bool CeGetFileTime(DeviceHandle file, uint64_t* creation, uint64_t* lastAccess,
                     uint64_t* lastWrite) override;
  bool CeSetFileTime(DeviceHandle file, const uint64_t* creation, const uint64_t* lastAccess,
                     const uint64_t* lastWrite) override;
  bool CeSetEndOfFile(DeviceHandle file) override;
  bool CeCloseHandle(DeviceHandle handle) override;
  bool CeDeleteFile(const char16_t* path) override;
  bool CeCreateDirectory(const char16_t* path) override;
  bool CeMoveFile(const char16_t* from, const char16_t* to) override;
  bool CeCreateProcess(const char16_t* application, const char16_t* commandLine) override;

 private:
  std::unique_ptr<CSimSession> m_session;
  const SimRegReadFault* m_regReadFault;
};

// The device holder of the tests: whether a device is held and the
// connected flag are set by the test.
class CSimDeviceSource : public IDeviceSource {
 public:
  std::shared_ptr<CSimDevice> device;
  bool held = true;
  bool connectedFlag = true;
  // For the sessions of the references it gives (SimRegReadFault).
  SimRegReadFault regReadFault;

  std::unique_ptr<IDeviceRef> TakeDeviceRef(bool* connected) override;
};

// Records the callbacks of a copy as "p<percent>", "e<code>", "f<code>", and
// cancels at the cancelAt-th progress call (1 = the first) when set.
class CRecordingCallback : public ICopyFileCallBack {
 public:
  std::vector<std::string> events;
  int cancelAt = 0;
  int lastContext = -100;

  bool OnProgress(int percent, int context) override;
  void OnError(int code, int context) override;
  void OnFinished(int code, int context) override;
  // The events joined by blanks.
  std::string Joined() const;
};

// How long a test waits for what has to come (an answer, a state, a call
// the device logs, a thread that ends): far longer than a loaded machine
// takes, so that only a fault reaches it. Only what is meant to hang or
// fail gets a short limit.
inline constexpr uint32_t kTestWaitMs = 60000;

// How long a device may hang before the test's watch lets it go on and
// counts the test as waiting for it (CDeviceHangGuard, CallBesideTheTest):
// far longer than giving a call up takes on a loaded machine, and shorter
// than the limits of calls that are to answer (kTestWaitMs), so that a call
// that is not given up on is seen as such.
inline constexpr uint32_t kHangGuardMs = 30000;

// Asks done() every 10 ms until it gives true, for at most limitMs; done().
bool WaitUntil(const std::function<bool()>& done, uint32_t limitMs = kTestWaitMs);

// How many calls of op the device's log holds.
int CallCount(const CSimDevice& device, const char* op);

// Waits (kTestWaitMs at most) until no call given up on waits for the
// device any more; false when one still does.
bool WaitUntilAnswering(CDeviceLink& link);

// Runs link.DeleteDeviceFile(path) on a thread beside the test, so that a
// delete that never returns fails the test instead of hanging it:
// untilHung() returns once the device hangs. The result: 1 deleted, 0 not,
// -1 when the call had not returned kHangGuardMs later (release() then lets
// the device go on, and the thread is joined).
int DeleteBesideTheTest(CDeviceLink& link, const char16_t* path, const std::function<void()>& untilHung,
                        const std::function<void()>& release);
// The same for any call: call()'s result (not negative), or -1 when it had
// not returned kHangGuardMs later.
int CallBesideTheTest(const std::function<int()>& call, const std::function<void()>& untilHung,
                      const std::function<void()>& release);

// For as long as it lives, the calling thread gives up on a device call
// once hung() says the device hangs (a stop request, CDeviceCallStopScope:
// kDeviceStopGraceMs later), not at a short limit: a hang in the middle of
// an operation is then the only call cut short, and the calls before it
// have the link's whole limit. hung is asked from the calling thread.
class CGiveUpOnceHung {
 public:
  explicit CGiveUpOnceHung(std::function<bool()> hung) : m_hung(std::move(hung)), m_scope(IsHung, this) {}
  CGiveUpOnceHung(const CGiveUpOnceHung&) = delete;
  CGiveUpOnceHung& operator=(const CGiveUpOnceHung&) = delete;
  // Tests of a hang: the device's gate holds a call; the device has logged
  // a fault (a session or the device object hangs) since the test was made.
  static std::function<bool()> GateHeld(CSimDevice& device, const char* gate);
  static std::function<bool()> FaultFired(CSimDevice& device);

 private:
  static bool IsHung(void* self) { return static_cast<CGiveUpOnceHung*>(self)->m_hung(); }

  std::function<bool()> m_hung;
  CDeviceCallStopScope m_scope;
};

// Lets a device that hangs (its faults, gate "g") go on after kHangGuardMs,
// so that a test that waits for it fails instead of hanging; Froze says
// whether it had to. Ends with its scope.
class CDeviceHangGuard {
 public:
  explicit CDeviceHangGuard(CSimDevice& device);
  ~CDeviceHangGuard();
  CDeviceHangGuard(const CDeviceHangGuard&) = delete;
  CDeviceHangGuard& operator=(const CDeviceHangGuard&) = delete;
  bool Froze() const { return m_froze; }

 private:
  std::atomic<bool> m_froze{false};
  std::atomic<bool> m_ended{false};
  std::thread m_watch;
};

// A test with a simulated device in a temporary folder, the fake desktop and
// a link over both.
class SimLinkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Gives both limits of the link to calls that are to answer (SetUp does):
  // kTestWaitMs, for the program's own limit of a call from the user-
  // interface thread (kDeviceCallLimitMs) was seen missed on a loaded
  // machine. A test sets a short limit only for the call meant to hang, and
  // these again before calls that are to answer.
  void UseAnsweringLimits();
  void Fixture(const char* text);
  // Puts a device file of the given bytes at folder\name with all three
  // times set to creation.
  void PutDeviceFile(const std::u16string& folder, const std::u16string& name, const std::string& bytes,
                     uint64_t creation);
  // A device file's bytes.
  std::string DeviceContent(const char16_t* path);
  // The device's creation time of a file.
  uint64_t DeviceCreation(const char16_t* path);
  // The FILETIME of a fixture time text ("2009-01-01T10:00:00").
  static uint64_t Time(const char* text);
  // The arguments of the last device call of op, as the device logs them.
  std::string LastCallArgs(const char* op) const;
  // Sum of the counts the device's CeWriteFile calls stored.
  uint64_t DeviceBytesWritten() const;

  std::u16string m_temp;
  CSimDeviceSource m_source;
  CFakeDesktopFiles m_desktop;
  std::unique_ptr<CDeviceLink> m_link;
};
