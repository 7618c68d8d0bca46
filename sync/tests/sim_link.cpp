/*
 * Puts a simulated device behind the interfaces the device link works with, so that tests can run
 * the link without hardware. A source hands out references to the device, a reference opens a
 * session, and the session passes calls on to the simulator, translating handles, registry keys
 * and find data on the way. Helpers beside it bound the time a hanging call may take, by running
 * the call or a watch on a second thread. The SimLinkTest fixture ties these together: it creates
 * the device in a temporary folder, builds the link over it and the fake desktop, and reads
 * results from the device's files and call log.
 */
#include "sync/tests/sim_link.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/sys/file.h"
#include "foundation/sys/temp.h"
#include "platform/rapi/sim/sim_script.h"
#include "sync/device_info.h"

namespace {

// The invalid value is translated by name and not just cast, so that callers can compare a failed
// open with kDeviceInvalidHandle whatever the two constants are.
DeviceHandle ToHandle(uint32_t value) {
  return value == kSimInvalidValue ? kDeviceInvalidHandle : DeviceHandle(value);
}

// The inverse of ToHandle. Narrowing to 32 bits loses nothing for a handle that came from
// ToHandle, as it started as a uint32_t.
uint32_t FromHandle(DeviceHandle handle) {
  return handle == kDeviceInvalidHandle ? kSimInvalidValue : uint32_t(handle);
}

void CopyFindData(const SSimFindData& from, SFileFindData* to) {
  to->attributes = from.attributes;
  to->creationTime = from.creationTime;
  to->lastAccessTime = from.lastAccessTime;
  to->lastWriteTime = from.lastWriteTime;
  to->size = from.size;
  to->oid = from.oid;
  to->name = CString(from.name.c_str());
}

// Shares ownership of the device, so a test may put another device into the source while this
// reference is in use. The fault is only pointed to: its owner must outlive the reference and the
// sessions opened from it.
class CSimDeviceRef : public IDeviceRef {
 public:
  CSimDeviceRef(std::shared_ptr<CSimDevice> device, const SimRegReadFault* regReadFault)
      : m_device(std::move(device)), m_regReadFault(regReadFault) {}
  int GetConnectionStatus() override { return m_device->ConnectionStatus(); }
  bool GetIdentity(CDeviceInfo& out) override {
    SSimFacts facts;
    if (!m_device->DeviceInfo(&facts)) return false;
    out.DeviceId = facts.id;
    out.VersionMajor = facts.osMajor;
    out.VersionMinor = facts.osMinor;
    out.Name = CString(facts.name.c_str());
    out.Platform = CString(facts.platform.c_str());
    return true;
  }
  std::unique_ptr<IDeviceSession> OpenSession() override {
    std::unique_ptr<CSimSession> session = m_device->CreateSession();
    // The session is wrapped only after CeRapiInit succeeded, because the destructor of
    // CSimDeviceSession calls CeRapiUninit. A failed start therefore gives null without an uninit.
    if (!session || session->CeRapiInit() != kSimHrOk) return nullptr;
    return std::make_unique<CSimDeviceSession>(std::move(session), m_regReadFault);
  }

 private:
  std::shared_ptr<CSimDevice> m_device;
  const SimRegReadFault* m_regReadFault;
};

}  // namespace

long CSimDeviceSession::CeRegOpenKeyEx(uint32_t root, const char16_t* subKey, uintptr_t* key) {
  // The simulator's keys have 32 bits and the interface's are uintptr_t, so the key goes through a
  // local. It is handed on whatever the result, and starts at 0 so that a failed open does not
  // pass on an indeterminate value.
  uint32_t opened = 0;
  const long result = long(m_session->CeRegOpenKeyEx(root, subKey, &opened));
  *key = opened;
  return result;
}

long CSimDeviceSession::CeRegQueryValueEx(uintptr_t key, const char16_t* name, uint32_t* type, uint8_t* data,
                                          uint32_t* size) {
  constexpr long kErrorNotReady = 21;
  // Both the pointer and the function it points to may be empty, so both are tested before the
  // call. A null name is asked about as an empty one, since a std::u16string cannot be made from
  // null. When the fault fires, the simulator is not called, and type, data and size stay as the
  // caller left them.
  if (m_regReadFault && *m_regReadFault && (*m_regReadFault)(name ? name : u"")) return kErrorNotReady;
  return long(m_session->CeRegQueryValueEx(uint32_t(key), name, type, data, size));
}

