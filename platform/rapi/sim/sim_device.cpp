/*
 * Carries the device's connection changes, fixture calls, hanging faults and gates, and the waits
 * that tests make on them. Public calls take m_mutex and hand the work to the file system, the
 * registry, the fault list or the log. Everything that waits does so on the one condition variable
 * m_changed and tests its own condition again at each wake-up, so a notification meant for another
 * waiter does no more than cause another test. Waiting gives up the lock, so connection state must
 * be read again afterwards. The private helpers Log, HangWhileFaulted, PassGate and Pause expect
 * the caller to hold the lock already.
 */
#include "platform/rapi/sim/sim_device.h"

#include <algorithm>
#include <chrono>

#include "foundation/sys/codepage.h"
#include "platform/rapi/sim/sim_names.h"
#include "platform/rapi/sim/sim_session.h"

CSimDevice::CSimDevice() : m_files(m_handles), m_registry(m_handles) {}

std::shared_ptr<CSimDevice> CSimDevice::Create(const std::u16string& hostFolder, std::string* error) {
  // The constructor is private, so std::make_shared cannot reach it. The shared_ptr is needed all
  // the same: CreateSession calls shared_from_this.
  std::shared_ptr<CSimDevice> device(new CSimDevice());
  if (!device->m_files.Init(hostFolder, error)) return nullptr;
  // Runs after Init, which sets the host folder that new entries are made in. No lock is taken,
  // since nobody else has the device yet.
  if (device->MakeTempFolder() != kSimOk) {
    if (error) *error = "cannot make the temporary folder";
    return nullptr;
  }
  return device;
}

CSimDevice::~CSimDevice() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the lock so that a waiter cannot test the flag, miss the notification and then
    // sleep on.
    m_destroying = true;
  }
  m_changed.notify_all();
  // Joined without the lock, so that a thread which needs it to finish can take it. The members
  // are still alive here; they go after this body.
  for (std::thread& thread : m_threads) {
    if (thread.joinable()) thread.join();
  }
}

uint32_t CSimDevice::MakeTempFolder() {
  std::vector<std::u16string> parts;
  uint32_t error = kSimOk;
  if (!SplitDevicePath(m_facts.tempPath, parts, &error)) return error;
  return m_files.PutFolder(parts, SSimEntrySpec{});
}

// The caller holds m_mutex. The notification wakes WaitForCall, which sees the new entry once the
// caller gives up the lock.
void CSimDevice::Log(uint32_t session, std::string op, std::string args, uint64_t result, uint32_t error) {
  m_log.Add(SSimCall{session, std::move(op), std::move(args), result, error});
  m_changed.notify_all();
}

SSimFacts CSimDevice::Facts() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_facts;
}

void CSimDevice::SetFacts(const SSimFacts& facts) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_facts = facts;
  MakeTempFolder();
}

bool CSimDevice::IsConnected() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_connected;
}

void CSimDevice::HangWhileFaulted(std::unique_lock<std::mutex>& lock) {
  // The connection is tested first, so a disconnected device uses up no firing of the fault.
  if (!m_connected || !m_faults.Take(ESimFault::DeviceHang)) return;
  Log(0, "fault", SimFaultName(ESimFault::DeviceHang), 1, 0);
  // The epoch is remembered because a spent or cleared fault leaves nothing to wait on. If it is 4
  // here, ClearFaults makes it 5 and the wait ends; adding another fault leaves it at 4 and the
  // wait goes on.
  const uint64_t epoch = m_faultEpoch;
  m_changed.wait(lock, [&] { return !m_connected || m_destroying || m_faultEpoch != epoch; });
}

int32_t CSimDevice::ConnectionStatus() {
  std::unique_lock<std::mutex> lock(m_mutex);
  HangWhileFaulted(lock);
  // Read after the possible hang, which may have ended through a disconnect. A Status fault is
  // used up only while connected.
  const int32_t status = m_connected ? m_faults.Status() : 0;
  // The cast to 32 bits keeps a negative status short in the 64-bit result: -1 is logged as
  // 4294967295, not as 18446744073709551615.
  Log(0, "GetConnectionStatus", "", static_cast<uint32_t>(status), 0);
  return status;
}

