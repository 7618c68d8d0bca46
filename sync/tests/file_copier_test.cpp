// The copier: which items it takes, the copy of one item with its callbacks
// forwarded under the item's index, and the desktop record it leaves.

#include <gtest/gtest.h>

#include <string>

#include "foundation/sys/localized_string.h"
#include "sync/file_copier.h"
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
  EXPECT_FALSE(copier.Prepare(nullptr, u"D:\\B"));
  CSyncedFile desktopOnly;
  EXPECT_FALSE(copier.Prepare(&desktopOnly, u"D:\\B"));
  EXPECT_FALSE(copier.Prepare(&m_item, u""));

  CLocalFile same;
  same.findData.size = 200000;
  m_item.local = &same;
  EXPECT_FALSE(copier.Prepare(&m_item, u"D:\\B"));
  // A desktop file of that size that did not finish is copied again.
  same.complete = false;
  EXPECT_TRUE(copier.Prepare(&m_item, u"D:\\B\\"));
  EXPECT_EQ(copier.GetTargetPath(), CString(u"D:\\B\\Backup_1.exe"));
  EXPECT_EQ(copier.GetSourcePath(), CString(u"\\Backups\\Backup_1.exe"));
  EXPECT_EQ(m_item.copier, &copier);
  EXPECT_EQ(GetSyncedItemStatusText(&m_item), LoadLocalizedString(164));
  m_item.local = nullptr;
  m_item.copier = nullptr;

  m_remote.findData.name = u"..\\..\\Windows\\x.exe";
  EXPECT_FALSE(copier.Prepare(&m_item, u"D:\\B"));
  m_remote.findData.name = CString((std::u16string(251, u'n') + u".exe").c_str());
  EXPECT_FALSE(copier.Prepare(&m_item, u"D:\\B"));
  EXPECT_TRUE(copier.Prepare(&m_item, u"D:"));
}

TEST_F(FileCopierTest, CopyLeavesASynchronizedRecord) {
  Fixture("file \\Backups\\Backup_1.exe size=200000 marker=yes");
  CLocalFile* old = new CLocalFile;
  old->findData.name = u"Backup_1.exe";
  old->findData.size = 10;
  m_localFiles.Add(old);
  m_item.local = old;

  CFileCopier copier(*m_link);
  ASSERT_TRUE(copier.Prepare(&m_item, u"D:\\B"));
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
  EXPECT_FALSE(copier.Prepare(&m_item, u"D:\\B"));
}

TEST_F(FileCopierTest, CancelledCopyIsNotFinished) {
  Fixture("file \\Backups\\Backup_1.exe size=200000 marker=yes");
  CFileCopier copier(*m_link);
  ASSERT_TRUE(copier.Prepare(&m_item, u"D:\\B"));
  CRecordingCallback forward;
  forward.cancelAt = 1;
  EXPECT_FALSE(copier.Run(&forward, 0));
  CLocalFile* record = copier.Finish(&m_item, m_localFiles);
  ASSERT_TRUE(record);
  m_localFiles.Add(record);
  EXPECT_EQ(record->findData.size, 65536u);
  EXPECT_FALSE(record->complete);
  EXPECT_EQ(GetSyncedItemStatusText(&m_item), LoadLocalizedString(165));
  EXPECT_TRUE(copier.Prepare(&m_item, u"D:\\B"));
  EXPECT_EQ(copier.Finish(nullptr, m_localFiles), nullptr);
}

TEST_F(FileCopierTest, FinishWithoutATargetFileKeepsTheRecord) {
  CFileCopier copier(*m_link);
  ASSERT_TRUE(copier.Prepare(&m_item, u"D:\\B"));
  EXPECT_FALSE(copier.Run(nullptr, 0));  // no device file
  EXPECT_EQ(copier.Finish(&m_item, m_localFiles), nullptr);
  EXPECT_EQ(m_item.copier, nullptr);
  EXPECT_EQ(GetSyncedItemStatusText(&m_item), LoadLocalizedString(161));
}

}  // namespace
