/*
 * Runs a sync engine in one thread against a simulated device, desktop and store, so that a test
 * decides the order of events. The host queues posted messages and merely marks a worker as
 * started; Deliver hands the queue to the engine, and RunWorker runs a worker to its end. Run
 * splits a string into words, and Step turns them into link changes, messages, timer ticks or
 * worker runs, then as a rule delivers unless held. Run returns the states recorded since the last
 * Take. The host needs its engine pointer before it can deliver or run anything.
 */
#include "sync/tests/engine_harness.h"

#include <cstdio>
#include <sstream>

#include "foundation/sys/codepage.h"
#include "foundation/sys/time.h"
#include "sync/tests/sync_strings.h"

bool CMemoryKnownDevices::ReadDevice(const CString& keyName, SKnownDeviceValues& out) {
  auto found = records.find(keyName.GetString());
  if (found == records.end()) return false;
  out = found->second;
  return true;
}

namespace {

SKnownDeviceWrite WriteResult(const std::u16string& failure) {
  SKnownDeviceWrite result;
  result.ok = failure.empty();
  result.reason = failure.c_str();
  return result;
}

}  // namespace

// A non-empty failWrites is both the switch and the reason text: the record stays as it was and
// the caller gets that text.
SKnownDeviceWrite CMemoryKnownDevices::WriteSettings(const CString& keyName, const SKnownDeviceValues& values) {
  if (failWrites.empty()) records[keyName.GetString()] = values;
  return WriteResult(failWrites);
}

SKnownDeviceWrite CMemoryKnownDevices::WriteIdentity(const CString&, const CDeviceInfo&) {
  return WriteResult(failWrites);
}

void CMemoryKnownDevices::VisitLastSyncs(void (*visit)(uint64_t, void*), void* context) {
  for (const auto& [name, values] : records) {
    if (values.hasLastSync) visit(values.lastSync, context);
  }
}

bool CScenarioHost::PostSyncMessage(uint32_t message, uint32_t run, int64_t param) {
  queue.push_back({message, run, param});
  return true;
}

// Takes out the oldest match and stops; a second message of the same kind stays queued.
void CScenarioHost::DropQueuedMessage(uint32_t message) {
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (it->message == message) {
      queue.erase(it);
      return;
    }
  }
}

// A refusal leaves the worker's entry untouched. Otherwise the entry is replaced, which clears a
// stop flag left by the previous run; with it still set, WaitForStop would tell the new worker to
// stop at once.
bool CScenarioHost::StartWorker(ESyncWorker worker, uint32_t run) {
  SWorker& state = workers[int(worker)];
  EXPECT_FALSE(state.started) << "a worker started while it runs";
  if (refuseThreads) return false;
  state = SWorker();
  state.started = true;
  state.run = run;
  return true;
}

// Stands in for signalling and joining a thread. A worker that was started but not yet run is run
// here with stop already set, so the engine sees the stop at its next WaitForStop.
void CScenarioHost::StopWorker(ESyncWorker worker) {
  SWorker& state = workers[int(worker)];
  if (!state.started) return;
  state.stop = true;
  // The call comes from inside the worker's own run, so setting the flag is enough; running it
  // again here would nest it. The outer call clears the other flags when the run returns.
  if (state.running) return;
  // A joined thread runs to its end first.
  state.running = true;
  engine->RunWorker(worker, state.run);
  state.running = false;
  state.started = false;
}

// Does not wait: it answers from the flag at once. The hook runs before the flag is read, so a
// stop it makes is seen by that same wait.
bool CScenarioHost::WaitForStop(ESyncWorker worker, uint32_t) {
  if (worker == ESyncWorker::Backup) {
    ++backupWaits;
    if (onBackupWait) onBackupWait(backupWaits);
  }
  return workers[int(worker)].stop;
}

void CScenarioHost::PostBackupErrorText(const CString* text) {
  statusPosts.push_back(text ? "text:" + JyxUtf16ToUtf8(text->GetString()) : "text:null");
}

void CScenarioHost::PostBackupNotice(const CString& text) {
  statusPosts.push_back("notice:" + JyxUtf16ToUtf8(text.GetString()));
}

void CScenarioHost::PostRestoreResult(int result, int copyResult) {
  statusPosts.push_back("restore:" + std::to_string(result) + "," + std::to_string(copyResult));
}

