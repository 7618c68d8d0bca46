// The copier: which items it takes, the copy of one item with its callbacks
// forwarded under the item's index, and the desktop record it leaves.

#include <gtest/gtest.h>

#include <string>

#include "foundation/sys/localized_string.h"
#include "sync/file_copier.h"
#include "sync/sync_reasons.h"
#include "sync/tests/sim_link.h"
#include "sync/tests/sync_strings.h"

namespace {

class FileCopierTest : public SimLinkTest {
 protected:
  void SetUp() override {
    SimLinkTest::SetUp();
    UseSyncStrings();
    m_remote.folder = u"\\Backups";
    m_remote.findData.name = u"Backup_1.exe";
    m_remote.findData.size = 200000;
    m_item.remote = &m_remote;
  }
  void TearDown() override {
    for (int i = 0; i < m_localFiles.GetCount(); ++i) delete m_localFiles[i];
    ForgetSyncStrings();
    SimLinkTest::TearDown();
  }

  CRemoteFile m_remote;
  CSyncedFile m_item;
  CLocalFilesArray m_localFiles;
};

TEST_F(FileCopierTest, PrepareTakesOnlyItemsThatNeedACopy) {
  CFileCopier copier(*m_link);
  EXPECT_EQ(copier.Prepare(nullptr, u"D:\\B"), ECopyPlan::kNotNeeded);
  CSyncedFile desktopOnly;
  EXPECT_EQ(copier.Prepare(&desktopOnly, u"D:\\B"), ECopyPlan::kNotNeeded);

  CLocalFile same;
  same.findData.size = 200000;
  m_item.local = &same;
  // Of the device file's size, but not known as its copy.
  EXPECT_EQ(copier.Prepare(&m_item, u"D:\\B"), ECopyPlan::kReady);
  m_item.copier = nullptr;
  SetCopyIdentity(same, m_remote.findData, ECopyIdentity::kSame);
  EXPECT_EQ(copier.Prepare(&m_item, u"D:\\B"), ECopyPlan::kNotNeeded);
  // A desktop file of that size that did not finish is copied again.
  same.complete = false;
  EXPECT_EQ(copier.Prepare(&m_item, u"D:\\B\\"), ECopyPlan::kReady);
  EXPECT_EQ(copier.GetTargetPath(), CString(u"D:\\B\\Backup_1.exe"));
  EXPECT_EQ(copier.GetSourcePath(), CString(u"\\Backups\\Backup_1.exe"));
  EXPECT_EQ(m_item.copier, &copier);
  EXPECT_EQ(GetSyncedItemStatusText(&m_item), LoadLocalizedString(164));
  m_item.local = nullptr;
  m_item.copier = nullptr;
  EXPECT_EQ(copier.Prepare(&m_item, u"D:"), ECopyPlan::kReady);
  m_item.copier = nullptr;
}

// A backup that can never be copied says why, and the reason names the
// backup and the desktop folder.
TEST_F(FileCopierTest, CopiesThatCanNeverBeMadeSayWhy) {
  struct SCase {
    const char* name;
    std::u16string deviceName;
    const char16_t* folder;
    ECopyPlan plan;
    const char16_t* reason;
  };
  const std::u16string longName = std::u16string(251, u'n') + u".exe";
  const SCase cases[] = {
      {"no folder", u"Backup_1.exe", u"", ECopyPlan::kNoFolder,
       u"Backup_1.exe was not copied: no desktop folder is set for this device."},
      {"hostile name", u"..\\..\\Windows\\x.exe", u"D:\\B", ECopyPlan::kUnsafeName,
       u"..\\..\\Windows\\x.exe was not copied: its name cannot be used for a file in the desktop folder "
       u"D:\\B."},
      {"path too long", longName, u"D:\\B", ECopyPlan::kPathTooLong, nullptr},
  };
  CFileCopier copier(*m_link);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_remote.findData.name = CString(c.deviceName.c_str());
    EXPECT_EQ(copier.Prepare(&m_item, c.folder), c.plan);
    EXPECT_EQ(m_item.copier, nullptr);
    const CString reason = DescribeCopyRefusal(c.plan, m_remote.findData.name, c.folder);
    const std::u16string expected =
        c.reason ? std::u16string(c.reason)
                 : longName + u" was not copied: its path in the desktop folder D:\\B would be too long.";
    EXPECT_EQ(std::u16string(reason.GetString()), expected);
  }
  EXPECT_TRUE(DescribeCopyRefusal(ECopyPlan::kReady, u"x.exe", u"D:\\B").IsEmpty());
  EXPECT_TRUE(DescribeCopyRefusal(ECopyPlan::kNotNeeded, u"x.exe", u"D:\\B").IsEmpty());
}

