// Session set-up, last errors, the registry calls and the calls on paths.
// The calls on open files are in sim_session_files.cpp.

#include "platform/rapi/sim/sim_session.h"

#include "platform/rapi/sim/sim_device.h"
#include "platform/rapi/sim/sim_names.h"

namespace {

// Registry, path, search and process calls are carried out here on a simulated device that several
// sessions may share. Such a call takes the device's mutex, asks Ready whether the session may go
// on, checks that the handle belongs to it, passes the work to the device's registry or file
// store, and ends in Finish, which logs it and sets the thread's last error. CeRapiInit has to
// succeed first, since Ready refuses the calls until then. The sets of keys, files, finds and
// process handles record what the session owns, and CloseAll empties them.
std::u16string_view NameOrDefault(const char16_t* name) {
  return name ? std::u16string_view(name) : u"";
}

}  // namespace

// The generation is fixed here and never updated, so Ready can tell a session made for one
// connection from the device's present one.
CSimSession::CSimSession(std::shared_ptr<CSimDevice> device, uint32_t id, uint64_t generation)
    : m_device(std::move(device)), m_id(id), m_generation(generation) {}

// The lock is a local of the body and is released before the members are destroyed, so the mutex
// still exists at that point even if m_device holds the last reference to the device.
CSimSession::~CSimSession() {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  CloseAll();
  m_device->Log(m_id, "release", "", 0, 0);
}

// The caller holds the device's lock. Files and keys are also known to the device's stores, which
// drop them by session id; finds and process handles are only forgotten here, and nothing in this
// step stops a started program.
void CSimSession::CloseAll() {
  m_device->m_files.CloseOwned(m_id);
  m_device->m_registry.CloseOwned(m_id);
  m_files.clear();
  m_keys.clear();
  m_finds.clear();
  m_processes.clear();
}

void CSimSession::Cancel() {
  // Set before the lock is taken and the waiters are woken, so a waiter that tests its condition
  // under the lock either sees the flag at once or is already waiting when notify_all comes.
  m_cancelled = true;
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  m_device->m_changed.notify_all();
}

// Writes *error only when it refuses, so callers set it to kSimOk beforehand and can go on using
// it after a true result. The caller must hold the device's lock, because the connection state is
// read here.
bool CSimSession::Ready(uint32_t* error) const {
  // Comes before the set-up check, so a disconnected session reports kSimErrNotConnected even if
  // it was never initialised. A differing generation counts as disconnected although m_connected
  // may be true again.
  if (m_cancelled || !m_device->m_connected || m_device->m_generation != m_generation) {
    *error = kSimErrNotConnected;
    return false;
  }
  if (!m_initialised) {
    *error = kSimErrNotReady;
    return false;
  }
  return true;
}

void CSimSession::SetLastError(uint32_t error) const {
  m_lastErrors.Set(error);
}

// Called with the device's lock held, as it writes to the device's log. Only kSimOk gives true, so
// a call that succeeds with another last error, as CeCreateFile can, must not return this result.
bool CSimSession::Finish(const char* op, std::string args, uint64_t result, uint32_t error) const {
  m_device->Log(m_id, op, std::move(args), result, error);
  SetLastError(error);
  return error == kSimOk;
}

uint32_t CSimSession::CeGetLastError() const {
  return m_lastErrors.Get();
}

uint32_t CSimSession::CeRapiInit() {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t hr = kSimHrOk;
  // Tested before the fault, so a RefuseSession fault is not asked for while the device is out of
  // reach.
  if (!m_device->m_connected || m_device->m_generation != m_generation) {
    hr = kSimHrNotConnected;
  } else if (m_device->m_faults.Take(ESimFault::RefuseSession)) {
    hr = kSimHrFail;
  } else {
    m_initialised = true;
  }
  m_device->Log(m_id, "CeRapiInit", "", hr, 0);
  return hr;
}

uint32_t CSimSession::CeRapiUninit() {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  // Taken before the flag is cleared: a second CeRapiUninit in a row gives kSimHrFail, though it
  // still runs CloseAll, which then finds nothing left.
  const uint32_t hr = m_initialised ? kSimHrOk : kSimHrFail;
  m_initialised = false;
  CloseAll();
  m_device->Log(m_id, "CeRapiUninit", "", hr, 0);
  return hr;
}

