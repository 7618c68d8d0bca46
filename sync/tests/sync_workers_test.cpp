// The full backup and restore workers against the simulated device's
// programs, run in place, and the file list's delete commands.

#include <gtest/gtest.h>

#include <string>

#include "foundation/sys/codepage.h"
#include "foundation/sys/localized_string.h"
#include "resources/sync/strings.h"
#include "sync/tests/engine_harness.h"
#include "testkit/param_name.h"

namespace {

constexpr char16_t kNewBackup[] = u"D:\\B\\Backup_20091231.exe";
constexpr char16_t kExternalKey[] = u"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup";

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

// The status window's post of string id, as an outcome / as a notice.
std::string TextPost(uint32_t id) {
  return "text:" + JyxUtf16ToUtf8(LoadLocalizedString(id).GetString());
}
std::string NoticePost(uint32_t id) {
  return "notice:" + JyxUtf16ToUtf8(LoadLocalizedString(id).GetString());
}

enum class EWait { ProgramEnds, StopAt40, VanishAfterHeld, CriticalErrorAt2, Nothing };

struct SBackupRow {
  const char* name;
  const char* program;  // script options of the backup program
  EWait wait;
  const char* states;  // after backup-now and the worker
  const char* posts;   // to the status window ("#N": the text of string N)
  int waits;           // backup polls
  bool downloaded;
};

class BackupTest : public EngineTest, public ::testing::WithParamInterface<SBackupRow> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Configure(DEVICE_MODE_AUTOMATIC);
    ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  }
  // What happens at each poll of the backup worker.
  void OnWait(EWait kind, int wait) {
    CSimDevice& device = *m_source.device;
    switch (kind) {
      case EWait::ProgramEnds:
        if (wait == 1) {
          ASSERT_TRUE(device.WaitProgramsIdle(kTestWaitMs));
        }
        break;
      case EWait::StopAt40:
        if (wait == 1) {
          ASSERT_TRUE(device.WaitGateHeld("g", kTestWaitMs));
        }
        if (wait == 40) m_host.workers[int(ESyncWorker::Backup)].stop = true;
        break;
      case EWait::VanishAfterHeld:
        if (wait == 1) {
          ASSERT_TRUE(device.WaitGateHeld("g", kTestWaitMs));
        }
        if (wait == 2) {
          device.ReleaseGate("g");
          ASSERT_TRUE(device.WaitProgramsIdle(kTestWaitMs));
        }
        break;
      case EWait::CriticalErrorAt2:
        if (wait == 1) {
          ASSERT_TRUE(device.WaitGateHeld("g", kTestWaitMs));
        }
        if (wait == 2)
          device.PutRegValue(kSimHkeyLocalMachine, kExternalKey, u"CriticalError", kSimRegDword,
                             std::string("\1\0\0\0", 4));
        break;
      case EWait::Nothing:
        break;
    }
  }
};

TEST_P(BackupTest, OutcomeOfTheDeviceProgram) {
  const SBackupRow& row = GetParam();
  PutBackupProgram(row.program);
  m_host.onBackupWait = [&](int wait) { OnWait(row.wait, wait); };
  EXPECT_EQ(Run("backup-now backup copy"), row.states);
  std::string posts = row.posts;
  if (posts[0] == '#') posts = TextPost(uint32_t(std::stoul(posts.substr(1))));
  EXPECT_EQ(Joined(m_host.statusPosts), posts);
  EXPECT_EQ(m_host.backupWaits, row.waits);
  EXPECT_EQ(m_desktop.Has(kNewBackup), row.downloaded);
  if (row.downloaded) {
    EXPECT_EQ(m_desktop.Get(kNewBackup)->bytes.size(), 262144u);
  }
  m_source.device->StopPrograms();
}

const SBackupRow kBackupRows[] = {
    {"Finished", "", EWait::ProgramEnds, "12 13 14 7 8 9", "text:null", 1, true},
    // Called finished, but without its completion marker: told, never a
    // backup made.
    {"FinishedWithoutItsMarker", "marker=no", EWait::ProgramEnds, "12 13 14 7 8 9",
     "text:The backup program on the device reported Backup_20091231.exe as finished, but the file is not a "
     "finished backup. It was copied to the desktop as it is; please start the backup again.",
     1, true},
    {"FailedWithText", "outcome=error text=\"Not enough memory\"", EWait::ProgramEnds, "12 13 7 8 9",
     "text:Not enough memory", 1, false},
    {"FailedWithoutText", "outcome=error-silent", EWait::ProgramEnds, "12 13 7 8 9", "#192", 1, false},
    {"HangsUntilStopped", "outcome=hang gate=g gate-block=1", EWait::StopAt40, "12 13 7 8 9", "", 40, false},
    {"VanishesLeavingTheLock", "outcome=vanish gate=g gate-block=1", EWait::VanishAfterHeld, "12 13 7 8 9",
     "#214", 3, false},
    // Gone before the first poll: its half-written file tells that it ran.
    {"VanishesBeforeTheFirstPoll", "outcome=vanish", EWait::ProgramEnds, "12 13 7 8 9", "#214", 2, false},
    {"CriticalErrorWithoutFinished", "outcome=hang gate=g gate-block=1", EWait::CriticalErrorAt2,
     "12 13 7 8 9", "#192", 2, false},
    {"CannotStart", "outcome=no-start", EWait::Nothing, "12 3 7 8 9", "#212", 0, false},
};