long CSimDeviceSession::CeRegDeleteValue(uintptr_t key, const char16_t* name) {
  return long(m_session->CeRegDeleteValue(uint32_t(key), name));
}

long CSimDeviceSession::CeRegCloseKey(uintptr_t key) {
  return long(m_session->CeRegCloseKey(uint32_t(key)));
}

uint32_t CSimDeviceSession::CeGetTempPath(uint32_t length, char16_t* buffer) {
  return m_session->CeGetTempPath(length, buffer);
}

uint32_t CSimDeviceSession::CeGetFileAttributes(const char16_t* path) {
  return m_session->CeGetFileAttributes(path);
}

DeviceHandle CSimDeviceSession::CeFindFirstFile(const char16_t* pattern, SFileFindData* data) {
  SSimFindData entry;
  const uint32_t find = m_session->CeFindFirstFile(pattern, &entry);
  // On failure data is left untouched, as entry then holds no result.
  if (find != kSimInvalidValue) CopyFindData(entry, data);
  return ToHandle(find);
}

bool CSimDeviceSession::CeFindNextFile(DeviceHandle find, SFileFindData* data) {
  SSimFindData entry;
  if (!m_session->CeFindNextFile(FromHandle(find), &entry)) return false;
  CopyFindData(entry, data);
  return true;
}

bool CSimDeviceSession::CeFindClose(DeviceHandle find) {
  return m_session->CeFindClose(FromHandle(find));
}

DeviceHandle CSimDeviceSession::CeCreateFile(const char16_t* path, uint32_t access, uint32_t share,
                                             uint32_t disposition, uint32_t attributes) {
  return ToHandle(m_session->CeCreateFile(path, access, share, disposition, attributes));
}

bool CSimDeviceSession::CeReadFile(DeviceHandle file, void* buffer, uint32_t count, uint32_t* done) {
  return m_session->CeReadFile(FromHandle(file), buffer, count, done);
}

bool CSimDeviceSession::CeWriteFile(DeviceHandle file, const void* data, uint32_t count, uint32_t* done) {
  return m_session->CeWriteFile(FromHandle(file), data, count, done);
}

uint32_t CSimDeviceSession::CeSetFilePointer(DeviceHandle file, int32_t distanceLow, int32_t* distanceHigh,
                                             uint32_t method) {
  return m_session->CeSetFilePointer(FromHandle(file), distanceLow, distanceHigh, method);
}

uint32_t CSimDeviceSession::CeGetFileSize(DeviceHandle file, uint32_t* sizeHigh) {
  return m_session->CeGetFileSize(FromHandle(file), sizeHigh);
}

bool CSimDeviceSession::CeGetFileTime(DeviceHandle file, uint64_t* creation, uint64_t* lastAccess,
                                      uint64_t* lastWrite) {
  return m_session->CeGetFileTime(FromHandle(file), creation, lastAccess, lastWrite);
}

bool CSimDeviceSession::CeSetFileTime(DeviceHandle file, const uint64_t* creation, const uint64_t* lastAccess,
                                      const uint64_t* lastWrite) {
  return m_session->CeSetFileTime(FromHandle(file), creation, lastAccess, lastWrite);
}

bool CSimDeviceSession::CeSetEndOfFile(DeviceHandle file) {
  return m_session->CeSetEndOfFile(FromHandle(file));
}

bool CSimDeviceSession::CeCloseHandle(DeviceHandle handle) {
  return m_session->CeCloseHandle(FromHandle(handle));
}

bool CSimDeviceSession::CeDeleteFile(const char16_t* path) {
  return m_session->CeDeleteFile(path);
}

bool CSimDeviceSession::CeCreateDirectory(const char16_t* path) {
  return m_session->CeCreateDirectory(path);
}

bool CSimDeviceSession::CeMoveFile(const char16_t* from, const char16_t* to) {
  return m_session->CeMoveFile(from, to);
}

