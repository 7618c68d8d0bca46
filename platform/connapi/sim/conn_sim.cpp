// The simulated phones' library calls.

#include "platform/connapi/sim/conn_sim.h"

#include <chrono>
#include <thread>

#include "platform/connapi/connapi_values.h"
#include "platform/rapi/sim/sim_log.h"

namespace {

// Answers the phone library's calls from phones held in memory. Calls that can be scripted to fail
// ask TakeFault first, then make their own checks, and end in Log, which records the call and
// wakes threads waiting on m_changed. A caller starts a side, opens a handle, uses it and gives
// back what it was lent; m_liveRecords and m_liveInfos count what is still out. One non-recursive
// mutex guards the shared state: the private helpers expect it held, except RunInstallSteps, which
// takes it step by step so that progress callbacks run unlocked.
std::string Quote(const std::u16string& text) {
  return QuoteSimText(text.c_str());
}

}  // namespace

// Needs m_mutex held, unlike the public Log() without arguments, which takes it. Handing the
// result back lets a caller log and return in one statement. The notification wakes a script's
// wait-call, which counts the entries of m_calls.
uint32_t CConnSim::Log(const char* name, const std::string& args, uint32_t result) {
  std::string text = name;
  if (!args.empty()) text += " " + args;
  text += " -> " + SimHex(result);
  m_calls.push_back({name, text});
  m_changed.notify_all();
  return result;
}

bool CConnSim::TakeFault(const char* name, uint32_t& result) {
  SFault fault;
  if (!TakeFault(name, fault)) return false;
  result = fault.result;
  return true;
}

// The fault is copied out before its entry may be erased. With count=2 the first call leaves 1 and
// the second reaches 0 and removes the entry, so the third call runs normally; count=0 skips the
// countdown and stays until the faults are cleared.
bool CConnSim::TakeFault(const char* name, SFault& fault) {
  auto found = m_faults.find(name);
  if (found == m_faults.end()) return false;
  fault = found->second;
  if (found->second.count != 0 && --found->second.count == 0) m_faults.erase(found);
  return true;
}

// The pointer leads into the m_phones vector, so it holds only under the lock and until a phone is
// added, moved or removed. Code that gives up the lock keeps the serial and looks the phone up
// again.
SSimPhone* CConnSim::FindPhone(const std::u16string& serial, bool connectedOnly) {
  for (SSimPhone& phone : m_phones)
    if (phone.facts.serial == serial && (phone.connected || !connectedOnly)) return &phone;
  return nullptr;
}

uint32_t CConnSim::ConnectedCount() const {
  uint32_t count = 0;
  for (const SSimPhone& phone : m_phones) count += phone.connected ? 1 : 0;
  return count;
}

// A scripted fault or a wrong version leaves m_dmStarted as it was. The flag does not count
// starts: after two successful calls a single DmTerminate stops this side.
uint32_t CConnSim::DmInitialize(uint32_t version) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::string args = "version=" + std::to_string(version);
  uint32_t result = 0;
  if (TakeFault("DMAPI_Initialize", result)) return Log("DMAPI_Initialize", args, result);
  if (version != kConnDmApiVersion) return Log("DMAPI_Initialize", args, kConnResultVersionNotSupported);
  m_dmStarted = true;
  return Log("DMAPI_Initialize", args, kConnResultOk);
}

// Handles still open stay in m_dmHandles, so the script's live query goes on counting them after
// the stop.
uint32_t CConnSim::DmTerminate() {
  std::lock_guard<std::mutex> lock(m_mutex);
  uint32_t result = 0;
  if (TakeFault("DMAPI_Terminate", result)) return Log("DMAPI_Terminate", "", result);
  if (!m_dmStarted) return Log("DMAPI_Terminate", "", kConnResultNotInitialized);
  m_dmStarted = false;
  return Log("DMAPI_Terminate", "", kConnResultOk);
}

uint32_t CConnSim::OpenDm(uint32_t& handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  handle = 0;
  uint32_t result = 0;
  if (TakeFault("CONAOpenDM", result)) return Log("CONAOpenDM", "", result);
  if (!m_dmStarted) return Log("CONAOpenDM", "", kConnResultNotInitialized);
  // OpenFs draws from the same counter, so a device handle and a file system handle do not share a
  // number, and passing one kind for the other is answered as an invalid handle.
  handle = m_nextHandle++;
  m_dmHandles[handle] = true;
  return Log("CONAOpenDM", "dm=" + std::to_string(handle), kConnResultOk);
}