INSTANTIATE_TEST_SUITE_P(Workers, BackupTest, ::testing::ValuesIn(kBackupRows),
                         testkit::SParamName());

// The device stops answering while the backup program runs: the wait ends
// at the next poll, the user is told so, and the device is examined again
// (a connection error while it does not answer).
TEST_F(BackupTest, DeviceThatStopsAnsweringDuringTheWaitIsTold) {
  PutBackupProgram("outcome=hang gate=g gate-block=1");
  m_host.onBackupWait = [&](int wait) {
    if (wait == 1) {
      ASSERT_TRUE(m_source.device->WaitGateHeld("g", kTestWaitMs));
      Fixture("fault session-hang");
    }
    // A wait that goes on for the device that does not answer.
    if (wait == 40) m_host.workers[int(ESyncWorker::Backup)].stop = true;
  };
  {
    const CDeviceHangGuard guard(*m_source.device);
    const CGiveUpOnceHung giveUp(CGiveUpOnceHung::FaultFired(*m_source.device));
    EXPECT_EQ(Run("backup-now backup"), "12 13 3 4");
    EXPECT_FALSE(guard.Froze()) << "the backup waited for the hanging device";
  }
  EXPECT_EQ(m_host.backupWaits, 1);
  EXPECT_EQ(Joined(m_host.statusPosts), TextPost(IDS_BACKUP_NO_ANSWER));
  EXPECT_FALSE(m_desktop.Has(kNewBackup));
  m_source.device->ClearFaults();
  m_source.device->ReleaseGate("g");
  m_source.device->StopPrograms();
}

// A program that never begins (a program file without a script starts and
// ends at once) is told late after the start limit, followed on, and given
// up only after the give-up limit, when the user is told so.
TEST_F(BackupTest, ProgramThatNeverBeginsIsToldLateThenGivenUp) {
  Fixture("file \"\\Program Files\\Qor Backup\\QORBackup.exe\" size=10");
  int toldLateAt = 0;
  m_host.onBackupWait = [&](int wait) {
    if (!toldLateAt && !m_host.statusPosts.empty()) toldLateAt = wait;
  };
  EXPECT_EQ(Run("backup-now backup copy"), "12 13 7 8 9");
  EXPECT_EQ(toldLateAt, int(kBackupStartLimitMs / kBackupPollMs) + 1);
  EXPECT_EQ(m_host.backupWaits, int(kBackupGiveUpMs / kBackupPollMs));
  EXPECT_EQ(Joined(m_host.statusPosts), NoticePost(234) + " " + TextPost(213));
  EXPECT_FALSE(m_desktop.Has(kNewBackup));
}

// A slow device whose program begins only after the start limit: the user
// is told it is late, not that it failed, and its backup is still fetched.
TEST_F(BackupTest, SlowProgramIsFollowedAfterTheStartLimit) {
  Fixture("file \"\\Program Files\\Qor Backup\\QORBackup.exe\" size=10");
  const int beginsAt = int(kBackupStartLimitMs / kBackupPollMs) + 3;
  m_host.onBackupWait = [&](int wait) {
    if (wait == 1) PutBackupProgram("");
    if (wait == beginsAt) {
      uint32_t run = 0;
      ASSERT_EQ(m_source.device->RunProgram(u"\\Program Files\\Qor Backup\\QORBackup.exe",
                                            u"/full_backup \"\\Backups\\Backup_20091231.exe\"", &run),
                kSimOk);
      ASSERT_TRUE(m_source.device->WaitProgramEnded(run, kTestWaitMs));
    }
  };
  EXPECT_EQ(Run("backup-now backup copy"), "12 13 14 7 8 9");
  EXPECT_EQ(m_host.backupWaits, beginsAt);
  EXPECT_EQ(Joined(m_host.statusPosts), NoticePost(234) + " text:null");
  ASSERT_TRUE(m_desktop.Has(kNewBackup));
  EXPECT_EQ(m_desktop.Get(kNewBackup)->bytes.size(), 262144u);
}

// A failure the wait has seen ("CriticalError" set) is told, whatever the
// device answers afterwards: a read of "CriticalError" or "ErrorText" that
// fails then, or an empty "ErrorText", gives the unknown-error text at
// worst, never no word at all.
struct SSeenFailureRow {
  const char* name;
  const char* program;    // script options of the backup program
  const char16_t* fails;  // the registry value whose reads fail once the wait has seen the failure
  bool emptyText;         // an empty "ErrorText" is there
  const char* post;       // "#N": the text of string N
};

