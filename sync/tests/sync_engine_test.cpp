// The engine's states on one thread: events in (notices, requests, ticks,
// workers run in place), the states the listeners heard out.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "foundation/sys/codepage.h"
#include "foundation/sys/localized_string.h"
#include "platform/rapi/sim/sim_script.h"
#include "resources/sync/strings.h"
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
    // The tick reads the device again while the link still holds it.
    {"UnreadableDeviceIsAConnectionError", 4, u"\\Backups", "fault refuse-session", "connect tick start",
     "3 4 3 4"},
    {"OneFailedReadIsReadAgainByTheTick", 4, u"\\Backups", "fault refuse-session count=1",
     "connect tick copy", "3 4 3 7 8 9"},
    {"OneFailedReadIsReadAgainBySettings", 4, u"\\Backups", "fault refuse-session count=1",
     "connect settings copy", "3 4 3 7 8 9"},
    // One status answer other than 1 while the link holds the device.
    {"OneFailedStatusIsReadAgainByTheTick", 4, u"\\Backups", "fault status status=0 count=1",
     "connect tick copy", "3 7 1 3 7 8 9"},
    {"OneFailedStatusIsReadAgainBySettings", 4, u"\\Backups", "fault status status=0 count=1",
     "connect settings copy", "3 7 1 3 7 8 9"},
    // A device held whose status never reads 1: nothing changes until it
    // does.
    {"StatusThatNeverReadsOneKeepsTheState", 4, u"\\Backups", "fault status status=0",
     "connect tick tick settings tick", "3 7 1 1"},
    {"FailedStatusWhileSynchronized", 4, u"\\Backups", "", "connect copy status-glitch settings tick copy",
     "3 7 8 9 1 3 7 8 9"},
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

// A synchronisation whose time cannot be stored has still copied the
// backups: state 9, and the error link tells the system's reason.
TEST_F(EngineTest, LastSyncThatCannotBeStoredIsTold) {
  Configure(DEVICE_MODE_AUTOMATIC, u"\\Backups", kDesktopFolder, LocalTime("2009-12-01T00:00:00"));
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 5000);
  m_store.failWrites = u"Access is denied.";
  EXPECT_EQ(Run("connect copy"), "3 7 8 9");
  EXPECT_EQ(m_desktop.Get(u"D:\\B\\Backup_20091230.exe")->bytes.size(), 5000u);
  EXPECT_EQ(m_store.records[kDeviceKey].lastSync, LocalTime("2009-12-01T00:00:00"));
  EXPECT_EQ(JyxUtf16ToUtf8(m_engine->GetSyncErrorText().GetString()),
            JyxUtf16ToUtf8(LoadLocalizedString(IDS_LAST_SYNC_NOT_SAVED).GetString()) + "\nAccess is denied.");
  // Stored at the next run: nothing more to tell.
  m_store.failWrites.clear();
  EXPECT_EQ(Run("tick copy"), "7 8 9");
  EXPECT_EQ(m_store.records[kDeviceKey].lastSync, m_host.now);
  EXPECT_TRUE(m_engine->GetSyncErrorText().IsEmpty());
}

// The device file is rewritten without its completion marker between the
// scan and the copy: the copy is a failed one with its reason (state 10, no
// LastSync), and once the device has finished it, the next run copies it
// again.
TEST_F(EngineTest, CopyThatEndsWithoutItsMarkerIsAFailedCopy) {
  Configure(DEVICE_MODE_AUTOMATIC, u"\\Backups", kDesktopFolder, LocalTime("2009-12-01T00:00:00"));
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 150000);
  EXPECT_EQ(Run("connect"), "3 7 8");
  Fixture("file \\Backups\\Backup_20091230.exe size=150000");
  EXPECT_EQ(Run("copy"), "10");
  EXPECT_EQ(m_store.records[kDeviceKey].lastSync, LocalTime("2009-12-01T00:00:00"));
  EXPECT_EQ(JyxUtf16ToUtf8(m_engine->GetSyncErrorText().GetString()),
            "Backup_20091230.exe was copied, but the copy is not a finished backup: the file on the device "
            "changed after it was listed. It will be copied again.");
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 150000);
  m_host.now += 30 * kSecond;
  EXPECT_EQ(Run("tick copy"), "7 8 9");
  EXPECT_EQ(m_store.records[kDeviceKey].lastSync, m_host.now);
  EXPECT_TRUE(m_engine->GetSyncErrorText().IsEmpty());
}