bool CSimDeviceSession::CeCreateProcess(const char16_t* application, const char16_t* commandLine) {
  SSimProcessInfo info;
  if (!m_session->CeCreateProcess(application, commandLine, &info)) return false;
  // The interface reports only whether the process started, so the caller never sees these two
  // handles and they have to be closed here. They are the simulator's own values and need no
  // FromHandle.
  m_session->CeCloseHandle(info.thread);
  m_session->CeCloseHandle(info.process);
  return true;
}

// connected is written before the early return, so it is valid even when the result is null. The
// two answers are independent: held with connectedFlag false still gives a reference. The address
// of regReadFault is passed, not a copy, so a fault set later also reaches sessions that are
// already open.
std::unique_ptr<IDeviceRef> CSimDeviceSource::TakeDeviceRef(bool* connected) {
  *connected = held && connectedFlag;
  if (!held || !device) return nullptr;
  return std::make_unique<CSimDeviceRef>(device, &regReadFault);
}

bool CRecordingCallback::OnProgress(int percent, int context) {
  lastContext = context;
  events.push_back("p" + std::to_string(percent));
  // The size of events is the counter, and it includes entries made by OnError and OnFinished.
  // With cancelAt 2 and an empty start, the first call compares 1 < 2 and goes on, the second 2 <
  // 2 and cancels.
  return cancelAt == 0 || int(events.size()) < cancelAt;
}

void CRecordingCallback::OnError(int code, int context) {
  lastContext = context;
  events.push_back("e" + std::to_string(code));
}

void CRecordingCallback::OnFinished(int code, int context) {
  lastContext = context;
  events.push_back("f" + std::to_string(code));
}

std::string CRecordingCallback::Joined() const {
  std::string text;
  for (const std::string& event : events) text += (text.empty() ? "" : " ") + event;
  return text;
}

bool WaitUntil(const std::function<bool()>& done, uint32_t limitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  // done is asked before the clock is read, so even a limit of 0 asks once. The limit is checked
  // only between calls: a done that blocks holds this up for as long as it blocks.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::function<bool()> CGiveUpOnceHung::GateHeld(CSimDevice& device, const char* gate) {
  // The gate's name is copied into the function, which may outlive the caller's text. The device
  // is held by reference and must outlive it.
  return [&device, name = std::string(gate)] { return device.WaitGateHeld(name, 0); };
}

std::function<bool()> CGiveUpOnceHung::FaultFired(CSimDevice& device) {
  // The count is taken when the function is made, so make it before the call that is to hang. With
  // 2 faults logged by then, it gives true from the third on.
  const int before = CallCount(device, "fault");
  return [&device, before] { return CallCount(device, "fault") > before; };
}

int CallCount(const CSimDevice& device, const char* op) {
  int count = 0;
  for (const SSimCall& call : device.Calls()) count += call.op == op ? 1 : 0;
  return count;
}

bool WaitUntilAnswering(CDeviceLink& link) {
  return WaitUntil([&link] { return !link.HasCallsWaitingForTheDevice(); });
}

int DeleteBesideTheTest(CDeviceLink& link, const char16_t* path, const std::function<void()>& untilHung,
                        const std::function<void()>& release) {
  // The bool becomes 1 or 0 because -1 is kept for a call that did not return.
  return CallBesideTheTest([&] { return link.DeleteDeviceFile(path) ? 1 : 0; }, untilHung, release);
}

// -1 marks a call still running, which is why call must not give a negative result: it would be
// waited for until the limit and then reported as hanging.
int CallBesideTheTest(const std::function<int()>& call, const std::function<void()>& untilHung,
                      const std::function<void()>& release) {
  std::atomic<int> result{-1};
  std::thread caller([&] { result = call(); });
  untilHung();
  WaitUntil([&result] { return result >= 0; }, kHangGuardMs);
  // The result is read before release, so a call that ends only because the device was let go
  // still counts as hanging, -1.
  const int returned = result;
  if (returned < 0) release();
  // The thread uses this function's locals by reference, and destroying a joinable std::thread
  // ends the program, so it is joined on both paths.
  caller.join();
  return returned;
}