class BackupFailureSeenTest : public EngineTest, public ::testing::WithParamInterface<SSeenFailureRow> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Configure(DEVICE_MODE_AUTOMATIC);
    ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  }
};

TEST_P(BackupFailureSeenTest, IsTold) {
  const SSeenFailureRow& row = GetParam();
  PutBackupProgram(row.program);
  bool seen = false;
  m_host.onBackupWait = [&](int wait) {
    if (wait == 1) {
      ASSERT_TRUE(m_source.device->WaitProgramsIdle(kTestWaitMs));
    }
    if (wait == 1 && row.emptyText) {
      m_source.device->PutRegValue(kSimHkeyLocalMachine, kExternalKey, u"ErrorText", kSimRegSz,
                                   std::string("\0\0", 2));
    }
  };
  // The first read of "CriticalError" is the wait's; from then on the value
  // named by the row no longer reads.
  m_source.regReadFault = [&](const std::u16string& name) {
    if (name == u"CriticalError" && !seen) {
      seen = true;
      return false;
    }
    return seen && row.fails && name == row.fails;
  };
  EXPECT_EQ(Run("backup-now backup copy"), "12 13 7 8 9");
  m_source.regReadFault = nullptr;
  std::string post = row.post;
  if (post[0] == '#') post = TextPost(uint32_t(std::stoul(post.substr(1))));
  EXPECT_EQ(Joined(m_host.statusPosts), post);
  EXPECT_FALSE(m_desktop.Has(kNewBackup));
}

INSTANTIATE_TEST_SUITE_P(
    Workers, BackupFailureSeenTest,
    ::testing::Values(
        SSeenFailureRow{"CriticalErrorNoLongerReads", "outcome=error text=\"Not enough memory\"", u"CriticalError",
                        false, "text:Not enough memory"},
        SSeenFailureRow{"ErrorTextDoesNotRead", "outcome=error text=\"Not enough memory\"", u"ErrorText", false,
                        "#192"},
        SSeenFailureRow{"ErrorTextEmpty", "outcome=error-silent", nullptr, true, "#192"}),
    testkit::SParamName());

// The finished backup cannot be read from the device: the copy's failure
// is told with the device's reason, never as a backup made.
TEST_F(BackupTest, FailedCopyOfTheFinishedBackupIsTold) {
  PutBackupProgram("");
  // Faults reach the sessions' reads only: the device program writes on.
  Fixture("fault read-error path=\\Backups\\Backup_20091231.exe at=0");
  m_host.onBackupWait = [&](int) { ASSERT_TRUE(m_source.device->WaitProgramsIdle(kTestWaitMs)); };
  // The synchronisation after it cannot read the file's end either, so it
  // does not list it as a finished backup.
  EXPECT_EQ(Run("backup-now backup copy"), "12 13 14 7 8 9");
  EXPECT_EQ(Joined(m_host.statusPosts),
            "text:Backup_20091231.exe could not be read from the device.\nThe device reported error 30.");
  EXPECT_FALSE(m_desktop.Has(kNewBackup) && m_desktop.Get(kNewBackup)->bytes.size() == 262144u);
}

// The device's unfinished file is the device's: it is left alone.
TEST_F(BackupTest, UnfinishedFileOfAVanishedProgramStays) {
  PutBackupProgram("outcome=vanish");
  m_host.onBackupWait = [&](int) { ASSERT_TRUE(m_source.device->WaitProgramsIdle(kTestWaitMs)); };
  EXPECT_EQ(Run("backup-now backup copy"), "12 13 7 8 9");
  EXPECT_EQ(DeviceContent(u"\\Backups\\Backup_20091231.exe").size(), 131072u);
  EXPECT_FALSE(m_desktop.Has(kNewBackup));
}

TEST_F(BackupTest, BusyDeviceStartsNoBackup) {
  PutBackupProgram("");
  std::unique_ptr<CSimSession> session = m_source.device->CreateSession();
  ASSERT_TRUE(session->CeRapiInit() == 0);
  const uint32_t lock = session->CeCreateFile(u"\\Temp\\QorBackup.lock", kDeviceGenericWrite, 0,
                                              kDeviceOpenAlways, kDeviceAttrNormal);
  ASSERT_NE(lock, kSimInvalidValue);
  EXPECT_EQ(Run("backup-now backup copy"), "12 7 8 9");
  EXPECT_TRUE(m_source.device->ProgramRuns().empty());
  EXPECT_EQ(Joined(m_host.statusPosts), TextPost(211));
  session->CeCloseHandle(lock);
}

// The user's yes to a backup that arrives while the state has moved on (a
// tick started a synchronisation during the question) is answered.
TEST_F(BackupTest, BackupAskedForWhileSynchronizingIsTold) {
  PutBackupProgram("");
  EXPECT_EQ(Run("tick hold backup-now deliver"), "7 8");
  EXPECT_EQ(Joined(m_host.statusPosts),
            "text:The backup was not started: the program was not ready for it "
            "(\"Synchronizing...\"). Please try again when the status is "
            "\"Synchronized\".");
  EXPECT_EQ(Run("copy"), "9");
  EXPECT_TRUE(m_source.device->ProgramRuns().empty());
}