// While the copy worker runs, the user deletes the backup it has just
// copied: the items behind it move up the list, and the run still copies
// every backup it planned.
TEST_F(EngineTest, CopyRunCopiesEveryPlannedBackupWhenTheListShrinks) {
  Configure(DEVICE_MODE_AUTOMATIC);
  for (const char* name : {"Backup_20091201.exe", "Backup_20091202.exe", "Backup_20091203.exe"}) {
    PutRemoteBackup((std::string("\\Backups\\") + name).c_str(), 2000);
  }
  ASSERT_EQ(Run("connect"), "3 7 8");
  // Deletes the first backup once its copy has finished.
  class CDeleteWhenCopied : public CSyncEngine::ISyncCallBack {
   public:
    explicit CDeleteWhenCopied(CSyncEngine& engine) : m_engine(engine) {}
    void OnStateChanged(int) override {}
    void OnFilesChanged() override {
      if (m_deleted) return;
      SSyncedItemIdentity copied;
      {
        CJyxLockGuard guard(m_engine.GetLock());
        const CSyncedFile* item = FindSyncedFile(m_engine.GetSyncedFiles(), u"Backup_20091201.exe");
        if (!item || !HasFinishedDesktopCopy(item) || item->copier) return;
        copied = m_engine.IdentityOf(item);
      }
      m_deleted = true;
      result = m_engine.DeleteSyncedFiles(copied);
    }
    ESyncedItemResult result = ESyncedItemResult::kFailed;

   private:
    CSyncEngine& m_engine;
    bool m_deleted = false;
  };
  CDeleteWhenCopied deleter(*m_engine);
  m_engine->AddSyncCallBack(&deleter);
  EXPECT_EQ(Run("copy"), "9");
  m_engine->RemoveSyncCallBack(&deleter);
  EXPECT_EQ(deleter.result, ESyncedItemResult::kDone);
  EXPECT_FALSE(m_desktop.Has(u"D:\\B\\Backup_20091201.exe"));
  EXPECT_TRUE(m_desktop.Has(u"D:\\B\\Backup_20091202.exe"));
  EXPECT_TRUE(m_desktop.Has(u"D:\\B\\Backup_20091203.exe"));
}

// A backup that can never be copied (its desktop path would be too long,
// or its name cannot be a desktop file name) ends the run in the error state
// with the reason, like a failed copy; the others are copied all the same.
TEST_F(EngineTest, BackupThatCanNeverBeCopiedIsAnError) {
  // 5 + 234 characters of folder: room for a name of 19, not of 20.
  const std::u16string folder = u"D:\\B\\" + std::u16string(234, u'f');
  Configure(DEVICE_MODE_AUTOMATIC, u"\\Backups", folder.c_str());
  m_desktop.PutFolder(folder);
  Fixture("file \\Backups name=\"..\\x.exe\" size=1000 marker=yes");
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  PutRemoteBackup("\\Backups\\Backup_20091230_1.exe", 2000);
  EXPECT_EQ(Run("connect copy"), "3 7 8 10");
  EXPECT_TRUE(m_desktop.Has(folder + u"\\Backup_20091230.exe"));
  const std::string shown = JyxUtf16ToUtf8(folder);
  EXPECT_EQ(JyxUtf16ToUtf8(m_engine->GetSyncErrorText().GetString()),
            "..\\x.exe was not copied: its name cannot be used for a file in the desktop folder " + shown +
                ".\n\nBackup_20091230_1.exe was not copied: its path in the desktop folder " + shown +
                " would be too long.");
  EXPECT_FALSE(m_store.records[kDeviceKey].hasLastSync);
  // The tick tries again, and says so again.
  EXPECT_EQ(Run("tick copy"), "7 8 10");
  EXPECT_NE(JyxUtf16ToUtf8(m_engine->GetSyncErrorText().GetString()).find("Backup_20091230_1.exe"),
            std::string::npos);
}

