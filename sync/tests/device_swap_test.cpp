// Two phones whose backups have the same paths (new backups are named by
// date): a file list command chosen for the first phone is never carried out
// on the second one swapped in while the question was up, whether or not the
// engine has handled the second one's connection notice yet.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/rapi/sim/sim_script.h"
#include "sync/tests/engine_harness.h"
#include "testkit/param_name.h"

namespace {

constexpr char16_t kName[] = u"Backup_20091231.exe";
constexpr char16_t kDevicePath[] = u"\\Backups\\Backup_20091231.exe";
constexpr char16_t kDesktopPath[] = u"D:\\B\\Backup_20091231.exe";
constexpr char16_t kSecondKey[] = u"{A1B2C3D4-0000-4000-8000-0000000000BB}";
constexpr char kRestorer[] = "program \"\\Program Files\\Qor Backup\\QORBackupRestore.exe\" restore";

enum class ECommand { Delete, DeleteFromDevice, Restore, Backup };

// When the second phone comes: the link holds it before the engine heard of
// it; the engine has read it and listed its backups (the same paths, the
// same desktop folder); or, for a restore, between the request and its
// worker.
enum class ESwap { BeforeTheNotice, AfterTheNotice, BeforeTheWorker };

struct SSwapRow {
  const char* name;
  ECommand command;
  ESwap swap;
  const char* outcome;  // the command's result, then what the status window heard
};

class DeviceSwapTest : public EngineTest, public ::testing::WithParamInterface<SSwapRow> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Configure(DEVICE_MODE_AUTOMATIC);
    Fixture(kRestorer);
    PutRemoteBackup("\\Backups\\Backup_20091231.exe", 2000);
    ASSERT_EQ(Run("connect copy"), "3 7 8 9");
    m_first = m_source.device;
    std::string error;
    m_second = CSimDevice::Create(m_temp + u"\\second", &error);
    ASSERT_TRUE(m_second) << error;
    ASSERT_TRUE(
        RunSimScript(*m_second,
                     "device name=\"Second Phone\" id={A1B2C3D4-0000-4000-8000-0000000000BB}\n"
                     "folder \\Backups\n"
                     "reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \"\\Program Files\\Qor "
                     "Backup\"\n"
                     "file \\Backups\\Backup_20091231.exe size=2000 marker=yes\n"
                     "program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup\n" +
                         std::string(kRestorer),
                     &error))
        << error;
    m_store.records[kSecondKey] = m_store.records[kDeviceKey];
  }
  void TearDown() override {
    m_source.device = m_first;
    if (m_second) m_second->StopPrograms();
    m_second.reset();
    EngineTest::TearDown();
  }
  void SwapIn(bool notice) {
    m_source.device = m_second;
    if (notice) {
      ASSERT_EQ(Run("connect copy"), "3 7 8 9");
    }
  }
  // The command on the first phone's backup, the second phone swapped in as
  // swap says; its result and the status window's posts.
  std::string Carry(ECommand command, ESwap swap, const SSyncedItemIdentity& chosen) {
    if (swap != ESwap::BeforeTheWorker) SwapIn(swap == ESwap::AfterTheNotice);
    std::string outcome;
    switch (command) {
      case ECommand::Delete:
        outcome = ItemResultName(m_engine->DeleteSyncedFiles(chosen));
        break;
      case ECommand::DeleteFromDevice:
        outcome = ItemResultName(m_engine->DeleteFromDevice(chosen));
        break;
      case ECommand::Backup:
        // Backup Now, asked for the first phone.
        outcome = ItemResultName(m_engine->RequestBackup(chosen.hasDevice, chosen.deviceId));
        if (outcome == "done") m_host.PostSyncMessage(WM_SYNC_BACKUP_NOW, 0, 0);
        [[fallthrough]];
      case ECommand::Restore:
        if (command == ECommand::Restore) outcome = ItemResultName(m_engine->RequestRestore(chosen));
        if (swap == ESwap::BeforeTheWorker) {
          // The request's message is handled once the second phone has been
          // read (its notice was queued first).
          std::deque<CScenarioHost::SMessage> request;
          request.swap(m_host.queue);
          SwapIn(true);
          m_host.queue.insert(m_host.queue.end(), request.begin(), request.end());
        }
        m_host.Deliver();
        if (m_host.workers[int(ESyncWorker::Restore)].started) Run("restore");
        if (m_host.workers[int(ESyncWorker::Backup)].started) Run("backup");
        break;
    }
    for (const std::string& post : m_host.statusPosts) outcome += " " + post;
    return outcome;
  }

  std::shared_ptr<CSimDevice> m_first;
  std::shared_ptr<CSimDevice> m_second;
};

