// The file lists through whole synchronisations: both folders scanned, the
// records matched and pruned, each item described by its name, its records'
// sizes and its status text.

#include <gtest/gtest.h>

#include <string>

#include "foundation/sys/codepage.h"
#include "foundation/sys/localized_string.h"
#include "sync/copy_checks.h"
#include "sync/folder_scans.h"
#include "sync/tests/sim_link.h"
#include "sync/tests/sync_strings.h"

namespace {

constexpr char16_t kLocal[] = u"D:\\B";
constexpr char kMarker[] = "E25890B3-443B-4277-815B-F25FBBB86242";

class FileListsTest : public SimLinkTest {
 protected:
  void SetUp() override {
    SimLinkTest::SetUp();
    UseSyncStrings();
    Fixture("folder \\Backups");
  }
  void TearDown() override {
    ClearFileLists(m_items, m_localFiles, m_remoteFiles);
    ForgetSyncStrings();
    SimLinkTest::TearDown();
  }

  // A finished backup of size bytes on the desktop, made at creation.
  void PutLocal(const char16_t* name, size_t size, bool marker = true, uint64_t creation = 1) {
    std::string bytes(size - (marker ? 36 : 0), 'd');
    if (marker) bytes += kMarker;
    m_desktop.PutFile(std::u16string(kLocal) + u"\\" + name, bytes, creation);
  }
  // The same as the download leaves its copy of \Backups\<name>: with the
  // device file's creation time.
  void PutLocalCopy(const char16_t* name, size_t size) {
    PutLocal(name, size, true, DeviceCreation((u"\\Backups\\" + std::u16string(name)).c_str()));
  }
  void PutRemote(const char* name, size_t size) {
    Fixture(("file \\Backups name=\"" + std::string(name) + "\" size=" + std::to_string(size) + " marker=yes")
                .c_str());
  }
  // One synchronisation: both scans, the matching, the pruning, and the
  // desktop files learnt as copies by their creation times (on a volume
  // that keeps them), as the copy worker learns them.
  void Sync(const char16_t* remoteFolder = u"\\Backups") {
    ScanLocalFolder(m_desktop, m_localFiles, m_lock, kLocal);
    ASSERT_TRUE(m_link->ScanRemoteFolder(m_lock, m_remoteFiles, remoteFolder));
    MatchFileLists(m_items, m_localFiles, m_remoteFiles);
    PruneSyncedFiles(m_items, m_localFiles, m_remoteFiles);
    for (int i = 0; i < m_items.GetCount(); ++i) {
      CSyncedFile* item = m_items[i];
      SFileFindData entry;
      if (!NeedsCopyIdentityCheck(item) || !m_desktop.Find(item->local->GetFullPath(), &entry)) continue;
      SetCopyIdentity(*item->local, item->remote->findData,
                      CopyIdentityByTimes(entry, item->remote->findData));
    }
  }
  // "name local/remote status" per item, joined by "; "; a missing record's
  // size is "-".
  std::string Describe() const {
    std::string text;
    for (int i = 0; i < m_items.GetCount(); ++i) {
      const CSyncedFile* item = m_items[i];
      const std::string local = item->local ? std::to_string(item->local->findData.size) : "-";
      const std::string remote = item->remote ? std::to_string(item->remote->findData.size) : "-";
      if (!text.empty()) text += "; ";
      text += JyxUtf16ToUtf8(GetSyncedName(item).GetString()) + " " + local + "/" + remote + " " +
              JyxUtf16ToUtf8(GetSyncedItemStatusText(item).GetString());
    }
    return text;
  }

