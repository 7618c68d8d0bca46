// The engine's states on one thread: events in (notices, requests, ticks,
// workers run in place), the states the listeners heard out.

#include <gtest/gtest.h>

#include <string>

#include "foundation/sys/localized_string.h"
#include "sync/tests/engine_harness.h"
#include "testkit/param_name.h"

namespace {

constexpr uint64_t kSecond = 10000000;
constexpr uint64_t kDay = 86400 * kSecond;

struct SScenario {
  const char* name;
  int mode;  // the stored mode, -1: no record
  const char16_t* remoteFolder;
  const char* fixture;  // more of the device, or ""
  const char* events;
  const char* states;
};

class ScenarioTest : public EngineTest, public ::testing::WithParamInterface<SScenario> {};

TEST_P(ScenarioTest, StatesFollowEvents) {
  const SScenario& row = GetParam();
  if (row.mode >= 0) Configure(uint32_t(row.mode), row.remoteFolder);
  if (*row.fixture) Fixture(row.fixture);
  EXPECT_EQ(Run(row.events), row.states);
}

const SScenario kScenarios[] = {
    {"FirstConnectIsNotConfigured", -1, u"", "", "connect tick", "3 5"},
    {"IgnoredDevice", 3, u"\\Backups", "", "connect tick", "3 6"},
    {"UnknownStoredMode", 7, u"\\Backups", "", "connect", "3 4"},
    {"UnreadableDeviceIsAConnectionError", 4, u"\\Backups", "fault refuse-session", "connect tick start",
     "3 4"},
    {"AutomaticCopyingSynchronizes", 4, u"\\Backups", "", "connect copy", "3 7 8 9"},
    {"TickScansAgain", 4, u"\\Backups", "", "connect copy tick copy tick copy", "3 7 8 9 7 8 9 7 8 9"},
    {"MissingDeviceFolder", 4, u"\\Missing", "", "connect copy", "3 7 8 11"},
    {"MissingDeviceFolderIsScannedAgain", 4, u"\\Missing", "", "connect copy tick copy", "3 7 8 11 7 8 11"},
    {"SyncRequestWhenSynchronized", 4, u"\\Backups", "", "connect copy start copy", "3 7 8 9 7 8 9"},
    {"BackupRequestWhileCopyingIsIgnored", 4, u"\\Backups", "", "connect backup-now restore-now start",
     "3 7 8"},
    {"SyncRequestWhenNotConfiguredIsIgnored", -1, u"", "", "connect start backup-now", "3 5"},
    {"SettingsChangedWhileCopyingKeepsCopying", 4, u"\\Backups", "", "connect settings copy", "3 7 8 9"},
    {"ConfiguredWhileCopyingReadsTheDeviceAgain", 4, u"\\Backups", "", "connect configured copy",
     "3 7 8 9 3 7 8 9"},
    {"DisconnectGivesNoDevice", 4, u"\\Backups", "", "connect copy disconnect tick", "3 7 8 9 1"},
    {"DisconnectWhileCopying", 4, u"\\Backups", "", "connect disconnect", "3 7 8 1"},
    {"StaleCopyDoneAfterAQuickReconnect", 4, u"\\Backups", "", "connect quick-reconnect copy",
     "3 7 8 1 3 7 8 9"},
    {"SettingsChangedWithoutADevice", 4, u"\\Backups", "", "connect copy disconnect settings", "3 7 8 9 1 1"},
};

INSTANTIATE_TEST_SUITE_P(Engine, ScenarioTest, ::testing::ValuesIn(kScenarios),
                         testkit::SParamName());

// The engine before any notice, and 1000 connections in a row.
TEST_F(EngineTest, StateIsUndefinedUntilTheFirstNotice) {
  EXPECT_EQ(m_engine->GetState(), SYNC_STATE_UNDEFINED);
  EXPECT_EQ(Run("tick start settings"), "");
  EXPECT_EQ(m_engine->GetStateText(SYNC_STATE_UNDEFINED), LoadLocalizedString(134));
  EXPECT_EQ(m_engine->GetStateText(10), LoadLocalizedString(197));
  EXPECT_EQ(m_engine->GetStateText(19), LoadLocalizedString(144));
  EXPECT_EQ(m_engine->GetStateText(-1), LoadLocalizedString(144));
}

TEST_F(EngineTest, ConfiguringTheDeviceStartsCopying) {
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 100000);
  EXPECT_EQ(Run("connect"), "3 5");
  EXPECT_TRUE(m_store.records.empty()) << "a device only seen leaves no record";
  EXPECT_EQ(Run("tick settings"), "");
  // What the settings dialog does.
  {
    CJyxLockGuard guard(m_engine->GetLock());
    CKnownDevice* device = m_engine->GetCurrentDevice();
    device->Mode = DEVICE_MODE_AUTOMATIC;
    device->RemoteFolder = u"\\Backups";
    device->LocalFolder = kDesktopFolder;
    device->Save();
  }
  EXPECT_EQ(Run("settings"), "7 8");
  EXPECT_EQ(Run("copy"), "9");
  EXPECT_EQ(m_desktop.Get(u"D:\\B\\Backup_20091230.exe")->bytes.size(), 100000u);
  EXPECT_EQ(m_store.records[kDeviceKey].lastSync, m_host.now);
}