// The four roots have consecutive values and need no opening, so 0x80000002 passes for every
// session, while 0x80000004 passes only if this session opened it and has not closed it.
bool CSimSession::OwnsKey(uint32_t key) const {
  return (key >= kSimHkeyClassesRoot && key <= kSimHkeyUsers) || m_keys.count(key) != 0;
}

// Shared body of the open and create calls; op selects the registry call and is also the name in
// the log. *result becomes 0 when a ready session fails to open the key, but is left alone when
// Ready refuses.
uint32_t CSimSession::OpenKey(const char* op, uint32_t key, const char16_t* subKey, uint32_t* result,
                              uint32_t* disposition) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  uint32_t opened = 0;
  if (!result) {
    error = kSimErrInvalidParameter;
  } else if (Ready(&error)) {
    CSimRegistry& registry = m_device->m_registry;
    if (!OwnsKey(key)) {
      error = kSimErrInvalidHandle;
    } else {
      // The comparison is by text, since comparing two char pointers would test addresses. The new
      // key is tagged with m_id, which lets CloseOwned find it later.
      error = op == std::string("CeRegCreateKeyEx")
                  ? registry.CreateKey(key, NameOrDefault(subKey), m_id, &opened, disposition)
                  : registry.OpenKey(key, NameOrDefault(subKey), m_id, &opened);
    }
    // Without this entry OwnsKey would refuse the handle in the session's next call.
    if (error == kSimOk) m_keys.insert(opened);
    *result = opened;
  }
  Finish(op, SimHex(key) + " " + QuoteSimText(subKey), opened, error);
  return error;
}

uint32_t CSimSession::CeRegOpenKeyEx(uint32_t key, const char16_t* subKey, uint32_t* result) {
  return OpenKey("CeRegOpenKeyEx", key, subKey, result, nullptr);
}

uint32_t CSimSession::CeRegCreateKeyEx(uint32_t key, const char16_t* subKey, uint32_t* result,
                                       uint32_t* disposition) {
  return OpenKey("CeRegCreateKeyEx", key, subKey, result, disposition);
}

uint32_t CSimSession::CeRegQueryValueEx(uint32_t key, const char16_t* name, uint32_t* type, uint8_t* data,
                                        uint32_t* size) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  // Kept as text before the query, because QueryValue is given the same pointer and may change
  // *size. The log thus shows the room offered in the arguments and the size afterwards as the
  // result.
  const std::string room = size ? std::to_string(*size) : "null";
  if (Ready(&error)) {
    error = OwnsKey(key) ? m_device->m_registry.QueryValue(key, NameOrDefault(name), type, data, size)
                         : kSimErrInvalidHandle;
  }
  Finish("CeRegQueryValueEx", SimHex(key) + " " + QuoteSimText(name) + (data ? " data " : " no-data ") + room,
         size ? *size : 0, error);
  return error;
}

uint32_t CSimSession::CeRegSetValueEx(uint32_t key, const char16_t* name, uint32_t type, const uint8_t* data,
                                      uint32_t size) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  if (Ready(&error)) {
    error = OwnsKey(key) ? m_device->m_registry.SetValue(key, NameOrDefault(name), type, data, size)
                         : kSimErrInvalidHandle;
  }
  // The log gets the type and size of the value but not its bytes.
  Finish("CeRegSetValueEx",
         SimHex(key) + " " + QuoteSimText(name) + " type " + std::to_string(type) + " size " +
             std::to_string(size),
         0, error);
  return error;
}

uint32_t CSimSession::CeRegDeleteValue(uint32_t key, const char16_t* name) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  if (Ready(&error)) {
    uint32_t root = 0;
    std::u16string path;
    // KeyPath turns the handle into a root and a path, because the fault below is matched by the
    // place of the value and not by a handle.
    if (!OwnsKey(key) || !m_device->m_registry.KeyPath(key, &root, &path)) {
      error = kSimErrInvalidHandle;
    } else if (m_device->m_faults.TakeUndeletable(root, path, NameOrDefault(name))) {
      error = kSimErrAccessDenied;
    } else {
      error = m_device->m_registry.DeleteValue(key, NameOrDefault(name));
    }
  }
  Finish("CeRegDeleteValue", SimHex(key) + " " + QuoteSimText(name), 0, error);
  return error;
}