  CJyxLock m_lock;
  CSyncedFilesList m_items;
  CLocalFilesArray m_localFiles;
  CRemoteFilesArray m_remoteFiles;
};

TEST_F(FileListsTest, OnlyFinishedBackupsAreListed) {
  PutLocal(u"Backup_20090101.exe", 100);
  PutLocal(u"Backup_20090102.exe", 100, false);
  PutLocal(u"notes.txt", 100);
  m_desktop.PutFolder(u"D:\\B\\x.exe");
  PutRemote("Backup_20090103.qorbkp", 200);
  Fixture("file \\Backups\\Backup_20090104.exe size=300\nfolder \\Backups\\y.exe\nfile \\Backups\\z.txt size=50 "
          "marker=yes");
  Sync();
  EXPECT_EQ(Describe(), "Backup_20090101.exe 100/- Desktop; Backup_20090103.qorbkp -/200 Device");
  EXPECT_EQ(m_localFiles.GetCount(), 1);
  EXPECT_EQ(m_remoteFiles.GetCount(), 1);
}

TEST_F(FileListsTest, NamesPairWithoutRegardToCase) {
  PutRemote("BACKUP_1.EXE", 100);
  PutLocalCopy(u"backup_1.exe", 100);
  PutLocal(u"Same content.exe", 150);
  PutRemote("Other name.exe", 150);
  Sync();
  EXPECT_EQ(Describe(),
            "Same content.exe 150/- Desktop; BACKUP_1.EXE 100/100 Synchronized; Other name.exe -/150 Device");
}

TEST_F(FileListsTest, ChangesBetweenSynchronisations) {
  PutRemote("Backup_1.exe", 100);
  PutLocalCopy(u"Backup_1.exe", 100);
  PutRemote("Backup_2.exe", 100);
  PutLocalCopy(u"Backup_2.exe", 100);
  PutLocal(u"Backup_3.exe", 100);
  Sync();
  EXPECT_EQ(Describe(), "Backup_1.exe 100/100 Synchronized; Backup_2.exe 100/100 Synchronized; "
                        "Backup_3.exe 100/- Desktop");

  // Backup_1 grows on the device, Backup_2 is deleted on the desktop,
  // Backup_3 goes from the desktop too.
  Fixture("file \\Backups\\Backup_1.exe size=500 marker=yes");
  ASSERT_TRUE(m_desktop.Move(u"D:\\B\\Backup_2.exe", u"D:\\Elsewhere\\Backup_2.exe"));
  ASSERT_TRUE(m_desktop.Move(u"D:\\B\\Backup_3.exe", u"D:\\Elsewhere\\Backup_3.exe"));
  ScanLocalFolder(m_desktop, m_localFiles, m_lock, kLocal);
  ASSERT_TRUE(m_link->ScanRemoteFolder(m_lock, m_remoteFiles, u"\\Backups"));
  EXPECT_EQ(FindRemoteFile(m_remoteFiles, u"backup_1.exe")->status, FILE_STATUS_CHANGED);
  EXPECT_EQ(FindRemoteFile(m_remoteFiles, u"backup_1.exe")->findData.size, 500u);
  EXPECT_EQ(FindLocalFile(m_localFiles, u"Backup_2.exe")->status, FILE_STATUS_NOT_SEEN);
  MatchFileLists(m_items, m_localFiles, m_remoteFiles);
  for (int i = 0; i < m_items.GetCount(); ++i) EXPECT_EQ(m_items[i]->status, SYNCED_STATUS_CHANGED);
  PruneSyncedFiles(m_items, m_localFiles, m_remoteFiles);
  EXPECT_EQ(Describe(), "Backup_1.exe 100/500 Not finished; Backup_2.exe -/100 Device");
  EXPECT_EQ(m_localFiles.GetCount(), 1);

  Sync();
  EXPECT_EQ(Describe(), "Backup_1.exe 100/500 Not finished; Backup_2.exe -/100 Device");
  for (int i = 0; i < m_items.GetCount(); ++i) EXPECT_EQ(m_items[i]->status, SYNCED_STATUS_SAME);
}

// A desktop file of the device file's name, size and marker is synchronised
// only as that device file's copy: another phone's backup (another creation
// time) is not, and what was learnt goes with the desktop file it was learnt
// of (one whose size changes is learnt anew) and with the device file (its
// name, size and times).
TEST_F(FileListsTest, OnlyTheDeviceFilesCopyIsSynchronized) {
  PutRemote("Backup_1.exe", 100);
  PutLocal(u"Backup_1.exe", 100);
  PutRemote("Backup_2.exe", 100);
  PutLocalCopy(u"Backup_2.exe", 100);
  Sync();
  EXPECT_EQ(Describe(), "Backup_1.exe 100/100 Not finished; Backup_2.exe 100/100 Synchronized");
  EXPECT_EQ(GetCopyIdentity(m_items[0]), ECopyIdentity::kOther);

  // Another file of the copy's size and marker takes its place, by way of
  // one of another size.
  const uint64_t copyCreation = DeviceCreation(u"\\Backups\\Backup_2.exe");
  PutLocal(u"Backup_2.exe", 50, true, copyCreation);
  Sync();
  EXPECT_EQ(Describe(), "Backup_1.exe 100/100 Not finished; Backup_2.exe 50/100 Not finished");
  PutLocal(u"Backup_2.exe", 100);
  Sync();
  EXPECT_EQ(Describe(), "Backup_1.exe 100/100 Not finished; Backup_2.exe 100/100 Not finished");

  // Learnt for one device file, nothing is known for another.
  CSyncedFile* item = m_items[1];
  SetCopyIdentity(*item->local, item->remote->findData, ECopyIdentity::kSame);
  EXPECT_TRUE(HasFinishedDesktopCopy(item));
  SFileFindData other = item->remote->findData;
  for (int change = 0; change < 4; ++change) {
    SFileFindData entry = other;
    if (change == 0) entry.name = u"BACKUP_2.exe";
    if (change == 1) entry.size += 1;
    if (change == 2) entry.creationTime += 1;
    if (change == 3) entry.lastWriteTime += 1;
    SetCopyIdentity(*item->local, entry, ECopyIdentity::kSame);
    EXPECT_EQ(GetCopyIdentity(item), ECopyIdentity::kUnknown) << change;
    EXPECT_TRUE(NeedsCopyIdentityCheck(item)) << change;
    EXPECT_FALSE(HasFinishedDesktopCopy(item)) << change;
  }
}

TEST_F(FileListsTest, DeviceFileRenamedInCaseIsListedAnew) {
  PutRemote("Backup_1.exe", 100);
  Sync();
  ASSERT_EQ(m_remoteFiles.GetCount(), 1);
  std::unique_ptr<IDeviceRef> device;
  bool connected = false;
  device = m_source.TakeDeviceRef(&connected);
  std::unique_ptr<IDeviceSession> session = device->OpenSession();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->CeDeleteFile(u"\\Backups\\Backup_1.exe"));
  PutRemote("BACKUP_1.exe", 100);