CDeviceHangGuard::CDeviceHangGuard(CSimDevice& device) {
  m_watch = std::thread([this, &device] {
    if (WaitUntil([this] { return m_ended.load(); }, kHangGuardMs)) return;
    // Set before the device is let go, so that a test whose call returns because of the release
    // already sees Froze as true.
    m_froze = true;
    device.ClearFaults();
    device.ReleaseGate("g");
  });
}

CDeviceHangGuard::~CDeviceHangGuard() {
  // Ends the watch at its next look, at most about 10 ms later. Without it the join would last
  // until kHangGuardMs had passed. The device must outlive the guard, as the watch may use it
  // until the join.
  m_ended = true;
  m_watch.join();
}

void SimLinkTest::SetUp() {
  ASSERT_TRUE(JyxCreateTempFolder(m_temp));
  std::string error;
  m_source.device = CSimDevice::Create(m_temp + u"\\device", &error);
  ASSERT_TRUE(m_source.device) << error;
  m_link = std::make_unique<CDeviceLink>(m_source, m_desktop);
  UseAnsweringLimits();
}

void SimLinkTest::UseAnsweringLimits() {
  m_link->SetCallLimit(kTestWaitMs);
  m_link->SetSessionCallLimit(kTestWaitMs);
}

// Goes from user to used: the link, then the device, then the folder the device was created in.
// googletest also calls this when SetUp failed half-way, so the link or the device may be null and
// m_temp empty.
void SimLinkTest::TearDown() {
  m_link.reset();
  m_source.device.reset();
  if (!m_temp.empty()) JyxRemoveTree(m_temp.c_str());
}

void SimLinkTest::Fixture(const char* text) {
  std::string error;
  // A failed ASSERT leaves only this helper; the test goes on with the failure recorded.
  ASSERT_TRUE(RunSimScript(*m_source.device, text, &error)) << error;
}

void SimLinkTest::PutDeviceFile(const std::u16string& folder, const std::u16string& name,
                                const std::string& bytes, uint64_t creation) {
  std::vector<std::u16string> parts;
  // Starts behind the leading backslash, which folder must have. For \Backups\Sub (12 characters)
  // the first part is characters 1 to 7, start becomes 9, and the rest, Sub, ends at 12. A
  // trailing backslash adds no empty part.
  size_t start = 1;
  while (start < folder.size()) {
    const size_t slash = folder.find(u'\\', start);
    const size_t end = slash == std::u16string::npos ? folder.size() : slash;
    parts.push_back(folder.substr(start, end - start));
    start = end + 1;
  }
  SSimEntrySpec folderSpec;
  ASSERT_EQ(m_source.device->PutFolder(parts, folderSpec), kSimOk);
  parts.push_back(name);
  SSimContent content;
  content.kind = SSimContent::EKind::Bytes;
  content.bytes = bytes;
  SSimEntrySpec spec;
  spec.creation = spec.lastAccess = spec.lastWrite = creation;
  std::string error;
  ASSERT_EQ(m_source.device->PutFile(parts, content, spec, &error), kSimOk) << error;
}

std::string SimLinkTest::DeviceContent(const char16_t* path) {
  std::string content;
  // EXPECT and not ASSERT, which can only be used in functions that return void.
  EXPECT_EQ(m_source.device->ReadFileContent(path, &content), kSimOk);
  return content;
}

uint64_t SimLinkTest::DeviceCreation(const char16_t* path) {
  SSimFindData entry;
  EXPECT_EQ(m_source.device->Stat(path, &entry), kSimOk);
  return entry.creationTime;
}

uint64_t SimLinkTest::Time(const char* text) {
  uint64_t time = 0;
  EXPECT_TRUE(ParseSimTime(text, &time));
  return time;
}

std::string SimLinkTest::LastCallArgs(const char* op) const {
  std::string args;
  for (const SSimCall& call : m_source.device->Calls()) {
    // Later matches overwrite earlier ones. An empty result can also mean that op was never
    // called.
    if (call.op == op) args = call.args;
  }
  return args;
}

uint64_t SimLinkTest::DeviceBytesWritten() const {
  uint64_t total = 0;
  for (const SSimCall& call : m_source.device->Calls()) {
    // Adds up what was written, not file sizes: writing 5000 bytes twice to the same place counts
    // 10000.
    if (call.op == "CeWriteFile") total += call.result;
  }
  return total;
}
