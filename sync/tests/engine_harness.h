#pragma once
// The sync engine on one thread for the tests: the simulated device and the
// fake desktop (SimLinkTest), known devices in memory, a clock set by the
// test, the sync thread's queue in memory, and workers that run in place when
// the test says so. A stopped worker that has not run yet runs at once with
// its stop event set, as a joined thread would have run to its end; one that
// is running (the test called in from inside it) only sees its event set.
//
// Events is a text of words, each one step (Step); the result is the states
// that the listener heard, joined by blanks.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sync/known_device.h"
#include "sync/sync_engine.h"
#include "sync/sync_seams.h"
#include "sync/tests/sim_link.h"

// Known-device records in memory.
class CMemoryKnownDevices : public IKnownDeviceStore {
 public:
  std::map<std::u16string, SKnownDeviceValues> records;
  // When not empty, every write fails with this reason and stores nothing.
  std::u16string failWrites;

  bool ReadDevice(const CString& keyName, SKnownDeviceValues& out) override;
  SKnownDeviceWrite WriteSettings(const CString& keyName, const SKnownDeviceValues& values) override;
  SKnownDeviceWrite WriteIdentity(const CString& keyName, const CDeviceInfo& info) override;
  void VisitLastSyncs(void (*visit)(uint64_t, void*), void* context) override;
};

class CScenarioHost : public ISyncClock,
                      public ISyncPoster,
                      public ISyncWorkers,
                      public ISyncStatusTarget,
                      public ISyncDesktopDelete {
 public:
  struct SMessage {
    uint32_t message = 0;
    uint32_t run = 0;
    int64_t param = 0;
  };
  struct SWorker {
    bool started = false;  // a thread would exist
    bool running = false;  // running in place now
    bool stop = false;
    uint32_t run = 0;
  };

  CSyncEngine* engine = nullptr;
  uint64_t now = 0;  // local FILETIME
  std::deque<SMessage> queue;
  SWorker workers[3];
  bool refuseThreads = false;
  // Called on every backup wait with its number (1 = the first).
  std::function<void(int wait)> onBackupWait;
  int backupWaits = 0;
  // "text:<text>", "text:null", "notice:<text>", "restore:<result>,<copy>",
  // in order.
  std::vector<std::string> statusPosts;
  std::vector<std::u16string> deletedDesktopFiles;
  bool failDesktopDeletes = false;
  CFakeDesktopFiles* desktop = nullptr;

  uint64_t LocalFileTimeNow() override { return now; }
  bool PostSyncMessage(uint32_t message, uint32_t run, int64_t param) override;
  void DropQueuedMessage(uint32_t message) override;
  bool StartWorker(ESyncWorker worker, uint32_t run) override;
  void StopWorker(ESyncWorker worker) override;
  bool IsStopping(ESyncWorker worker) override { return workers[int(worker)].stop; }
  bool WaitForStop(ESyncWorker worker, uint32_t ms) override;
  void PostBackupErrorText(const CString* text) override;
  void PostBackupNotice(const CString& text) override;
  void PostRestoreResult(int result, int copyResult) override;
  bool DeleteDesktopFile(const CString& path) override;

  // Runs the started worker in place (it must be started and not running).
  void RunWorker(ESyncWorker worker);
  // Hands every queued message to the engine, also those posted meanwhile.
  void Deliver();
};

// Hears the states and counts file changes.
class CStateRecorder : public CSyncEngine::ISyncCallBack {
 public:
  std::vector<int> states;
  int fileChanges = 0;

  void OnStateChanged(int state) override { states.push_back(state); }
  void OnFilesChanged() override { ++fileChanges; }
  // The states heard since the last Take, joined by blanks.
  std::string Take();

 private:
  size_t m_taken = 0;
};

// The device of the scenarios: connected, the device programs installed,
// "\Backups" on the device, and the known-device key kDeviceKey.
inline constexpr char kDeviceGuid[] = "{A1B2C3D4-0000-4000-8000-000000000001}";
inline constexpr char16_t kDeviceKey[] = u"{A1B2C3D4-0000-4000-8000-000000000001}";
inline constexpr char16_t kDesktopFolder[] = u"D:\\B";

class EngineTest : public SimLinkTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Stores the device's record: mode, device folder, desktop folder and
  // (0: none) LastSync.
  void Configure(uint32_t mode, const char16_t* remote = u"\\Backups", const char16_t* local = kDesktopFolder,
                 uint64_t lastSync = 0);
  // A finished backup of size bytes on the device / the desktop.
  void PutRemoteBackup(const char* path, size_t size);
  void PutLocalBackup(const char16_t* name, size_t size);
  // One step:
  //   connect / disconnect / reconnect   the device comes or goes (notice and
  //                                      the link's holder), then Deliver
  //   quick-reconnect                    disconnect and connect notices queued
  //                                      together, then Deliver
  //   tick                               OnTimer, then Deliver
  //   copy / backup / restore            the started worker runs, then Deliver
  //   settings / start / backup-now / restore-now / configured
  //                                      that request (backup-now: asked
  //                                      for the current device), then
  //                                      Deliver
  //   notice-disconnect                  only the notice (the link keeps the
  //                                      device)
  //   status-glitch                      the next status answer is 0
  //   hold                               what follows is queued, not delivered
  //   deliver                            Deliver
  void Step(const std::string& word);
  // RequestBackup for the current device (backup-now does it before its
  // message).
  void RequestBackupOfCurrentDevice();
  // Every word of events as Step; the states heard.
  std::string Run(const std::string& events);
  // The product's key in the device registry (SetUp does it when
  // m_installed).
  void InstallDevicePrograms();
  // The device program of the backups, with extra script options.
  void PutBackupProgram(const std::string& options);
  // The identity of the item named name now (the test fails without one).
  SSyncedItemIdentity Identity(const char16_t* name);

  CMemoryKnownDevices m_store;
  CScenarioHost m_host;
  CStateRecorder m_recorder;
  std::unique_ptr<CSyncEngine> m_engine;
  bool m_hold = false;
  bool m_installed = true;
};

// The word of a command's result ("done", "no-desktop-copy", ...).
std::string ItemResultName(ESyncedItemResult result);

// A FILETIME of a local time text ("2009-12-31T12:00:00").
uint64_t LocalTime(const char* text);