  Sync();
  EXPECT_EQ(Describe(), "");
  EXPECT_EQ(m_remoteFiles.GetCount(), 0);
  Sync();
  EXPECT_EQ(Describe(), "BACKUP_1.exe -/100 Device");
}

TEST_F(FileListsTest, HostileDeviceNamesAreNeverListed) {
  for (const char* name : {"..\\x.exe", "a/b.exe", "C:x.exe", "x.exe.", "x.exe ", "CON.exe", "a*.exe", "a?b.exe",
                           "\x01.exe", "..", "Backup_1.exe"}) {
    PutRemote(name, 100);
  }
  Sync();
  EXPECT_EQ(Describe(), "Backup_1.exe -/100 Device");
}

TEST_F(FileListsTest, DeviceFolderWithATrailingBackslash) {
  PutRemote("Backup_1.exe", 100);
  Sync(u"\\Backups\\");
  ASSERT_EQ(m_remoteFiles.GetCount(), 1);
  EXPECT_EQ(m_remoteFiles[0]->folder, CString(u"\\Backups\\"));
  EXPECT_EQ(m_remoteFiles[0]->GetFullPath(), CString(u"\\Backups\\Backup_1.exe"));
  EXPECT_EQ(LastCallArgs("CeFindFirstFile"), QuoteSimText(u"\\Backups\\*.*"));
  Sync(u"\\Nowhere");
  EXPECT_EQ(Describe(), "");
}

TEST(FileRecordsTest, PathsFindingAndUpdating) {
  CLocalFile local;
  local.folder = u"D:\\B";
  local.findData.name = u"x.exe";
  EXPECT_EQ(local.GetFullPath(), CString(u"D:\\B\\x.exe"));
  CRemoteFile remote;
  remote.findData.name = u"x.exe";
  EXPECT_EQ(remote.GetFullPath(), CString(u"\\x.exe"));
  remote.folder = u"\\";
  EXPECT_EQ(remote.GetFullPath(), CString(u"\\x.exe"));

  CLocalFilesArray files;
  for (const char16_t* name : {u"a.exe", u"B.exe", u"c.exe"}) {
    CLocalFile* file = new CLocalFile;
    file->findData.name = name;
    file->findData.size = 10;
    files.Add(file);
  }
  int index = 0;
  EXPECT_EQ(FindLocalFile(files, u"b.EXE", &index), files[1]);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(FindLocalFile(files, u"d.exe", &index), nullptr);
  EXPECT_EQ(index, -1);

  SFileFindData entry;
  entry.name = u"b.exe";
  entry.size = 10;
  EXPECT_FALSE(UpdateLocalFile(entry, *files[1]));
  entry.name = u"B.exe";
  EXPECT_TRUE(UpdateLocalFile(entry, *files[1]));
  EXPECT_EQ(files[1]->status, FILE_STATUS_SEEN);
  entry.size = 10 + (uint64_t(1) << 32);
  EXPECT_TRUE(UpdateLocalFile(entry, *files[1]));
  EXPECT_EQ(files[1]->status, FILE_STATUS_CHANGED);
  EXPECT_EQ(files[1]->findData.size, entry.size);

  CLocalFile stranger;
  RemoveLocalFile(&stranger, files);
  EXPECT_EQ(files.GetCount(), 3);
  RemoveLocalFile(files[0], files);
  ASSERT_EQ(files.GetCount(), 2);
  EXPECT_EQ(files[0]->GetName(), CString(u"B.exe"));
  CSyncedFilesList items;
  CRemoteFilesArray none;
  ClearFileLists(items, files, none);
  EXPECT_EQ(files.GetCount(), 0);
}

}  // namespace