bool CScenarioHost::DeleteDesktopFile(const CString& path) {
  if (failDesktopDeletes) return false;
  deletedDesktopFiles.push_back(path.GetString());
  return desktop && desktop->Remove(path.GetString());
}

void CScenarioHost::RunWorker(ESyncWorker worker) {
  SWorker& state = workers[int(worker)];
  ASSERT_TRUE(state.started && !state.running) << "no worker to run";
  state.running = true;
  engine->RunWorker(worker, state.run);
  // The thread has ended: stopping it later only joins it.
  state.running = false;
  state.started = false;
}

// The message is copied and removed before it is handled, because the engine may post or drop
// messages meanwhile. Those it posts are delivered in the same call.
void CScenarioHost::Deliver() {
  while (!queue.empty()) {
    const SMessage message = queue.front();
    queue.pop_front();
    engine->OnThreadMessage(message.message, message.run, message.param);
  }
}

// m_taken marks how far earlier calls got: after states 3, 7, 8, 9 the first call gives "3 7 8 9"
// and a second gives an empty string.
std::string CStateRecorder::Take() {
  std::string text;
  for (; m_taken < states.size(); ++m_taken)
    text += (text.empty() ? "" : " ") + std::to_string(states[m_taken]);
  return text;
}

void EngineTest::SetUp() {
  SimLinkTest::SetUp();
  UseSyncStrings();
  Fixture((std::string("device name=Phone id=") + kDeviceGuid + "\nfolder \\Backups").c_str());
  if (m_installed) InstallDevicePrograms();
  m_host.now = LocalTime("2009-12-31T12:00:00");
  m_host.desktop = &m_desktop;
  m_engine = std::make_unique<CSyncEngine>(
      CSyncEngine::SSeams{*m_link, m_store, m_host, m_host, m_host, m_host, m_host});
  m_host.engine = m_engine.get();
  m_engine->AddSyncCallBack(&m_recorder);
  m_desktop.PutFolder(kDesktopFolder);
}

void EngineTest::TearDown() {
  // The engine ends as the sync thread would: its worker first.
  if (m_engine) m_engine->OnSyncThreadEnd();
  // The engine was built on references to the link and the host, so it is destroyed before the
  // base class tears down.
  m_engine.reset();
  ForgetSyncStrings();
  SimLinkTest::TearDown();
}

// A lastSync of 0 stands for no synchronisation yet. The whole record is replaced, and the engine
// is not told of it here.
void EngineTest::Configure(uint32_t mode, const char16_t* remote, const char16_t* local, uint64_t lastSync) {
  SKnownDeviceValues values;
  values.hasStatus = true;
  values.status = mode;
  values.remoteFolder = remote;
  values.localFolder = local;
  values.hasLastSync = lastSync != 0;
  values.lastSync = lastSync;
  m_store.records[kDeviceKey] = values;
}

void EngineTest::PutRemoteBackup(const char* path, size_t size) {
  Fixture(("file " + std::string(path) + " size=" + std::to_string(size) + " marker=yes").c_str());
}

// The size counts the 36 bytes of the marker, so it must be at least 36 or the subtraction wraps
// round: 2000 gives 1964 filler bytes.
void EngineTest::PutLocalBackup(const char16_t* name, size_t size) {
  static const char kMarker[] = "E25890B3-443B-4277-815B-F25FBBB86242";
  m_desktop.PutFile(std::u16string(kDesktopFolder) + u"\\" + name, std::string(size - 36, 'd') + kMarker, 1);
}

void EngineTest::InstallDevicePrograms() {
  Fixture("reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \"\\Program Files\\Qor Backup\"");
}

void EngineTest::PutBackupProgram(const std::string& options) {
  Fixture(("program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup " + options).c_str());
}

SSyncedItemIdentity EngineTest::Identity(const char16_t* name) {
  // Held over both calls, as the item found belongs to the engine's list.
  CJyxLockGuard guard(m_engine->GetLock());
  const CSyncedFile* item = FindSyncedFile(m_engine->GetSyncedFiles(), name);
  EXPECT_TRUE(item) << "no item " << JyxUtf16ToUtf8(name);
  return m_engine->IdentityOf(item);
}