// A copy that fails gives state 10 without LastSync; the next tick copies
// again and reaches 9.
TEST_F(EngineTest, FailedCopyIsRetriedByTheTick) {
  Configure(DEVICE_MODE_AUTOMATIC, u"\\Backups", kDesktopFolder, LocalTime("2009-12-01T00:00:00"));
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 150000);
  // The desktop takes only the first 70000 bytes.
  m_desktop.writeRoom = 70000;
  EXPECT_EQ(Run("connect copy"), "3 7 8 10");
  EXPECT_EQ(m_store.records[kDeviceKey].lastSync, LocalTime("2009-12-01T00:00:00"));
  m_host.now += 30 * kSecond;
  m_desktop.writeRoom = -1;
  EXPECT_EQ(Run("tick copy"), "7 8 9");
  EXPECT_EQ(m_store.records[kDeviceKey].lastSync, m_host.now);
  EXPECT_EQ(m_desktop.Get(u"D:\\B\\Backup_20091230.exe")->bytes.size(), 150000u);
  // Also a failed copy is retried by the Sync command.
  PutRemoteBackup("\\Backups\\Backup_20091231.exe", 5000);
  m_desktop.writeRoom = 10;
  EXPECT_EQ(Run("start copy"), "7 8 10");
  m_desktop.writeRoom = -1;
  EXPECT_EQ(Run("start copy"), "7 8 9");
}

// Disconnecting in the middle of a copy: the copy is cancelled, the lists
// are emptied, and the stopped worker's end changes nothing.
TEST_F(EngineTest, DisconnectInTheMiddleOfACopy) {
  Configure(DEVICE_MODE_AUTOMATIC);
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 300000);
  EXPECT_EQ(Run("connect"), "3 7 8");
  int blocks = 0;
  // After the second block the notice arrives (the worker is the caller).
  class CAtBlock : public CSyncEngine::ISyncCallBack {
   public:
    explicit CAtBlock(std::function<void()> act) : m_act(std::move(act)) {}
    void OnStateChanged(int) override {}
    void OnFilesChanged() override {
      if (++m_calls == 2) m_act();
    }

   private:
    std::function<void()> m_act;
    int m_calls = 0;
  };
  CAtBlock atBlock([&] {
    ++blocks;
    Step("disconnect");
  });
  m_engine->AddSyncCallBack(&atBlock);
  EXPECT_EQ(Run("copy"), "1");
  m_engine->RemoveSyncCallBack(&atBlock);
  EXPECT_EQ(blocks, 1);
  EXPECT_LT(m_desktop.Get(u"D:\\B\\Backup_20091230.exe")->bytes.size(), 300000u);
  EXPECT_TRUE(m_host.queue.empty());
  CJyxLockGuard guard(m_engine->GetLock());
  EXPECT_EQ(m_engine->GetSyncedFiles().GetCount(), 0);
  EXPECT_EQ(m_engine->GetCurrentDevice(), nullptr);
  EXPECT_FALSE(m_store.records[kDeviceKey].hasLastSync);
}

// A worker's request to read the device again that comes after the
// disconnection notice is dropped: the state stays "no device".
TEST_F(EngineTest, WorkerRequestAfterADisconnectIsDropped) {
  Configure(DEVICE_MODE_AUTOMATIC);
  PutBackupProgram("outcome=no-start");
  EXPECT_EQ(Run("connect copy backup-now"), "3 7 8 9 12");
  EXPECT_EQ(Run("hold notice-disconnect backup deliver"), "1");
  EXPECT_EQ(m_engine->GetState(), SYNC_STATE_NO_DEVICE);
}