// A copy that fails on the desktop keeps the system's words for it, taken
// when the failure was reported; a device failure keeps the device's error.
TEST_F(FileCopierTest, FailedCopiesKeepTheirCauseAndTheSystemsWords) {
  Fixture("file \\Backups\\Backup_1.exe size=200000 marker=yes");
  m_desktop.writeRoom = 70000;
  m_desktop.failureText = u"There is not enough space on the disk.";
  CFileCopier copier(*m_link);
  ASSERT_EQ(copier.Prepare(&m_item, u"D:\\B"), ECopyPlan::kReady);
  EXPECT_FALSE(copier.Run(nullptr, 0));
  EXPECT_EQ(copier.GetFailure(), COPY_TARGET_FAILED);
  EXPECT_EQ(copier.GetFailureText(), CString(u"There is not enough space on the disk."));
  EXPECT_EQ(
      std::u16string(DescribeCopyFailure(copier.GetFailure(), copier.GetTargetPath(), copier.GetFailureText())
                         .GetString()),
      u"Backup_1.exe could not be written to the desktop folder D:\\B.\n"
      u"There is not enough space on the disk.");
  if (CLocalFile* record = copier.Finish(&m_item, m_localFiles)) m_localFiles.Add(record);

  // The next run starts afresh: the device fails, the desktop's words of
  // the last failure are not taken for it, the device's error is.
  m_desktop.writeRoom = -1;
  Fixture("fault read-error path=\\Backups\\Backup_1.exe at=0");
  m_remote.findData.name = u"Backup_1.exe";
  ASSERT_EQ(copier.Prepare(&m_item, u"D:\\B"), ECopyPlan::kReady);
  EXPECT_FALSE(copier.Run(nullptr, 0));
  EXPECT_EQ(copier.GetFailure(), COPY_SOURCE_FAILED);
  EXPECT_EQ(std::u16string(copier.GetFailureText().GetString()), u"The device reported error 30.");
  EXPECT_EQ(
      std::u16string(DescribeCopyFailure(copier.GetFailure(), copier.GetTargetPath(), copier.GetFailureText())
                         .GetString()),
      u"Backup_1.exe could not be read from the device.\nThe device reported error 30.");
  EXPECT_EQ(
      std::u16string(DescribeCopyFailure(COPY_SOURCE_FAILED, u"D:\\B\\Backup_1.exe", CString()).GetString()),
      u"Backup_1.exe could not be read from the device.");
  EXPECT_EQ(std::u16string(DescribeDeviceError(32, u"The file is in use.").GetString()),
            u"The device reported: The file is in use. (error 32)");
  EXPECT_TRUE(DescribeDeviceError(0, u"x").IsEmpty());
  EXPECT_TRUE(DescribeCopyFailure(COPY_CANCELLED, u"D:\\B\\Backup_1.exe", u"x").IsEmpty());
  if (CLocalFile* record = copier.Finish(&m_item, m_localFiles)) m_localFiles.Add(record);
}