void EngineTest::Step(const std::string& word) {
  static const std::map<std::string, uint32_t> kRequests = {
      {"settings", WM_SYNC_SETTINGS_CHANGED}, {"start", WM_SYNC_START},
      {"backup-now", WM_SYNC_BACKUP_NOW},     {"restore-now", WM_SYNC_RESTORE},
      {"configured", WM_SYNC_CONFIGURED},     {"connect", WM_SYNC_CONNECTED}};
  if (word == "hold") {
    m_hold = true;
    return;
  }
  if (word == "notice-disconnect") m_host.PostSyncMessage(WM_SYNC_DISCONNECTED, 0, 0);
  if (word == "status-glitch") {
    Fixture("fault status status=0 count=1");
    return;
  }
  // The word quick-reconnect passes through this block and the next, so both notices are queued
  // before either is delivered: the engine hears of the disconnect when the link already holds the
  // device again.
  if (word == "disconnect" || word == "quick-reconnect") {
    m_source.device->Disconnect();
    m_source.held = false;
    m_host.PostSyncMessage(WM_SYNC_DISCONNECTED, 0, 0);
  }
  if (word == "reconnect" || word == "quick-reconnect") {
    m_source.device->Connect();
    m_source.held = true;
    m_host.PostSyncMessage(WM_SYNC_CONNECTED, 0, 0);
  } else if (word == "tick") {
    m_engine->OnTimer();
  } else if (word == "copy") {
    m_host.RunWorker(ESyncWorker::Copy);
  } else if (word == "backup") {
    m_host.RunWorker(ESyncWorker::Backup);
  } else if (word == "restore") {
    m_host.RunWorker(ESyncWorker::Restore);
  } else if (kRequests.count(word)) {
    // Backup Now is asked for the current device, as the frame asks it.
    if (word == "backup-now") RequestBackupOfCurrentDevice();
    m_host.PostSyncMessage(kRequests.at(word), 0, 0);
  } else if (word != "disconnect" && word != "notice-disconnect" && word != "deliver") {
    ADD_FAILURE() << "unknown step " << word;
  }
  // The hold is lifted before the check below, so the whole backlog goes out here in the order it
  // was posted.
  if (word == "deliver") m_hold = false;
  if (!m_hold) m_host.Deliver();
}

// The id is copied under the lock and the request made after it is released. Without a device the
// request is still made, with hasDevice false.
void EngineTest::RequestBackupOfCurrentDevice() {
  bool hasDevice = false;
  SJyxGuid id;
  {
    CJyxLockGuard guard(m_engine->GetLock());
    hasDevice = m_engine->GetCurrentDevice() != nullptr;
    if (hasDevice) id = m_engine->GetCurrentDevice()->DeviceId;
  }
  m_engine->RequestBackup(hasDevice, id);
}

std::string EngineTest::Run(const std::string& events) {
  std::istringstream words(events);
  for (std::string word; words >> word;) Step(word);
  return m_recorder.Take();
}

std::string ItemResultName(ESyncedItemResult result) {
  switch (result) {
    case ESyncedItemResult::kDone:
      return "done";
    case ESyncedItemResult::kFailed:
      return "failed";
    case ESyncedItemResult::kListChanged:
      return "list-changed";
    case ESyncedItemResult::kOtherDevice:
      return "other-device";
    case ESyncedItemResult::kNoDesktopCopy:
      return "no-desktop-copy";
    case ESyncedItemResult::kCopyDiffers:
      return "copy-differs";
    case ESyncedItemResult::kNotCompared:
      return "not-compared";
    case ESyncedItemResult::kCancelled:
      return "cancelled";
  }
  return "?";
}

uint64_t LocalTime(const char* text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // All six fields are needed, as in 2009-12-31T12:00:00; a shorter text fails the test.
  EXPECT_EQ(std::sscanf(text, "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute, &second), 6);
  SJyxSystemTime time;
  time.year = uint16_t(year);
  time.month = uint16_t(month);
  time.day = uint16_t(day);
  time.hour = uint16_t(hour);
  time.minute = uint16_t(minute);
  time.second = uint16_t(second);
  uint64_t fileTime = 0;
  EXPECT_TRUE(JyxSystemTimeToFileTime(time, &fileTime));
  return fileTime;
}