uint32_t CConnSim::CloseDm(uint32_t handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::string args = "dm=" + std::to_string(handle);
  uint32_t result = 0;
  if (TakeFault("CONACloseDM", result)) return Log("CONACloseDM", args, result);
  if (!m_dmStarted) return Log("CONACloseDM", args, kConnResultNotInitialized);
  // erase gives the number of entries removed, so 0 means the handle was never open or is already
  // closed.
  if (!m_dmHandles.erase(handle)) return Log("CONACloseDM", args, kConnResultInvalidHandle);
  return Log("CONACloseDM", args, kConnResultOk);
}

uint32_t CConnSim::GetDeviceCount(uint32_t handle, uint32_t& count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  count = 0;
  const std::string args = "dm=" + std::to_string(handle);
  SFault fault;
  // A fault is answered before the handle is checked. With value=5 the caller is told 5 phones
  // even if two are connected, which lets a script make the count disagree with the list from
  // GetDevices; without a value the count stays 0.
  if (TakeFault("CONAGetDeviceCount", fault)) {
    if (!fault.hasValue) return Log("CONAGetDeviceCount", args, fault.result);
    count = fault.value;
    return Log("CONAGetDeviceCount", args + " count=" + std::to_string(count), fault.result);
  }
  if (!m_dmStarted) return Log("CONAGetDeviceCount", args, kConnResultNotInitialized);
  if (!m_dmHandles.count(handle)) return Log("CONAGetDeviceCount", args, kConnResultInvalidHandle);
  count = ConnectedCount();
  return Log("CONAGetDeviceCount", args + " count=" + std::to_string(count), kConnResultOk);
}

uint32_t CConnSim::GetDevices(uint32_t handle, uint32_t room, std::vector<SSimPhoneFacts>& phones) {
  std::lock_guard<std::mutex> lock(m_mutex);
  phones.clear();
  std::string args = "dm=" + std::to_string(handle) + " room=" + std::to_string(room);
  SFault fault;
  // The fault is used up here even when it is an after fault and one of the checks below then
  // fails the call with its own result.
  const bool faulted = TakeFault("CONAGetDevices", fault);
  if (faulted && !fault.after) return Log("CONAGetDevices", args, fault.result);
  if (!m_dmStarted) return Log("CONAGetDevices", args, kConnResultNotInitialized);
  if (!m_dmHandles.count(handle)) return Log("CONAGetDevices", args, kConnResultInvalidHandle);
  // Phones beyond room are left out without an error: with three connected and room=1 the caller
  // gets the first one and the normal result.
  for (const SSimPhone& phone : m_phones)
    if (phone.connected && phones.size() < room) phones.push_back(phone.facts);
  // Records count as lent even when an after fault makes the call answer a failure, so the caller
  // still owes a FreeDevices for them.
  m_liveRecords += uint32_t(phones.size());
  return Log("CONAGetDevices", args + " count=" + std::to_string(phones.size()),
             faulted ? fault.result : kConnResultOk);
}

uint32_t CConnSim::FreeDevices(uint32_t count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::string args = "count=" + std::to_string(count);
  // Giving back more than is out is refused as a whole, which keeps the unsigned counter from
  // wrapping: with 2 records live, a count of 3 changes nothing.
  if (count > m_liveRecords) return Log("CONAFreeDeviceStructure", args, kConnResultInvalidParameter);
  m_liveRecords -= count;
  return Log("CONAFreeDeviceStructure", args, kConnResultOk);
}

uint32_t CConnSim::GetDeviceType(uint32_t handle, const std::u16string& serial, uint32_t infoType,
                                 uint32_t& deviceType) {
  std::lock_guard<std::mutex> lock(m_mutex);
  deviceType = 0;
  const std::string args = "dm=" + std::to_string(handle) + " " + Quote(serial) + " type=" + SimHex(infoType);
  uint32_t result = 0;
  if (TakeFault("CONAGetDeviceInfo", result)) return Log("CONAGetDeviceInfo", args, result);
  if (!m_dmStarted) return Log("CONAGetDeviceInfo", args, kConnResultNotInitialized);
  if (!m_dmHandles.count(handle)) return Log("CONAGetDeviceInfo", args, kConnResultInvalidHandle);
  if (infoType != kConnDeviceInfoGeneral) return Log("CONAGetDeviceInfo", args, kConnResultInvalidParameter);
  // Only connected phones are searched, so a known but unplugged phone is answered as not found.
  const SSimPhone* phone = FindPhone(serial, true);
  if (!phone) return Log("CONAGetDeviceInfo", args, kConnResultDeviceNotFound);
  deviceType = phone->deviceType;
  // Only a successful call lends a structure; each one is to be matched by one FreeDeviceInfo.
  ++m_liveInfos;
  return Log("CONAGetDeviceInfo", args + " device=" + SimHex(deviceType), kConnResultOk);
}