TEST_P(DeviceSwapTest, NothingIsDoneOnTheOtherPhone) {
  const SSwapRow& row = GetParam();
  const SSyncedItemIdentity chosen = Identity(kName);
  EXPECT_EQ(Carry(row.command, row.swap, chosen), row.outcome);
  std::string content;
  EXPECT_EQ(m_second->ReadFileContent(kDevicePath, &content), kSimOk);
  EXPECT_EQ(content.size(), 2000u);
  EXPECT_TRUE(m_second->ProgramRuns().empty());
  // The first phone's files stay too: nothing of the command was done.
  EXPECT_EQ(m_first->ReadFileContent(kDevicePath, &content), kSimOk);
  EXPECT_TRUE(m_desktop.Has(kDesktopPath));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DeviceSwapTest,
    ::testing::Values(
        SSwapRow{"DeleteBeforeTheNotice", ECommand::Delete, ESwap::BeforeTheNotice, "other-device"},
        SSwapRow{"DeleteAfterTheNotice", ECommand::Delete, ESwap::AfterTheNotice, "other-device"},
        SSwapRow{"DeleteFromDeviceBeforeTheNotice", ECommand::DeleteFromDevice, ESwap::BeforeTheNotice,
                 "other-device"},
        SSwapRow{"DeleteFromDeviceAfterTheNotice", ECommand::DeleteFromDevice, ESwap::AfterTheNotice,
                 "other-device"},
        SSwapRow{"RestoreBeforeTheNotice", ECommand::Restore, ESwap::BeforeTheNotice, "done restore:5,0"},
        SSwapRow{"RestoreAfterTheNotice", ECommand::Restore, ESwap::AfterTheNotice, "other-device"},
        SSwapRow{"RestoreBeforeTheWorker", ECommand::Restore, ESwap::BeforeTheWorker, "done restore:5,0"},
        SSwapRow{"BackupBeforeTheNotice", ECommand::Backup, ESwap::BeforeTheNotice, "other-device"},
        SSwapRow{"BackupAfterTheNotice", ECommand::Backup, ESwap::AfterTheNotice, "other-device"},
        SSwapRow{"BackupBeforeTheWorker", ECommand::Backup, ESwap::BeforeTheWorker,
                 "done text:The backup was not started: the device it was asked for is no longer the one "
                 "connected. Nothing was done on this device; please try again."}),
    testkit::SParamName());

// The first phone back: the same identity is carried out on it.
TEST_F(DeviceSwapTest, CommandOnTheChosenPhoneIsDone) {
  const SSyncedItemIdentity chosen = Identity(kName);
  SwapIn(true);
  m_source.device = m_first;
  ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  EXPECT_EQ(m_engine->DeleteFromDevice(chosen), ESyncedItemResult::kDone);
  SSimFindData entry;
  EXPECT_NE(m_first->Stat(kDevicePath, &entry), kSimOk);
  EXPECT_EQ(m_second->Stat(kDevicePath, &entry), kSimOk);
}

// The lists are the first phone's: a synchronisation that starts before
// the second phone's notice lists none of its backups, so none is copied
// into the first phone's desktop folder.
TEST_F(DeviceSwapTest, SynchronisationNeverListsTheOtherPhonesBackups) {
  std::string error;
  ASSERT_TRUE(RunSimScript(*m_second, "file \\Backups\\Backup_20091230.exe size=3000 marker=yes", &error))
      << error;
  SwapIn(false);
  EXPECT_EQ(Run("tick"), "7 4");
  {
    CJyxLockGuard guard(m_engine->GetLock());
    EXPECT_FALSE(FindSyncedFile(m_engine->GetSyncedFiles(), u"Backup_20091230.exe"));
  }
  EXPECT_FALSE(m_host.workers[int(ESyncWorker::Copy)].started);
  EXPECT_FALSE(m_desktop.Has(u"D:\\B\\Backup_20091230.exe"));
}

// A link's view of one device: every operation reaches it only while the
// link holds it.
TEST_F(DeviceSwapTest, ViewOfOneDeviceReachesOnlyThatDevice) {
  SJyxGuid firstId;
  {
    CJyxLockGuard guard(m_engine->GetLock());
    ASSERT_TRUE(m_engine->GetCurrentDevice());
    firstId = m_engine->GetCurrentDevice()->DeviceId;
  }
  SwapIn(false);
  CDeviceOf first(*m_link, firstId);
  EXPECT_FALSE(first.HoldsConnectedDevice());
  EXPECT_FALSE(first.IsDeviceIdle());
  EXPECT_FALSE(first.RemoteFileExists(kDevicePath));
  EXPECT_FALSE(first.DeleteDeviceFile(kDevicePath));
  EXPECT_FALSE(first.StartExternalOpen(kDevicePath));
  EXPECT_EQ(first.DownloadFile(kDevicePath, u"D:\\B\\x.exe", 0, nullptr), COPY_NO_DEVICE);
  EXPECT_EQ(first.RunWithinLimit([](IDeviceSession&) { return true; }), EDeviceAnswer::Failed);
  CJyxLock lock;
  CRemoteFilesArray files;
  EXPECT_FALSE(first.ScanRemoteFolder(lock, files, u"\\Backups"));
  SSimFindData entry;
  EXPECT_EQ(m_second->Stat(kDevicePath, &entry), kSimOk);
  EXPECT_TRUE(m_second->ProgramRuns().empty());
  EXPECT_FALSE(m_desktop.Has(u"D:\\B\\x.exe"));
  // Its own device held again, the same view reaches it.
  m_source.device = m_first;
  EXPECT_TRUE(first.RemoteFileExists(kDevicePath));
  EXPECT_TRUE(first.DeleteDeviceFile(kDevicePath));
  EXPECT_NE(m_first->Stat(kDevicePath, &entry), kSimOk);
}

}  // namespace