// An earlier backup's failure that cannot be deleted would be told as this
// backup's: none is started.
TEST_F(BackupTest, CriticalErrorThatCannotBeDeletedStartsNoBackup) {
  PutBackupProgram("");
  Fixture(
      "reg HKLM \"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" CriticalError dword 1\n"
      "reg HKLM \"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" ErrorText sz \"Old failure\"\n"
      "fault undeletable key=\"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" value=CriticalError");
  m_host.onBackupWait = [&](int) { ASSERT_TRUE(m_source.device->WaitProgramsIdle(kTestWaitMs)); };
  EXPECT_EQ(Run("backup-now backup copy"), "12 7 8 9");
  EXPECT_TRUE(m_source.device->ProgramRuns().empty());
  EXPECT_EQ(Joined(m_host.statusPosts), TextPost(212));
}

TEST_F(BackupTest, FinishedThatCannotBeDeletedStartsNoBackup) {
  PutBackupProgram("");
  Fixture(
      "reg HKLM \"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" Finished dword 1\n"
      "fault undeletable key=\"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" value=Finished");
  EXPECT_EQ(Run("backup-now backup copy"), "12 7 8 9");
  EXPECT_TRUE(m_source.device->ProgramRuns().empty());
  EXPECT_EQ(Joined(m_host.statusPosts), TextPost(212));
}

TEST_F(BackupTest, NextFreeNameAndTheRegistryCleared) {
  PutRemoteBackup("\\Backups\\Backup_20091231.exe", 1000);
  PutRemoteBackup("\\Backups\\Backup_20091231_1.exe", 1000);
  Fixture(
      "reg HKLM \"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" ErrorText sz old\n"
      "reg HKLM \"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" StoringFinished dword 1");
  PutBackupProgram("");
  m_host.onBackupWait = [&](int) { ASSERT_TRUE(m_source.device->WaitProgramsIdle(kTestWaitMs)); };
  EXPECT_EQ(Run("backup-now backup copy"), "12 13 14 7 8 9");
  ASSERT_EQ(m_source.device->ProgramRuns().size(), 1u);
  EXPECT_EQ(m_source.device->ProgramRuns()[0].targetPath, u"\\Backups\\Backup_20091231_2.exe");
  EXPECT_TRUE(m_desktop.Has(u"D:\\B\\Backup_20091231_2.exe"));
  EXPECT_EQ(Joined(m_host.statusPosts), "text:null");
}

TEST_F(BackupTest, StopWhileWaitingLeavesNoDesktopFile) {
  PutBackupProgram("outcome=hang gate=g gate-block=1");
  m_host.onBackupWait = [&](int wait) {
    if (wait == 1) {
      ASSERT_TRUE(m_source.device->WaitGateHeld("g", kTestWaitMs));
    }
    if (wait == 3) Step("disconnect");
  };
  EXPECT_EQ(Run("backup-now backup"), "12 13 1");
  EXPECT_TRUE(m_host.statusPosts.empty());
  EXPECT_TRUE(m_host.queue.empty());
  EXPECT_FALSE(m_desktop.Has(kNewBackup));
  m_source.device->StopPrograms();
}

class BackupFoldersTest : public EngineTest {};

// Without a desktop folder nothing can be copied: the run ends in the error
// state, and a backup is refused with a word.
TEST_F(BackupFoldersTest, EmptyDesktopFolderIsRefused) {
  Configure(DEVICE_MODE_AUTOMATIC, u"\\Backups", u"");
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 1000);
  PutBackupProgram("");
  EXPECT_EQ(Run("connect copy backup-now backup copy"), "3 7 8 10 12 7 8 10");
  EXPECT_TRUE(m_source.device->ProgramRuns().empty());
  EXPECT_EQ(Joined(m_host.statusPosts), TextPost(212));
  EXPECT_EQ(m_engine->GetSyncErrorText(),
            CString(u"Backup_20091230.exe was not copied: no desktop folder is set for this device."));
}

TEST_F(BackupFoldersTest, EmptyDeviceFolderMeansTheRoot) {
  Configure(DEVICE_MODE_AUTOMATIC, u"");
  PutBackupProgram("");
  m_host.onBackupWait = [&](int) { ASSERT_TRUE(m_source.device->WaitProgramsIdle(kTestWaitMs)); };
  // An empty device folder does not exist for the synchronisation.
  EXPECT_EQ(Run("connect copy backup-now backup"), "3 7 8 11 12 13 14 7 8");
  ASSERT_EQ(m_source.device->ProgramRuns().size(), 1u);
  EXPECT_EQ(m_source.device->ProgramRuns()[0].targetPath, u"\\Backup_20091231.exe");
}

// Restores: of an item on the device, of one only on the desktop, and their
// failures.
class RestoreTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Configure(DEVICE_MODE_AUTOMATIC);
    Fixture("program \"\\Program Files\\Qor Backup\\QORBackupRestore.exe\" restore");
  }
  // Synchronizes, then asks to restore the item named name.
  void Request(const char16_t* name) {
    ASSERT_EQ(Run("connect copy"), "3 7 8 9");
    ASSERT_EQ(m_engine->RequestRestore(Identity(name)), ESyncedItemResult::kDone);
    m_host.Deliver();
  }
  std::vector<SSimProgramRun> Runs() {
    EXPECT_TRUE(m_source.device->WaitProgramsIdle(kTestWaitMs));
    return m_source.device->ProgramRuns();
  }
};