bool CSimDevice::DeviceInfo(SSimFacts* facts) {
  std::unique_lock<std::mutex> lock(m_mutex);
  HangWhileFaulted(lock);
  Log(0, "GetDeviceInfo", "", m_connected ? 1 : 0, m_connected ? kSimOk : kSimErrNotConnected);
  if (!m_connected) return false;
  *facts = m_facts;
  return true;
}

void CSimDevice::NotifyConnection(bool connected) {
  std::function<void(bool)> listener;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copied under the lock and called without it, so a listener may call back into the device;
    // std::mutex cannot be locked twice by one thread.
    listener = m_listener;
  }
  if (listener) listener(connected);
}

void CSimDevice::Connect() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Connecting twice changes nothing: no new generation, no log entry and no call of the
    // listener.
    if (m_connected) return;
    m_connected = true;
    // Sessions are given the generation they were made in. After one disconnect and reconnect it
    // goes from 1 to 2, which tells older sessions from new ones.
    ++m_generation;
    Log(0, "connect", "", 1, 0);
  }
  m_changed.notify_all();
  NotifyConnection(true);
}

void CSimDevice::Disconnect() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_connected) return;
    m_connected = false;
    Log(0, "disconnect", "", 0, 0);
  }
  m_changed.notify_all();
  NotifyConnection(false);
}

void CSimDevice::SetConnectionListener(std::function<void(bool connected)> listener) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listener = std::move(listener);
}

std::unique_ptr<CSimSession> CSimDevice::CreateSession() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_connected && m_faults.Take(ESimFault::SessionHang)) {
    Log(0, "fault", SimFaultName(ESimFault::SessionHang), 1, 0);
    const uint64_t epoch = m_faultEpoch;
    m_changed.wait(lock, [&] { return !m_connected || m_destroying || m_faultEpoch != epoch; });
  }
  // Tested after the wait too, since a disconnect or the destructor may have ended it.
  if (!m_connected || m_destroying) {
    Log(0, "CreateSession", "", 0, kSimErrNotConnected);
    return nullptr;
  }
  // Sessions and holds draw their numbers from the same counter, so a session's id differs from
  // the owner of the holds.
  const uint32_t id = NextOwner();
  Log(0, "CreateSession", "", id, 0);
  return std::unique_ptr<CSimSession>(new CSimSession(shared_from_this(), id, m_generation));
}

uint32_t CSimDevice::PutFolder(const std::vector<std::u16string>& parts, const SSimEntrySpec& spec) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_files.PutFolder(parts, spec);
}

uint32_t CSimDevice::PutFile(const std::vector<std::u16string>& parts, const SSimContent& content,
                             const SSimEntrySpec& spec, std::string* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_files.PutFile(parts, content, spec, error);
}

uint32_t CSimDevice::Stat(std::u16string_view path, SSimFindData* entry, std::u16string* hostPath) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_files.Stat(path, entry, hostPath);
}

uint32_t CSimDevice::AppendToFile(std::u16string_view path, const SSimContent& content, std::string* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const uint32_t result = m_files.Append(path, content, error);
  Log(0, "append", JyxUtf16ToUtf8(path), result == kSimOk ? 1 : 0, result);
  return result;
}

uint32_t CSimDevice::HoldFile(std::u16string_view path, uint32_t access, uint32_t share, uint32_t* handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // One owner for every hold, none of a session's or a program's.
  if (m_holdOwner == 0) m_holdOwner = NextOwner();
  bool existed = false;
  const uint32_t result =
      m_files.Open(path, access, share, kSimOpenExisting, kSimAttrNormal, m_holdOwner, handle, &existed);
  // Remembered so that ReleaseFile closes holds only, and refuses a handle that a session or a
  // program opened.
  if (result == kSimOk) m_holds.push_back(*handle);
  Log(0, "hold", JyxUtf16ToUtf8(path), result == kSimOk ? *handle : 0, result);
  return result;
}