// Desktop-side failures name the folder and the system's reason: a folder
// that is missing, and one that is full.
TEST_F(EngineTest, DesktopFailuresNameTheFolderAndTheReason) {
  Configure(DEVICE_MODE_AUTOMATIC, u"\\Backups", u"D:\\Gone");
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  m_desktop.needFolders = true;
  m_desktop.failureText = u"The system cannot find the path specified.";
  EXPECT_EQ(Run("connect copy"), "3 7 8 10");
  EXPECT_EQ(JyxUtf16ToUtf8(m_engine->GetSyncErrorText().GetString()),
            "Backup_20091230.exe could not be written to the desktop folder D:\\Gone.\n"
            "The system cannot find the path specified.");
  {
    // The settings dialog's choice of another folder.
    CJyxLockGuard guard(m_engine->GetLock());
    m_engine->GetCurrentDevice()->LocalFolder = kDesktopFolder;
  }
  m_desktop.writeRoom = 1000;
  m_desktop.failureText = u"There is not enough space on the disk.";
  EXPECT_EQ(Run("settings copy"), "7 8 10");
  EXPECT_EQ(JyxUtf16ToUtf8(m_engine->GetSyncErrorText().GetString()),
            "Backup_20091230.exe could not be written to the desktop folder D:\\B.\n"
            "There is not enough space on the disk.");
  m_desktop.writeRoom = -1;
  EXPECT_EQ(Run("tick copy"), "7 8 9");
  EXPECT_TRUE(m_engine->GetSyncErrorText().IsEmpty());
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

// A device that hangs while its session is made, at the connection: told as
// a connection error once the session is given up on (the device's identity
// is asked first, and answers); once the device answers again, the tick
// reads it and synchronises.
TEST_F(EngineTest, DeviceThatHangsAtTheConnectionIsAConnectionError) {
  Configure(DEVICE_MODE_AUTOMATIC);
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 5000);
  Fixture("fault session-hang count=1");
  {
    const CDeviceHangGuard guard(*m_source.device);
    const CGiveUpOnceHung giveUp(CGiveUpOnceHung::FaultFired(*m_source.device));
    EXPECT_EQ(Run("connect"), "3 4");
    EXPECT_FALSE(guard.Froze()) << "the engine waited for the hanging device";
  }
  // Still not answering: the tick does not even ask its status (a call into
  // the device object, given up at once while the call given up on waits),
  // and the connection error stays.
  EXPECT_EQ(Run("tick"), "");
  EXPECT_EQ(m_engine->GetState(), SYNC_STATE_CONNECTION_ERROR);
  m_source.device->ClearFaults();
  ASSERT_TRUE(WaitUntilAnswering(*m_link));
  EXPECT_EQ(Run("tick copy"), "3 7 8 9");
  EXPECT_EQ(m_desktop.Get(u"D:\\B\\Backup_20091230.exe")->bytes.size(), 5000u);
}

// A device whose object stops answering when it is asked who it is, at the
// connection: a connection error at the limit, and read once it answers.
TEST_F(EngineTest, DeviceObjectThatHangsAtTheConnectionIsAConnectionError) {
  Configure(DEVICE_MODE_AUTOMATIC);
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 5000);
  // Its identity is the connection's first device call, and the one that
  // hangs.
  m_link->SetSessionCallLimit(200);
  Fixture("fault device-hang count=1");
  {
    const CDeviceHangGuard guard(*m_source.device);
    EXPECT_EQ(Run("connect"), "3 4");
    EXPECT_FALSE(guard.Froze()) << "the engine waited for the hanging device";
  }
  m_source.device->ClearFaults();
  ASSERT_TRUE(WaitUntilAnswering(*m_link));
  UseAnsweringLimits();
  EXPECT_EQ(Run("tick copy"), "3 7 8 9");
}

// A device that stops answering in the middle of a copy: the run ends as a
// connection error (not as a missing device folder); once the device
// answers again the tick copies the rest.
TEST_F(EngineTest, DeviceThatStopsAnsweringDuringACopyIsAConnectionError) {
  Configure(DEVICE_MODE_AUTOMATIC);
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 300000);
  EXPECT_EQ(Run("connect"), "3 7 8");
  Fixture("fault gate gate=g block=2");
  {
    const CDeviceHangGuard guard(*m_source.device);
    const CGiveUpOnceHung giveUp(CGiveUpOnceHung::GateHeld(*m_source.device, "g"));
    EXPECT_EQ(Run("copy"), "4");
    EXPECT_FALSE(guard.Froze()) << "the copy waited for the hanging device";
  }
  EXPECT_FALSE(m_store.records[kDeviceKey].hasLastSync);
  m_source.device->ReleaseGate("g");
  ASSERT_TRUE(WaitUntilAnswering(*m_link));
  EXPECT_EQ(Run("tick copy"), "3 7 8 9");
  EXPECT_EQ(m_desktop.Get(u"D:\\B\\Backup_20091230.exe")->bytes.size(), 300000u);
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

// A device held whose status stays other than 1, three days after the last
// synchronisation: the reminder comes once, not again at every tick (each
// entry into state 2 pops the window up); once the status reads 1, the
// device is synchronised.
TEST_F(EngineTest, StaleDeviceWhoseStatusNeverReadsOneIsRemindedOnce) {
  Configure(DEVICE_MODE_AUTOMATIC, u"\\Backups", kDesktopFolder, m_host.now - 4 * kDay);
  Fixture("fault status status=0");
  EXPECT_EQ(Run("connect tick tick tick"), "3 7 1 2");
  m_source.device->ClearFaults();
  EXPECT_EQ(Run("tick copy"), "3 7 8 9");
}