TEST_F(RestoreTest, BackupOnTheDeviceIsRestoredInPlace) {
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  Request(u"Backup_20091230.exe");
  EXPECT_EQ(Run("restore copy"), "16 18 7 8 9");
  EXPECT_EQ(Joined(m_host.statusPosts), "restore:1,0");
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].targetPath, u"\\Backups\\Backup_20091230.exe");
}

TEST_F(RestoreTest, DesktopOnlyBackupIsUploadedFirst) {
  PutLocalBackup(u"Backup_20091201.exe", 70000);
  Request(u"Backup_20091201.exe");
  EXPECT_EQ(Run("restore copy"), "16 17 18 7 8 9");
  EXPECT_EQ(Joined(m_host.statusPosts), "restore:1,0");
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].targetPath, u"\\Backups\\Backup_20091201.exe");
  EXPECT_TRUE(Runs()[0].targetHasMarker);
}

TEST_F(RestoreTest, FailedUploadStartsNothing) {
  PutLocalBackup(u"Backup_20091201.exe", 70000);
  Fixture("fault short-write path=\\Backups\\Backup_20091201.exe at=100");
  Request(u"Backup_20091201.exe");
  EXPECT_EQ(Run("restore copy"), "16 17 3 7 8 9");
  ASSERT_EQ(m_host.statusPosts.size(), 1u);
  EXPECT_EQ(m_host.statusPosts[0].rfind("restore:3,", 0), 0u);
  EXPECT_NE(m_host.statusPosts[0], "restore:3,0");
  EXPECT_TRUE(Runs().empty());
}

// Why an upload failed is kept for the restore-result message: the side
// that failed with its words, another file of the name on the device, or
// no device; a restore after it starts with no reason left.
enum class EUploadSpoil { ShortWrite, DeviceReadError, OtherFileOnTheDevice, DesktopFileGone };

struct SUploadFailureRow {
  const char* name;
  EUploadSpoil spoil;
  const char16_t* reason;
};

class RestoreUploadFailureTest : public RestoreTest, public ::testing::WithParamInterface<SUploadFailureRow> {
 protected:
  // After the request, before the upload.
  void Spoil(EUploadSpoil spoil) {
    const char16_t* name = u"Backup_20091201.exe";
    switch (spoil) {
      case EUploadSpoil::ShortWrite:
        Fixture("fault short-write path=\\Backups\\Backup_20091201.exe at=100");
        break;
      case EUploadSpoil::DeviceReadError:
        // An earlier copy of the same file: the resume reads it back.
        PutDeviceFile(u"\\Backups", name, std::string(70000, 'd'), 1);
        Fixture("fault read-error path=\\Backups\\Backup_20091201.exe at=0");
        break;
      case EUploadSpoil::OtherFileOnTheDevice:
        PutDeviceFile(u"\\Backups", name, "other", 2);
        break;
      case EUploadSpoil::DesktopFileGone:
        m_desktop.Remove(std::u16string(kDesktopFolder) + u"\\" + name);
        break;
    }
  }
};