bool CSimDevice::ReleaseFile(uint32_t handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = std::find(m_holds.begin(), m_holds.end(), handle);
  if (it == m_holds.end()) return false;
  // Forgotten before closing, so a second release of the same handle gives false.
  m_holds.erase(it);
  return m_files.Close(handle) == kSimOk;
}

uint32_t CSimDevice::ReadFileContent(std::u16string_view path, std::string* content) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_files.ReadAll(path, content);
}

bool CSimDevice::PutRegKey(uint32_t root, std::u16string_view path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_registry.PutKey(root, path);
}

bool CSimDevice::PutRegValue(uint32_t root, std::u16string_view path, std::u16string_view name, uint32_t type,
                             const std::string& bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_registry.PutValue(root, path, name, type, bytes);
}

bool CSimDevice::GetRegValue(uint32_t root, std::u16string_view path, std::u16string_view name,
                             uint32_t* type, std::string* bytes) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_registry.GetValue(root, path, name, type, bytes);
}

bool CSimDevice::HasRegKey(uint32_t root, std::u16string_view path) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_registry.HasKey(root, path);
}

void CSimDevice::AddFault(SSimFault fault) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Closes a gate that an earlier ReleaseGate left open; otherwise the new fault would not hold
    // its block. The name must be read before the fault is moved away below.
    if (fault.kind == ESimFault::Gate) m_gates[fault.gate].open = false;
    m_faults.Add(std::move(fault));
  }
  m_changed.notify_all();
}

void CSimDevice::ClearFaults() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.Clear();
    // Frees the calls that wait in HangWhileFaulted and CreateSession. Gates are not opened: a
    // call waiting at one stays until ReleaseGate or its abort condition.
    ++m_faultEpoch;
  }
  // A session that hangs goes on.
  m_changed.notify_all();
}

std::vector<SSimFault> CSimDevice::Faults() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_faults.All();
}

bool CSimDevice::TakeFault(ESimFault kind) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_faults.Take(kind)) return false;
  Log(0, "fault", SimFaultName(kind), 1, 0);
  return true;
}

void CSimDevice::ArmGate(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_gates[name].open = false;
}

void CSimDevice::ReleaseGate(const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The gate stays open for later calls until it is armed again. A name not seen before becomes
    // an open gate, so the release may come before the call it is meant for.
    m_gates[name].open = true;
  }
  m_changed.notify_all();
}

bool CSimDevice::WaitGateHeld(const std::string& name, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // An unknown name makes a closed gate with nobody waiting. The reference stays valid during the
  // wait, as std::map does not move its elements when others are added.
  SGate& gate = m_gates[name];
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return gate.held > 0; });
}

bool CSimDevice::PassGate(std::unique_lock<std::mutex>& lock, const std::string& name,
                          const std::function<bool()>& abort) {
  SGate& gate = m_gates[name];
  if (gate.open) return true;
  // A count, not a flag, since several calls may wait at one gate. The notification wakes
  // WaitGateHeld.
  ++gate.held;
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return gate.open || abort(); });
  --gate.held;
  // Abort wins when both came true: a call whose gate opened after its connection ended must not
  // go on.
  return !abort();
}

bool CSimDevice::Pause(std::unique_lock<std::mutex>& lock, uint32_t ms, const std::function<bool()>& abort) {
  if (ms == 0) return !abort();
  // The predicate form keeps sleeping through unrelated notifications, such as those from Log,
  // until the full time is over or abort() holds.
  m_changed.wait_for(lock, std::chrono::milliseconds(ms), abort);
  return !abort();
}

std::vector<SSimCall> CSimDevice::Calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::vector<SSimCall>(m_log.Calls().begin(), m_log.Calls().end());
}

bool CSimDevice::WaitForCall(const std::string& op, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    // The whole log is searched, so a call made before the wait counts too. To wait for a new one,
    // call ClearCalls before the action that causes it.
    for (const SSimCall& call : m_log.Calls()) {
      if (call.op == op) return true;
    }
    return false;
  });
}

void CSimDevice::ClearCalls() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_log.Clear();
}