// Settings changed while copying, with the device now ignored: the copy
// stops, the lists are emptied and the state is "Ignored".
TEST_F(EngineTest, DeviceIgnoredWhileCopying) {
  Configure(DEVICE_MODE_AUTOMATIC);
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 1000);
  EXPECT_EQ(Run("connect"), "3 7 8");
  {
    CJyxLockGuard guard(m_engine->GetLock());
    m_engine->GetCurrentDevice()->Mode = DEVICE_MODE_IGNORED;
    m_engine->GetCurrentDevice()->Save();
  }
  EXPECT_EQ(Run("settings"), "6");
  EXPECT_FALSE(m_desktop.Has(u"D:\\B\\Backup_20091230.exe"));
  EXPECT_EQ(Run("tick settings"), "6");
  {
    CJyxLockGuard guard(m_engine->GetLock());
    EXPECT_EQ(m_engine->GetSyncedFiles().GetCount(), 0);
    m_engine->GetCurrentDevice()->Mode = DEVICE_MODE_AUTOMATIC;
  }
  EXPECT_EQ(Run("settings copy"), "3 7 8 9");
}

class NotInstalledTest : public EngineTest {
 protected:
  NotInstalledTest() { m_installed = false; }
};

TEST_F(NotInstalledTest, ProgramsInstalledLaterAreNoticedByTheTick) {
  Configure(DEVICE_MODE_AUTOMATIC);
  EXPECT_EQ(Run("connect tick settings"), "3 15");
  InstallDevicePrograms();
  EXPECT_EQ(Run("tick copy"), "7 8 9");
}

TEST_F(NotInstalledTest, InstalledButNotConfigured) {
  EXPECT_EQ(Run("connect"), "3 15");
  InstallDevicePrograms();
  EXPECT_EQ(Run("tick tick"), "5");
}

// The three-day reminder without a device.
struct SStaleRow {
  const char* name;
  int64_t age;  // now - the newest LastSync, in 100 ns units
  const char* states;
};

class StaleSyncTest : public EngineTest, public ::testing::WithParamInterface<SStaleRow> {};

TEST_P(StaleSyncTest, ReminderFromThreeDaysOn) {
  Configure(DEVICE_MODE_AUTOMATIC, u"\\Backups", kDesktopFolder, m_host.now - uint64_t(GetParam().age));
  EXPECT_EQ(Run("disconnect tick"), GetParam().states);
}

const SStaleRow kStaleRows[] = {
    {"ExactlyThreeDays", int64_t(3 * kDay), "1 2"},
    {"OneSecondLess", int64_t(3 * kDay - kSecond), "1"},
    {"InTheFuture", -int64_t(kDay), "1"},
    {"LongAgo", int64_t(400 * kDay), "1 2"},
};

INSTANTIATE_TEST_SUITE_P(Engine, StaleSyncTest, ::testing::ValuesIn(kStaleRows),
                         testkit::SParamName());

TEST_F(EngineTest, TickRemindsOnceThreeDaysHavePassed) {
  Configure(DEVICE_MODE_AUTOMATIC, u"\\Backups", kDesktopFolder, m_host.now - (3 * kDay - kSecond));
  EXPECT_EQ(Run("disconnect tick"), "1");
  m_host.now += kSecond;
  EXPECT_EQ(Run("tick tick"), "2");
  EXPECT_EQ(Run("reconnect copy"), "3 7 8 9");
}

TEST_F(EngineTest, NoRecordsNoReminder) {
  EXPECT_EQ(Run("disconnect tick"), "1");
}

// A worker whose thread cannot be made ends its run at once.
TEST_F(EngineTest, WorkerWithoutAThread) {
  Configure(DEVICE_MODE_AUTOMATIC);
  m_host.refuseThreads = true;
  EXPECT_EQ(Run("connect"), "3 7 8 10");
  EXPECT_EQ(Run("backup-now"), "12 7 8 10");
}

// Listeners may remove themselves while they are told.
TEST_F(EngineTest, ListenerRemovingItselfDuringAWalk) {
  class CRemoving : public CSyncEngine::ISyncCallBack {
   public:
    explicit CRemoving(CSyncEngine& engine) : m_engine(engine) {}
    void OnStateChanged(int) override {
      ++calls;
      m_engine.RemoveSyncCallBack(this);
    }
    void OnFilesChanged() override {}
    int calls = 0;

   private:
    CSyncEngine& m_engine;
  };
  CRemoving removing(*m_engine);
  CStateRecorder after;
  m_engine->RemoveSyncCallBack(&m_recorder);
  m_engine->AddSyncCallBack(&removing);
  m_engine->AddSyncCallBack(&after);
  m_engine->AddSyncCallBack(nullptr);
  m_engine->RemoveSyncCallBack(nullptr);
  Run("connect");
  EXPECT_EQ(removing.calls, 1);
  EXPECT_EQ(after.Take(), "3 5");
}

}  // namespace