TEST_P(RestoreUploadFailureTest, KeepsItsReason) {
  PutLocalBackup(u"Backup_20091201.exe", 70000);
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  Request(u"Backup_20091201.exe");
  Spoil(GetParam().spoil);
  EXPECT_EQ(Run("restore copy"), "16 17 3 7 8 9");
  ASSERT_EQ(m_host.statusPosts.size(), 1u);
  EXPECT_EQ(m_host.statusPosts[0].rfind("restore:3,", 0), 0u);
  EXPECT_EQ(std::u16string(m_engine->GetRestoreFailureText().GetString()), GetParam().reason);
  // The next restore starts without the reason.
  m_source.device->ClearFaults();
  ASSERT_EQ(m_engine->RequestRestore(Identity(u"Backup_20091230.exe")), ESyncedItemResult::kDone);
  m_host.Deliver();
  EXPECT_EQ(Run("restore"), "16 18 7 8");
  EXPECT_TRUE(m_engine->GetRestoreFailureText().IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RestoreUploadFailureTest,
    ::testing::Values(
        SUploadFailureRow{"ShortWrite", EUploadSpoil::ShortWrite,
                          u"Backup_20091201.exe could not be written to the device folder \\Backups."},
        SUploadFailureRow{"DeviceReadError", EUploadSpoil::DeviceReadError,
                          u"Backup_20091201.exe could not be written to the device folder \\Backups.\n"
                          u"The device reported error 30."},
        SUploadFailureRow{
            "OtherFileOnTheDevice", EUploadSpoil::OtherFileOnTheDevice,
            u"Another file named Backup_20091201.exe is already in the device folder \\Backups; "
            u"it was left as it is."},
        SUploadFailureRow{"DesktopFileGone", EUploadSpoil::DesktopFileGone,
                          u"Backup_20091201.exe could not be read from the desktop folder D:\\B.\n"
                          u"The fake desktop failed."}),
    testkit::SParamName());

// A restore confirmed while the device stops answering (its session hangs
// and is given up on): told as a device that did not answer, never as a
// busy one, and the device is examined again.
TEST_F(RestoreTest, DeviceThatDoesNotAnswerIsToldAsSuch) {
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  Request(u"Backup_20091230.exe");
  Fixture("fault session-hang");
  {
    const CDeviceHangGuard guard(*m_source.device);
    const CGiveUpOnceHung giveUp(CGiveUpOnceHung::FaultFired(*m_source.device));
    EXPECT_EQ(Run("restore"), "16 3 4");
    EXPECT_FALSE(guard.Froze()) << "the restore waited for the hanging device";
  }
  EXPECT_EQ(Joined(m_host.statusPosts), "restore:6,0");
  m_source.device->ClearFaults();
  EXPECT_TRUE(Runs().empty());
}

TEST_F(RestoreTest, RestorerThatCannotStart) {
  Fixture("program \"\\Program Files\\Qor Backup\\QORBackupRestore.exe\" restore outcome=no-start");
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  Request(u"Backup_20091230.exe");
  EXPECT_EQ(Run("restore copy"), "16 18 3 7 8 9");
  EXPECT_EQ(Joined(m_host.statusPosts), "restore:2,0");
}

TEST_F(RestoreTest, SecondRequestReplacesTheFirst) {
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  PutRemoteBackup("\\Backups\\Backup_20091229.exe", 2000);
  Request(u"Backup_20091230.exe");
  EXPECT_EQ(m_engine->RequestRestore(Identity(u"Backup_20091229.exe")), ESyncedItemResult::kDone);
  EXPECT_EQ(m_engine->RequestRestore(SSyncedItemIdentity()), ESyncedItemResult::kListChanged);
  // The second WM_SYNC_RESTORE comes in state 16, before the worker took its
  // paths: the worker takes the second request's, and nothing is refused.
  EXPECT_EQ(Run("deliver restore copy"), "16 18 7 8 9");
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].targetPath, u"\\Backups\\Backup_20091229.exe");
  EXPECT_EQ(Joined(m_host.statusPosts), "restore:1,0");
}

// A request that comes once the worker has taken its paths (here during its
// upload) is refused with a word, and leaves nothing pending.
TEST_F(RestoreTest, RequestAfterTheWorkerTookItsPathsIsTold) {
  PutLocalBackup(u"Backup_20091201.exe", 70000);
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  Request(u"Backup_20091201.exe");
  const SSyncedItemIdentity second = Identity(u"Backup_20091230.exe");
  class CRequestOnce : public CSyncEngine::ISyncCallBack {
   public:
    CRequestOnce(CSyncEngine& engine, const SSyncedItemIdentity& item) : m_engine(engine), m_item(item) {}
    void OnStateChanged(int) override {}
    void OnFilesChanged() override {
      if (!m_done) m_result = m_engine.RequestRestore(m_item);
      m_done = true;
    }
    ESyncedItemResult m_result = ESyncedItemResult::kFailed;

   private:
    CSyncEngine& m_engine;
    SSyncedItemIdentity m_item;
    bool m_done = false;
  };
  CRequestOnce during(*m_engine, second);
  m_engine->AddSyncCallBack(&during);
  EXPECT_EQ(Run("restore"), "16 17 18 7 8");
  m_engine->RemoveSyncCallBack(&during);
  EXPECT_EQ(during.m_result, ESyncedItemResult::kDone);
  EXPECT_EQ(Joined(m_host.statusPosts), "restore:1,0 restore:4,0");
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].targetPath, u"\\Backups\\Backup_20091201.exe");
  EXPECT_EQ(Run("copy restore-now restore copy"), "9 16 7 8 9");
  EXPECT_EQ(Runs().size(), 1u);
}

// The user's yes arrives when a tick has started a synchronisation: the
// restore is not started, and the user is told.
TEST_F(RestoreTest, RestoreAskedForWhileSynchronizingIsTold) {
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  const SSyncedItemIdentity chosen = Identity(u"Backup_20091230.exe");
  EXPECT_EQ(Run("tick"), "7 8");
  EXPECT_EQ(m_engine->RequestRestore(chosen), ESyncedItemResult::kDone);
  EXPECT_EQ(Run("deliver"), "");
  EXPECT_EQ(Joined(m_host.statusPosts), "restore:4,0");
  // Nothing stays pending for a later restore worker.
  EXPECT_EQ(Run("copy restore-now restore copy"), "9 16 7 8 9");
  EXPECT_TRUE(Runs().empty());
}