uint32_t CConnSim::FreeDeviceInfo(uint32_t infoType) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::string args = "type=" + SimHex(infoType);
  // The test for 0 comes before the decrement because the unsigned counter would otherwise wrap to
  // 4294967295.
  if (infoType != kConnDeviceInfoGeneral || m_liveInfos == 0)
    return Log("CONAFreeDeviceInfoStructure", args, kConnResultInvalidParameter);
  --m_liveInfos;
  return Log("CONAFreeDeviceInfoStructure", args, kConnResultOk);
}

// This side has its own started flag, independent of DmInitialize; OpenFs looks at this one alone.
uint32_t CConnSim::FsInitialize(uint32_t version) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::string args = "version=" + std::to_string(version);
  uint32_t result = 0;
  if (TakeFault("FSAPI_Initialize", result)) return Log("FSAPI_Initialize", args, result);
  if (version != kConnFsApiVersion) return Log("FSAPI_Initialize", args, kConnResultVersionNotSupported);
  m_fsStarted = true;
  return Log("FSAPI_Initialize", args, kConnResultOk);
}

// As on the device side, open file system handles are kept and remain in m_fsHandles until CloseFs
// or a reset.
uint32_t CConnSim::FsTerminate() {
  std::lock_guard<std::mutex> lock(m_mutex);
  uint32_t result = 0;
  if (TakeFault("FSAPI_Terminate", result)) return Log("FSAPI_Terminate", "", result);
  if (!m_fsStarted) return Log("FSAPI_Terminate", "", kConnResultNotInitialized);
  m_fsStarted = false;
  return Log("FSAPI_Terminate", "", kConnResultOk);
}

uint32_t CConnSim::OpenFs(const std::u16string& serial, uint32_t& media, uint32_t& handle,
                          uint32_t& deviceId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  handle = 0;
  deviceId = 0;
  const std::string args = Quote(serial) + " media=" + std::to_string(media);
  uint32_t result = 0;
  if (TakeFault("CONAOpenFS", result)) return Log("CONAOpenFS", args, result);
  if (!m_fsStarted) return Log("CONAOpenFS", args, kConnResultNotInitialized);
  if (media != kConnMediaDefault) return Log("CONAOpenFS", args, kConnResultInvalidParameter);
  const SSimPhone* phone = FindPhone(serial, true);
  if (!phone) return Log("CONAOpenFS", args, kConnResultDeviceNotFound);
  handle = m_nextHandle++;
  deviceId = phone->number;
  // The handle remembers the serial and not a pointer, because plugging a phone in or out moves it
  // within m_phones.
  m_fsHandles[handle] = SFileSystem{serial, false};
  return Log("CONAOpenFS", args + " fs=" + std::to_string(handle), kConnResultOk);
}

uint32_t CConnSim::CloseFs(uint32_t handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::string args = "fs=" + std::to_string(handle);
  uint32_t result = 0;
  if (TakeFault("CONACloseFS", result)) return Log("CONACloseFS", args, result);
  if (!m_fsHandles.erase(handle)) return Log("CONACloseFS", args, kConnResultInvalidHandle);
  return Log("CONACloseFS", args, kConnResultOk);
}

uint32_t CConnSim::RegisterNotify(uint32_t handle, uint32_t action, bool hasCallback) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::string args = "fs=" + std::to_string(handle) + " action=" + std::to_string(action);
  uint32_t result = 0;
  if (TakeFault("CONARegisterFSNotifyCallback", result))
    return Log("CONARegisterFSNotifyCallback", args, result);
  auto found = m_fsHandles.find(handle);
  if (found == m_fsHandles.end()) return Log("CONARegisterFSNotifyCallback", args, kConnResultInvalidHandle);
  // A callback is required for unregistering as well as for registering; any other action is
  // refused.
  if ((action != kConnCallbackRegister && action != kConnCallbackUnregister) || !hasCallback)
    return Log("CONARegisterFSNotifyCallback", args, kConnResultInvalidParameter);
  found->second.hasCallback = action == kConnCallbackRegister;
  return Log("CONARegisterFSNotifyCallback", args, kConnResultOk);
}