uint32_t CSimSession::CeRegCloseKey(uint32_t key) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  if (Ready(&error)) {
    // A root passes OwnsKey too, and what CloseKey says about it is returned; the erase then does
    // nothing, as a root need not be in m_keys.
    error = OwnsKey(key) ? m_device->m_registry.CloseKey(key) : kSimErrInvalidHandle;
    m_keys.erase(key);
  }
  Finish("CeRegCloseKey", SimHex(key), 0, error);
  return error;
}

uint32_t CSimSession::CeGetTempPath(uint32_t length, char16_t* buffer) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  uint32_t result = 0;
  if (Ready(&error)) {
    const std::u16string& temp = m_device->m_facts.tempPath;
    const uint32_t needed = static_cast<uint32_t>(temp.size());
    // With the default path \Temp, 5 characters long, a length of 5 gives 6 and writes nothing,
    // while a length of 6 copies 5 characters and the terminator and gives 5. Too little room is
    // not an error: the last error stays 0.
    if (!buffer || length <= needed) {
      result = needed + 1;
    } else {
      temp.copy(buffer, needed);
      buffer[needed] = 0;
      result = needed;
    }
  }
  Finish("CeGetTempPath", std::to_string(length), result, error);
  return result;
}

uint32_t CSimSession::CeGetFileAttributes(const char16_t* path) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  uint32_t attributes = kSimInvalidValue;
  if (Ready(&error)) error = path ? m_device->m_files.GetAttributes(path, &attributes) : kSimErrPathNotFound;
  // Makes the failure result certain, whatever GetAttributes left in the variable.
  if (error != kSimOk) attributes = kSimInvalidValue;
  Finish("CeGetFileAttributes", QuoteSimText(path), attributes, error);
  return attributes;
}

// Collects all matches at once and keeps them under a new handle, so CeFindNextFile walks a
// snapshot and does not see later changes to the folder. No handle is made when the search fails.
uint32_t CSimSession::CeFindFirstFile(const char16_t* pattern, SSimFindData* data) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  uint32_t handle = kSimInvalidValue;
  SFind find;
  if (!data) {
    error = kSimErrInvalidParameter;
  } else if (Ready(&error)) {
    error = pattern ? m_device->m_files.Find(pattern, find.entries) : kSimErrPathNotFound;
  }
  if (error == kSimOk) {
    std::vector<std::u16string> parts;
    SplitDevicePath(pattern, parts, nullptr);
    // Drops the pattern's last part, the one matched against names, so that each entry's name can
    // take its place and give the full path by which the fault is looked up.
    parts.pop_back();
    for (SSimFindData& entry : find.entries) {
      parts.push_back(entry.name);
      if (m_device->m_faults.Take(ESimFault::HugeSize, JoinDevicePath(parts, parts.size()))) {
        // Adds 4 GiB, which changes only the high half: a size of 10 becomes 4294967306, with high
        // part 1 and low part still 10.
        entry.size += 1ull << 32;
      }
      parts.pop_back();
    }
    *data = find.entries[0];
    // Entry 0 has just been handed out, and this relies on a successful Find giving at least one
    // entry.
    find.next = 1;
    handle = m_device->m_handles.Next();
    m_finds.emplace(handle, std::move(find));
  }
  Finish("CeFindFirstFile", QuoteSimText(pattern), handle, error);
  return handle;
}