TEST_F(RestoreTest, BusyDeviceIsTold) {
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  Fixture("file \\Temp\\QorBackup.lock text=x");
  uint32_t hold = 0;
  ASSERT_EQ(m_source.device->HoldFile(u"\\Temp\\QorBackup.lock", kSimGenericRead, 0, &hold), kSimOk);
  Request(u"Backup_20091230.exe");
  EXPECT_EQ(Run("restore copy"), "16 7 8 9");
  EXPECT_EQ(Joined(m_host.statusPosts), "restore:4,0");
  EXPECT_TRUE(Runs().empty());
  m_source.device->ReleaseFile(hold);
}

TEST_F(RestoreTest, NothingPendingOrBusy) {
  ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  EXPECT_EQ(Run("restore-now restore copy"), "16 7 8 9");
  EXPECT_TRUE(m_host.statusPosts.empty());
}

// The file list's delete commands.
class DeleteTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Configure(DEVICE_MODE_AUTOMATIC);
  }
  int Count() {
    CJyxLockGuard guard(m_engine->GetLock());
    return m_engine->GetSyncedFiles().GetCount();
  }
};

TEST_F(DeleteTest, ItemsThatAreGoneAreNotTouched) {
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  SSyncedItemIdentity gone = Identity(u"Backup_20091230.exe");
  gone.remotePath = u"\\Backups\\Other.exe";
  for (const SSyncedItemIdentity& item : {SSyncedItemIdentity(), gone}) {
    EXPECT_EQ(m_engine->DeleteSyncedFiles(item), ESyncedItemResult::kListChanged);
    EXPECT_EQ(m_engine->DeleteFromDevice(item), ESyncedItemResult::kListChanged);
    EXPECT_EQ(m_engine->RequestRestore(item), ESyncedItemResult::kListChanged);
  }
  EXPECT_TRUE(m_host.queue.empty());
  EXPECT_TRUE(m_host.deletedDesktopFiles.empty());
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(DeviceContent(u"\\Backups\\Backup_20091230.exe").size(), 2000u);
}

// Three backups; the user picks the second, and while the question is up the
// first is removed on both sides and pruned. Yes deletes the second, never
// the one that now stands in its place.
TEST_F(DeleteTest, TheChosenBackupIsDeletedAfterTheListChanged) {
  for (const char* name : {"Backup_20091201.exe", "Backup_20091202.exe", "Backup_20091203.exe"}) {
    PutRemoteBackup((std::string("\\Backups\\") + name).c_str(), 2000);
  }
  ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  ASSERT_EQ(Count(), 3);
  const SSyncedItemIdentity second = Identity(u"Backup_20091202.exe");
  // Meanwhile the first goes, and a scan prunes it.
  ASSERT_TRUE(m_desktop.Remove(u"D:\\B\\Backup_20091201.exe"));
  std::unique_ptr<CSimSession> session = m_source.device->CreateSession();
  ASSERT_EQ(session->CeRapiInit(), 0u);
  ASSERT_TRUE(session->CeDeleteFile(u"\\Backups\\Backup_20091201.exe"));
  EXPECT_EQ(Run("tick copy"), "7 8 9");
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(m_engine->DeleteSyncedFiles(second), ESyncedItemResult::kDone);
  EXPECT_FALSE(m_desktop.Has(u"D:\\B\\Backup_20091202.exe"));
  EXPECT_TRUE(m_desktop.Has(u"D:\\B\\Backup_20091203.exe"));
  SSimFindData entry;
  EXPECT_NE(m_source.device->Stat(u"\\Backups\\Backup_20091202.exe", &entry), 0u);
  EXPECT_EQ(m_source.device->Stat(u"\\Backups\\Backup_20091203.exe", &entry), 0u);
  ASSERT_EQ(Count(), 1);
  // An item whose files changed meanwhile is not the one chosen: its device
  // file went, and Delete From Device touches nothing.
  const SSyncedItemIdentity third = Identity(u"Backup_20091203.exe");
  ASSERT_TRUE(session->CeDeleteFile(u"\\Backups\\Backup_20091203.exe"));
  EXPECT_EQ(Run("deliver copy"), "7 8 9");
  EXPECT_EQ(m_engine->DeleteFromDevice(third), ESyncedItemResult::kListChanged);
  EXPECT_EQ(m_engine->DeleteSyncedFiles(third), ESyncedItemResult::kListChanged);
  EXPECT_TRUE(m_desktop.Has(u"D:\\B\\Backup_20091203.exe"));
}

TEST_F(DeleteTest, DeviceOnlyItemLeavesTheList) {
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  // Before the copy worker runs, the item has only its device record.
  ASSERT_EQ(Run("connect"), "3 7 8");
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(m_engine->DeleteSyncedFiles(Identity(u"Backup_20091230.exe")), ESyncedItemResult::kDone);
  EXPECT_EQ(Count(), 0);
  SSimFindData entry;
  EXPECT_NE(m_source.device->Stat(u"\\Backups\\Backup_20091230.exe", &entry), 0u);
  ASSERT_EQ(m_host.queue.size(), 1u);
  EXPECT_EQ(m_host.queue[0].message, uint32_t(WM_SYNC_SETTINGS_CHANGED));
}