// A download that reports done but leaves no finished backup on the desktop
// is a failed copy with its reason: the device file was rewritten without
// its completion marker since the scan, or the copy cannot be read back to
// check it. Its record is not complete, and the next run copies it again.
TEST_F(FileCopierTest, CopyWithoutItsCompletionMarkerIsAFailedCopy) {
  struct SCase {
    const char* name;
    bool marker;     // the device file ends with the marker
    bool failReads;  // the desktop cannot open the copy to check it
    int failure;
    const char16_t* reason;
  };
  const SCase cases[] = {
      {"rewritten without marker", false, false, COPY_NOT_FINISHED,
       u"Backup_1.exe was copied, but the copy is not a finished backup: the file on the device changed after it "
       u"was listed. It will be copied again."},
      {"copy unreadable", true, true, COPY_CHECK_FAILED,
       u"Backup_1.exe was copied into the desktop folder D:\\B, but the copy could not be read to check that it "
       u"is whole.\nThe fake desktop failed."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture(c.marker ? "file \\Backups\\Backup_1.exe size=200000 marker=yes"
                     : "file \\Backups\\Backup_1.exe size=200000");
    m_desktop.Remove(u"D:\\B\\Backup_1.exe");
    m_desktop.failReads = c.failReads;
    CFileCopier copier(*m_link);
    ASSERT_EQ(copier.Prepare(&m_item, u"D:\\B"), ECopyPlan::kReady);
    EXPECT_FALSE(copier.Run(nullptr, 0));
    EXPECT_EQ(copier.GetFailure(), c.failure);
    EXPECT_EQ(
        std::u16string(DescribeCopyFailure(copier.GetFailure(), copier.GetTargetPath(), copier.GetFailureText())
                           .GetString()),
        c.reason);
    m_desktop.failReads = false;
    CLocalFile* record = copier.Finish(&m_item, m_localFiles);
    ASSERT_TRUE(record);
    m_localFiles.Add(record);
    EXPECT_EQ(record->findData.size, 200000u);
    EXPECT_FALSE(record->complete);
    EXPECT_EQ(GetSyncedItemStatusText(&m_item), LoadLocalizedString(165));
    EXPECT_EQ(copier.Prepare(&m_item, u"D:\\B"), ECopyPlan::kReady);
    if (CLocalFile* again = copier.Finish(&m_item, m_localFiles)) m_localFiles.Add(again);
  }
}

TEST_F(FileCopierTest, CopyLeavesASynchronizedRecord) {
  Fixture("file \\Backups\\Backup_1.exe size=200000 marker=yes");
  CLocalFile* old = new CLocalFile;
  old->findData.name = u"Backup_1.exe";
  old->findData.size = 10;
  m_localFiles.Add(old);
  m_item.local = old;

  CFileCopier copier(*m_link);
  ASSERT_EQ(copier.Prepare(&m_item, u"D:\\B"), ECopyPlan::kReady);
  CRecordingCallback forward;
  EXPECT_TRUE(copier.Run(&forward, 5));
  EXPECT_EQ(forward.Joined(), "p32 p65 p98 p100 f0");
  EXPECT_EQ(forward.lastContext, 5);
  EXPECT_EQ(copier.GetPercent(), 100);

  CLocalFile* record = copier.Finish(&m_item, m_localFiles);
  ASSERT_TRUE(record);
  EXPECT_EQ(m_localFiles.GetCount(), 0);  // the old record went; the caller appends the new one
  m_localFiles.Add(record);
  EXPECT_EQ(m_item.local, record);
  EXPECT_EQ(m_item.copier, nullptr);
  EXPECT_EQ(record->folder, CString(u"D:\\B"));
  EXPECT_EQ(record->findData.size, 200000u);
  EXPECT_EQ(GetSyncedItemStatusText(&m_item), LoadLocalizedString(163));
  EXPECT_TRUE(copier.GetTargetPath().IsEmpty());
  EXPECT_EQ(copier.Prepare(&m_item, u"D:\\B"), ECopyPlan::kNotNeeded);
}

// A desktop file known as another file than the device file's copy (one
// whose bytes differ in the middle, with the copy's creation time and end
// blocks, which the download would resume) is moved aside under a numbered
// name, and the device file is copied anew; one that cannot be moved stays,
// and the copy fails as the download fails then.
TEST_F(FileCopierTest, DesktopFileThatIsAnotherFileIsMovedAside) {
  Fixture("file \\Backups\\Backup_1.exe size=200000 marker=yes times=2009-01-01T10:00:00");
  const std::string device = DeviceContent(u"\\Backups\\Backup_1.exe");
  std::string other = device;
  other[100000] = char(other[100000] ^ 0x5A);
  const std::u16string path = u"D:\\B\\Backup_1.exe";
  for (bool moveFails : {true, false}) {
    SCOPED_TRACE(moveFails);
    m_desktop.PutFile(path, other, DeviceCreation(u"\\Backups\\Backup_1.exe"));
    m_desktop.failMoves = moveFails;
    CLocalFile* local = new CLocalFile;
    ASSERT_TRUE(m_desktop.Find(path.c_str(), &local->findData));
    local->folder = u"D:\\B";
    SetCopyIdentity(*local, m_remote.findData, ECopyIdentity::kOther);
    m_localFiles.Add(local);
    m_item.local = local;
    CFileCopier copier(*m_link);
    ASSERT_EQ(copier.Prepare(&m_item, u"D:\\B"), ECopyPlan::kReady);
    CRecordingCallback forward;
    EXPECT_EQ(copier.Run(&forward, 3), !moveFails);
    CLocalFile* record = copier.Finish(&m_item, m_localFiles);
    ASSERT_TRUE(record);
    m_localFiles.Add(record);
    if (moveFails) {
      EXPECT_EQ(forward.Joined(), "e2 f2");
      EXPECT_EQ(copier.GetFailure(), int(COPY_DESKTOP_TARGET_FAILED));
      EXPECT_EQ(copier.GetFailureText(), CString(u"The fake desktop failed."));
      EXPECT_EQ(m_desktop.Content(path), other);
      EXPECT_FALSE(HasFinishedDesktopCopy(&m_item));
    } else {
      EXPECT_EQ(m_desktop.Content(u"D:\\B\\Backup_1_1.exe"), other);
      EXPECT_EQ(m_desktop.Content(path), device);
      EXPECT_TRUE(HasFinishedDesktopCopy(&m_item));
    }
  }
}

TEST_F(FileCopierTest, CancelledCopyIsNotFinished) {
  Fixture("file \\Backups\\Backup_1.exe size=200000 marker=yes");
  CFileCopier copier(*m_link);
  ASSERT_EQ(copier.Prepare(&m_item, u"D:\\B"), ECopyPlan::kReady);
  CRecordingCallback forward;
  forward.cancelAt = 1;
  EXPECT_FALSE(copier.Run(&forward, 0));
  CLocalFile* record = copier.Finish(&m_item, m_localFiles);
  ASSERT_TRUE(record);
  m_localFiles.Add(record);
  EXPECT_EQ(record->findData.size, 65536u);
  EXPECT_FALSE(record->complete);
  EXPECT_EQ(GetSyncedItemStatusText(&m_item), LoadLocalizedString(165));
  EXPECT_EQ(copier.Prepare(&m_item, u"D:\\B"), ECopyPlan::kReady);
  EXPECT_EQ(copier.Finish(nullptr, m_localFiles), nullptr);
}

TEST_F(FileCopierTest, FinishWithoutATargetFileKeepsTheRecord) {
  CFileCopier copier(*m_link);
  ASSERT_EQ(copier.Prepare(&m_item, u"D:\\B"), ECopyPlan::kReady);
  EXPECT_FALSE(copier.Run(nullptr, 0));  // no device file
  EXPECT_EQ(copier.Finish(&m_item, m_localFiles), nullptr);
  EXPECT_EQ(m_item.copier, nullptr);
  EXPECT_EQ(GetSyncedItemStatusText(&m_item), LoadLocalizedString(161));
}

}  // namespace