bool CSimSession::CeFindNextFile(uint32_t handle, SSimFindData* data) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  if (Ready(&error)) {
    auto it = m_finds.find(handle);
    // The order decides the error: an unknown handle first, then the end of the list, then a null
    // data, which does not use up an entry. With 3 entries, two calls succeed and the third gives
    // kSimErrNoMoreFiles; the handle stays valid until CeFindClose.
    if (it == m_finds.end()) {
      error = kSimErrInvalidHandle;
    } else if (it->second.next >= it->second.entries.size()) {
      error = kSimErrNoMoreFiles;
    } else if (!data) {
      error = kSimErrInvalidParameter;
    } else {
      *data = it->second.entries[it->second.next++];
    }
  }
  return Finish("CeFindNextFile", SimHex(handle), error == kSimOk, error);
}

bool CSimSession::CeFindClose(uint32_t handle) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  // When Ready refuses, the erase is not reached, so its error is kept.
  if (Ready(&error) && m_finds.erase(handle) == 0) error = kSimErrInvalidHandle;
  return Finish("CeFindClose", SimHex(handle), error == kSimOk, error);
}

bool CSimSession::CeDeleteFile(const char16_t* path) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  if (Ready(&error)) error = path ? m_device->m_files.Delete(path) : kSimErrPathNotFound;
  return Finish("CeDeleteFile", QuoteSimText(path), error == kSimOk, error);
}

bool CSimSession::CeCreateDirectory(const char16_t* path) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  if (Ready(&error)) error = path ? m_device->m_files.CreateFolder(path) : kSimErrPathNotFound;
  return Finish("CeCreateDirectory", QuoteSimText(path), error == kSimOk, error);
}

bool CSimSession::CeMoveFile(const char16_t* from, const char16_t* to) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  // Either path being null gives kSimErrPathNotFound before the file store is asked.
  if (Ready(&error)) error = from && to ? m_device->m_files.Move(from, to) : kSimErrPathNotFound;
  return Finish("CeMoveFile", QuoteSimText(from) + " " + QuoteSimText(to), error == kSimOk, error);
}

bool CSimSession::CeCreateProcess(const char16_t* application, const char16_t* commandLine,
                                  SSimProcessInfo* info) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  uint32_t attributes = 0;
  uint32_t runId = 0;
  if (Ready(&error)) {
    if (!application || !info) {
      // The assignment inside the condition keeps the error of GetAttributes, so a missing program
      // fails with the file store's own reason. A folder is refused before StartProgram is
      // reached.
      error = kSimErrInvalidParameter;
    } else if ((error = m_device->m_files.GetAttributes(application, &attributes)) == kSimOk) {
      error = (attributes & kSimAttrDirectory)
                  ? kSimErrAccessDenied
                  : m_device->StartProgram(application, commandLine ? commandLine : u"", &runId);
    }
  }
  // Success implies that info is not null, as that was checked above. Process and thread get
  // separate handles, each to be closed by itself, but share the run's id.
  if (error == kSimOk) {
    info->process = m_device->m_handles.Next();
    info->thread = m_device->m_handles.Next();
    info->processId = runId;
    info->threadId = runId;
    m_processes.insert(info->process);
    m_processes.insert(info->thread);
  }
  return Finish("CeCreateProcess", QuoteSimText(application) + " " + QuoteSimText(commandLine), runId, error);
}

bool CSimSession::CeCloseHandle(uint32_t handle) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  if (Ready(&error)) {
    // Only files and process or thread handles are closed here; a key or find handle is in neither
    // set and gives kSimErrInvalidHandle. Once the file leaves m_files, a Transfer waiting on it
    // fails its ownership test.
    if (OwnsFile(handle)) {
      error = m_device->m_files.Close(handle);
      m_files.erase(handle);
    } else if (m_processes.erase(handle) == 0) {
      error = kSimErrInvalidHandle;
    }
  }
  return Finish("CeCloseHandle", SimHex(handle), error == kSimOk, error);
}

int32_t CSimSession::CeGetSystemMetrics(int32_t index) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  int32_t value = 0;
  if (Ready(&error)) {
    // An unknown index leaves 0 with last error 0, so only the last error tells it from a refused
    // call, which also returns 0.
    if (index == kSimSmCxScreen) value = m_device->m_facts.screenWidth;
    if (index == kSimSmCyScreen) value = m_device->m_facts.screenHeight;
  }
  Finish("CeGetSystemMetrics", std::to_string(index), static_cast<uint32_t>(value), error);
  return value;
}