TEST_F(DeleteTest, DesktopFileThatStaysKeepsItsRecord) {
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  m_host.failDesktopDeletes = true;
  EXPECT_EQ(m_engine->DeleteSyncedFiles(Identity(u"Backup_20091230.exe")), ESyncedItemResult::kFailed);
  ASSERT_EQ(Count(), 1);
  CJyxLockGuard guard(m_engine->GetLock());
  const CSyncedFile* item = m_engine->GetSyncedFiles()[0];
  EXPECT_TRUE(item->local);
  EXPECT_FALSE(item->remote);
  EXPECT_EQ(m_engine->GetRemoteFiles().GetCount(), 0);
}

TEST_F(DeleteTest, BothFilesDeleted) {
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  EXPECT_EQ(m_engine->DeleteSyncedFiles(Identity(u"Backup_20091230.exe")), ESyncedItemResult::kDone);
  EXPECT_EQ(Count(), 0);
  EXPECT_FALSE(m_desktop.Has(u"D:\\B\\Backup_20091230.exe"));
  EXPECT_EQ(Run("deliver"), "7 8");
}

TEST_F(DeleteTest, FromDeviceOnly) {
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 2000);
  ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  EXPECT_EQ(m_engine->DeleteFromDevice(Identity(u"Backup_20091230.exe")), ESyncedItemResult::kDone);
  {
    CJyxLockGuard guard(m_engine->GetLock());
    ASSERT_EQ(Count(), 1);
    EXPECT_FALSE(m_engine->GetSyncedFiles()[0]->remote);
  }
  EXPECT_TRUE(m_desktop.Has(u"D:\\B\\Backup_20091230.exe"));
  // A desktop-only item has nothing on the device to delete.
  EXPECT_EQ(m_engine->DeleteFromDevice(Identity(u"Backup_20091230.exe")), ESyncedItemResult::kDone);
  EXPECT_EQ(Run("deliver copy"), "7 8 9");
}

// Delete From Device never deletes the only whole backup: the desktop must
// hold a finished copy of the device file, in the lists and on the desktop
// as it is now, and the device file must still be the one copied.
enum class ECopySpoil { CopyCutShort, DesktopFileCut, DesktopFileGone, DeviceFileRewritten };

struct SOnlyCopyRow {
  const char* name;
  ECopySpoil spoil;
  size_t deviceSize;  // what the device file holds afterwards
};

class DeleteOnlyCopyTest : public DeleteTest, public ::testing::WithParamInterface<SOnlyCopyRow> {};

TEST_P(DeleteOnlyCopyTest, DeviceFileStays) {
  const SOnlyCopyRow& row = GetParam();
  constexpr char16_t kDesktopCopy[] = u"D:\\B\\Backup_20091230.exe";
  PutRemoteBackup("\\Backups\\Backup_20091230.exe", 200000);
  switch (row.spoil) {
    case ECopySpoil::CopyCutShort:
      // The desktop disk fills at 70 KB: the row says "Not finished".
      m_desktop.writeRoom = 70000;
      ASSERT_EQ(Run("connect copy"), "3 7 8 10");
      break;
    case ECopySpoil::DesktopFileCut:
      ASSERT_EQ(Run("connect copy"), "3 7 8 9");
      m_desktop.PutFile(kDesktopCopy, std::string(200000, 'x'), 1);
      break;
    case ECopySpoil::DesktopFileGone:
      ASSERT_EQ(Run("connect copy"), "3 7 8 9");
      ASSERT_TRUE(m_desktop.Remove(kDesktopCopy));
      break;
    case ECopySpoil::DeviceFileRewritten:
      ASSERT_EQ(Run("connect copy"), "3 7 8 9");
      PutRemoteBackup("\\Backups\\Backup_20091230.exe", 300000);
      break;
  }
  const SSyncedItemIdentity chosen = Identity(u"Backup_20091230.exe");
  ASSERT_FALSE(chosen.localPath.IsEmpty());
  EXPECT_EQ(m_engine->DeleteFromDevice(chosen), ESyncedItemResult::kNoDesktopCopy);
  EXPECT_EQ(DeviceContent(u"\\Backups\\Backup_20091230.exe").size(), row.deviceSize);
}

INSTANTIATE_TEST_SUITE_P(Spoils, DeleteOnlyCopyTest,
                         ::testing::Values(SOnlyCopyRow{"CopyCutShort", ECopySpoil::CopyCutShort, 200000},
                                           SOnlyCopyRow{"DesktopFileCut", ECopySpoil::DesktopFileCut, 200000},
                                           SOnlyCopyRow{"DesktopFileGone", ECopySpoil::DesktopFileGone, 200000},
                                           SOnlyCopyRow{"DeviceFileRewritten", ECopySpoil::DeviceFileRewritten,
                                                        300000}),
                         testkit::SParamName());

}  // namespace