// Works in three parts: check the request and copy what is needed under the lock, run the steps
// without it, then lock again to store the outcome. The single log entry is written at the end, so
// calls made by the progress callback appear before it, and a wait-call for this name waits for
// the finish.
uint32_t CConnSim::Install(const SSimInstallRequest& request, const SimProgress& progress) {
  const std::string args = "fs=" + std::to_string(request.fileSystem) +
                           " kind=" + std::to_string(request.kind) + " " + Quote(request.fileName) +
                           " options=" + SimHex(request.options) + " " + Quote(request.folder);
  std::u16string serial;
  SSimInstallScript script;
  {
    // The inner block ends this lock before RunInstallSteps, which locks the same mutex itself and
    // would otherwise deadlock.
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t result = 0;
    if (TakeFault("CONAInstallApplication", result)) return Log("CONAInstallApplication", args, result);
    auto found = m_fsHandles.find(request.fileSystem);
    if (found == m_fsHandles.end()) return Log("CONAInstallApplication", args, kConnResultInvalidHandle);
    if (request.kind != kConnApplicationSis || request.fileName.empty())
      return Log("CONAInstallApplication", args, kConnResultInvalidParameter);
    if (!request.packageFound) return Log("CONAInstallApplication", args, kConnResultFileNotFound);
    const SSimPhone* phone = FindPhone(found->second.serial, true);
    if (!phone) return Log("CONAInstallApplication", args, kConnResultDeviceNotFound);
    serial = phone->facts.serial;
    // The copy fixes the script for this run; a later install command for the phone affects only
    // later installations.
    script = phone->install;
  }
  uint32_t reports = 0;
  uint32_t result = RunInstallSteps(serial, script, progress, reports);
  std::lock_guard<std::mutex> lock(m_mutex);
  // The phone may have been unplugged or removed during the last report, after the final check in
  // RunInstallSteps, so it is looked up anew. A success then becomes device not found, while a
  // failure already decided is kept.
  SSimPhone* phone = FindPhone(serial, true);
  if (!phone && result == kConnResultOk) result = kConnResultDeviceNotFound;
  if (result == kConnResultOk) {
    // Installing the same file name twice replaces the stored file but adds a second entry to
    // installed.
    phone->files[u"C:\\Data\\Installs\\" + request.fileName] = request.package;
    phone->installed.push_back({request.fileName, request.folder, request.kind, request.options});
  }
  return Log("CONAInstallApplication", args + " reports=" + std::to_string(reports), result);
}

uint32_t CConnSim::RunInstallSteps(const std::u16string& serial, const SSimInstallScript& script,
                                   const SimProgress& progress, uint32_t& reports) {
  // Without a callback the report is still counted and the installation goes on. Of the callback's
  // answers only kConnResultCancelled has an effect.
  auto report = [&](uint32_t value) {
    ++reports;
    return progress ? progress(kConnStateInstalling, value) : kConnResultOk;
  };
  if (report(kConnProgressNone) == kConnResultCancelled) return kConnResultCancelled;
  for (uint32_t step = 1; step <= script.steps; ++step) {
    // The delay is slept before the lock is taken, so other calls and script commands proceed
    // meanwhile.
    if (script.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(script.delayMs));
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!script.gate.empty() && step == script.gateStep) {
      // A reset empties m_gates and m_phones, and a script may add the same serial again before
      // this thread wakes. Comparing the counter with its value from before the wait ends the wait
      // even then.
      const uint64_t resets = m_resets;
      // The count goes up before the notification so that a script in wait-gate sees this
      // installation. If the gate is already released, the wait returns without giving up the
      // lock, and the script does not see the count rise.
      ++m_waiting[script.gate];
      m_changed.notify_all();
      m_changed.wait(lock,
                     [&] { return m_gates[script.gate] || m_resets != resets || !FindPhone(serial, true); });
      --m_waiting[script.gate];
    }
    if (step == script.disconnectStep)
      if (SSimPhone* phone = FindPhone(serial, true)) phone->connected = false;
    // Covers an unplugging by this step, by a command or by a reset during the wait. With 4 steps
    // and disconnectStep 3 the caller gets the first report, 25 and 50, then device not found,
    // with reports at 3.
    if (!FindPhone(serial, true)) return kConnResultDeviceNotFound;
    lock.unlock();
    // Integer division rounds down: 3 steps report 33, 66 and 100. SetInstall allows 1 to 1000
    // steps, so the divisor is not 0 and the product stays at or below 100000.
    if (report(step * 100 / script.steps) == kConnResultCancelled) return kConnResultCancelled;
  }
  return script.result;
}

// Returns a copy made under the lock, so the caller can read it while other threads add calls.
std::vector<std::string> CConnSim::Log() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> lines;
  for (const SCall& call : m_calls) lines.push_back(call.text);
  return lines;
}

std::vector<std::string> CConnSim::CallNames() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> names;
  for (const SCall& call : m_calls) names.push_back(call.name);
  return names;
}