// A backup that another program on the device opens after the scan listed
// it: its copy cannot open it, and the run ends in the error state saying
// so; once the file is free, the tick copies it.
TEST_F(EngineTest, BackupHeldOpenAfterTheScanIsAFailedCopy) {
  Configure(DEVICE_MODE_AUTOMATIC);
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  class CHoldAfterScan : public CSyncEngine::ISyncCallBack {
   public:
    CHoldAfterScan(CSyncEngine& engine, CSimDevice& device) : m_engine(engine), m_device(device) {}
    void OnStateChanged(int) override {}
    // Once the scan has listed the backup (this thread holds no engine lock).
    void OnFilesChanged() override {
      CJyxLockGuard guard(m_engine.GetLock());
      if (hold == 0 && m_engine.GetSyncedFiles().GetCount() == 1) {
        m_device.HoldFile(u"\\Backups\\Backup_20091230.exe", kSimGenericRead, 0, &hold);
      }
    }
    uint32_t hold = 0;

   private:
    CSyncEngine& m_engine;
    CSimDevice& m_device;
  };
  CHoldAfterScan holder(*m_engine, *m_source.device);
  m_engine->AddSyncCallBack(&holder);
  EXPECT_EQ(Run("connect copy"), "3 7 8 10");
  m_engine->RemoveSyncCallBack(&holder);
  ASSERT_NE(holder.hold, 0u);
  EXPECT_EQ(JyxUtf16ToUtf8(m_engine->GetSyncErrorText().GetString()),
            "Backup_20091230.exe could not be read from the device.\nThe device reported error 32.");
  EXPECT_FALSE(m_desktop.Has(u"D:\\B\\Backup_20091230.exe"));
  ASSERT_TRUE(m_source.device->ReleaseFile(holder.hold));
  EXPECT_EQ(Run("tick copy"), "7 8 9");
  EXPECT_EQ(m_desktop.Get(u"D:\\B\\Backup_20091230.exe")->bytes.size(), 2000u);
}

// The file lists always belong to the current device: a connection notice
// for another device (without a disconnection between) empties them before
// that device is read, and they stay empty while it is ignored or cannot be
// read.
TEST_F(EngineTest, ListsBelongToTheCurrentDevice) {
  Configure(DEVICE_MODE_AUTOMATIC);
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  PutRemoteBackup("\\Backups\\Backup_20091231.exe", 3000);
  EXPECT_EQ(Run("connect copy"), "3 7 8 9");
  auto listed = [&] {
    CJyxLockGuard guard(m_engine->GetLock());
    return m_engine->GetSyncedFiles().GetCount() + m_engine->GetLocalFiles().GetCount() +
           m_engine->GetRemoteFiles().GetCount();
  };
  auto currentName = [&] {
    CJyxLockGuard guard(m_engine->GetLock());
    const CKnownDevice* device = m_engine->GetCurrentDevice();
    return device ? JyxUtf16ToUtf8(device->Name.GetString()) : std::string("none");
  };
  ASSERT_EQ(listed(), 6);
  const int changesBefore = m_recorder.fileChanges;
  std::string error;
  std::shared_ptr<CSimDevice> first = m_source.device;
  std::shared_ptr<CSimDevice> ignored = CSimDevice::Create(m_temp + u"\\ignored", &error);
  ASSERT_TRUE(ignored) << error;
  ASSERT_TRUE(RunSimScript(*ignored,
                           "device name=\"Ignored Phone\" id={A1B2C3D4-0000-4000-8000-0000000000AA}\n"
                           "reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \\Apps",
                           &error))
      << error;
  SKnownDeviceValues values;
  values.hasStatus = true;
  values.status = DEVICE_MODE_IGNORED;
  m_store.records[u"{A1B2C3D4-0000-4000-8000-0000000000AA}"] = values;
  m_source.device = ignored;
  EXPECT_EQ(Run("connect"), "3 6");
  EXPECT_EQ(listed(), 0);
  EXPECT_EQ(currentName(), "Ignored Phone");
  EXPECT_GT(m_recorder.fileChanges, changesBefore);
  EXPECT_EQ(Run("tick settings"), "6");
  EXPECT_EQ(listed(), 0);

  // Back to the first device, then one that cannot be read: no lists, no
  // record.
  m_source.device = first;
  EXPECT_EQ(Run("connect copy"), "3 7 8 9");
  ASSERT_EQ(listed(), 6);
  m_source.device = ignored;
  ASSERT_TRUE(RunSimScript(*ignored, "fault refuse-session", &error)) << error;
  EXPECT_EQ(Run("connect"), "3 4");
  EXPECT_EQ(listed(), 0);
  EXPECT_EQ(currentName(), "none");
  m_source.device = first;
  ignored.reset();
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
