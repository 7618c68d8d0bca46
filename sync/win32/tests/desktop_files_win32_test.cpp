// The desktop files through Win32 under Wine: the scan of a real folder,
// MoveFileAside on real files, and a download interrupted and resumed into
// a real folder (whose volume may not keep creation times) from the
// simulated device.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/sys/codepage.h"
#include "foundation/sys/temp.h"
#include "foundation/sys/win32/wide.h"
#include "platform/rapi/sim/sim_script.h"
#include "sync/device_link.h"
#include "sync/tests/sim_link.h"
#include "sync/win32/desktop_files_win32.h"

namespace {

constexpr char kMarker[] = "E25890B3-443B-4277-815B-F25FBBB86242";

class DesktopFilesWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(JyxCreateTempFolder(m_temp));
    m_folder = CString(m_temp.c_str());
  }
  void TearDown() override { JyxRemoveTree(m_temp.c_str()); }

  CString Path(const char16_t* name) const { return m_folder + u"\\" + name; }
  void Write(const char16_t* name, const std::string& bytes) {
    const HANDLE file = CreateFileW(W(Path(name)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  std::string Read(const char16_t* name) {
    std::string bytes;
    const HANDLE file = CreateFileW(W(Path(name)), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(missing)";
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
  }
  // The names in the folder, sorted by the system's listing.
  std::string Names() {
    std::vector<SFileFindData> entries;
    EXPECT_TRUE(GetWin32DesktopFiles().ListFolder(m_folder, entries));
    std::vector<std::string> names;
    for (const SFileFindData& entry : entries) names.push_back(JyxUtf16ToUtf8(entry.name.GetString()));
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
  }

  std::u16string m_temp;
  CString m_folder;
};

TEST_F(DesktopFilesWin32Test, ScanListsOnlyFinishedBackups) {
  Write(u"Backup_20090101.exe", std::string(100, 'a') + kMarker);
  Write(u"Backup_20090102.exe", std::string(100, 'a'));
  Write(u"notes.txt", kMarker);
  ASSERT_TRUE(CreateDirectoryW(W(Path(u"x.exe")), nullptr));
  CLocalFilesArray files;
  CJyxLock lock;
  ScanLocalFolder(files, lock, m_folder);
  ASSERT_EQ(files.GetCount(), 1);
  EXPECT_EQ(files[0]->GetName(), CString(u"Backup_20090101.exe"));
  EXPECT_EQ(files[0]->findData.size, 136u);
  EXPECT_EQ(files[0]->GetFullPath(), Path(u"Backup_20090101.exe"));
  CSyncedFilesList items;
  CRemoteFilesArray remote;
  ClearFileLists(items, files, remote);
}

TEST_F(DesktopFilesWin32Test, MoveFileAsideOnRealFiles) {
  Write(u"Backup.exe", "b");
  Write(u"Backup_1.exe", "1");
  Write(u"Backup_2.exe", "2");
  EXPECT_TRUE(MoveFileAside(Path(u"Backup.exe")));
  EXPECT_EQ(Read(u"Backup_3.exe"), "b");
  EXPECT_EQ(Names(), "Backup_1.exe Backup_2.exe Backup_3.exe");
  EXPECT_FALSE(MoveFileAside(Path(u"Backup.exe")));
  SFileFindData entry;
  EXPECT_FALSE(GetWin32DesktopFiles().Find(Path(u"Backup_?.exe"), &entry));
  EXPECT_TRUE(GetWin32DesktopFiles().Find(Path(u"Backup_2.exe"), &entry));
  EXPECT_EQ(entry.size, 1u);
}

class WineResumeTest : public DesktopFilesWin32Test {};

// The copy is cut off after two blocks and run again: it goes on near where
// it stopped, in the same file, whether or not this volume kept the
// creation time the first run set.
TEST_F(WineResumeTest, ResumedDownloadIsByteEqualWithoutAMovedAsideFile) {
  std::string error;
  CSimDeviceSource source;
  source.device = CSimDevice::Create(m_temp + u"\\device", &error);
  ASSERT_TRUE(source.device) << error;
  ASSERT_TRUE(RunSimScript(*source.device,
                           "file \\Backups\\Backup_20090105.exe size=300000 marker=yes times=2009-01-05T10:00:00",
                           &error))
      << error;
  ASSERT_TRUE(CreateDirectoryW(W(Path(u"B")), nullptr));
  CDeviceLink link(source, GetWin32DesktopFiles());
  const CString target = Path(u"B\\Backup_20090105.exe");

  CRecordingCallback first;
  first.cancelAt = 2;
  EXPECT_EQ(link.DownloadFile(u"\\Backups\\Backup_20090105.exe", target, 0, &first), COPY_CANCELLED);
  EXPECT_EQ(Read(u"B\\Backup_20090105.exe").size(), 131072u);

  source.device->ClearCalls();
  CRecordingCallback second;
  EXPECT_EQ(link.DownloadFile(u"\\Backups\\Backup_20090105.exe", target, 0, &second), COPY_OK);
  std::string device;
  ASSERT_EQ(source.device->ReadFileContent(u"\\Backups\\Backup_20090105.exe", &device), kSimOk);
  EXPECT_EQ(Read(u"B\\Backup_20090105.exe"), device);
  m_folder = Path(u"B");
  EXPECT_EQ(Names(), "Backup_20090105.exe");
  // Two blocks compared, then the rest from 1024 bytes before the old end.
  uint64_t read = 0;
  for (const SSimCall& call : source.device->Calls()) {
    if (call.op == "CeReadFile") read += call.result;
  }
  EXPECT_EQ(read, 2 * 65536 + (300000 - (131072 - 1024)));
  RecordProperty("KeepsCreationTime", GetWin32DesktopFiles().KeepsCreationTime(m_folder) ? "yes" : "no");
}

}  // namespace
