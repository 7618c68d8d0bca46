// The desktop files through Win32 under Wine: the scan of a real folder and
// MoveFileAside on real files. A download resumed into a real folder is in
// rapi_manager_test.cpp.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sys/codepage.h"
#include "foundation/sys/temp.h"
#include "foundation/sys/win32/wide.h"
#include "sync/file_lists.h"
#include "sync/win32/desktop_files_win32.h"

namespace {

constexpr char kMarker[] = "E25890B3-443B-4277-815B-F25FBBB86242";

std::string Text(const CString& text) {
  return JyxUtf16ToUtf8(text.GetString());
}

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
    const HANDLE file =
        CreateFileW(W(Path(name)), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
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

// The system's words for why a desktop call failed, as the copy's reason
// shows them: a missing folder and a read-only file; none after a call that
// succeeded, and none on a thread where nothing failed.
TEST_F(DesktopFilesWin32Test, FailuresKeepTheSystemsWords) {
  CWin32DesktopFiles& files = GetWin32DesktopFiles();
  bool existed = false;
  EXPECT_FALSE(files.OpenAlways(m_folder + u"\\Gone\\Backup_1.exe", &existed));
  const CString missing = files.LastErrorText();
  EXPECT_FALSE(missing.IsEmpty());
  EXPECT_EQ(Text(missing), Text(SystemErrorText(ERROR_PATH_NOT_FOUND)));
  EXPECT_NE(Text(missing), Text(SystemErrorText(ERROR_SHARING_VIOLATION)));
  // A file another program holds open without sharing.
  Write(u"Backup_2.exe", "x");
  const HANDLE held = CreateFileW(W(Path(u"Backup_2.exe")), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(files.OpenAlways(Path(u"Backup_2.exe"), &existed));
  EXPECT_EQ(Text(files.LastErrorText()), Text(SystemErrorText(ERROR_SHARING_VIOLATION)));
  CloseHandle(held);
  EXPECT_TRUE(files.OpenRead(Path(u"Backup_2.exe")));
  EXPECT_TRUE(files.LastErrorText().IsEmpty());
  // Each thread has its own: a failure here says nothing of another thread.
  EXPECT_FALSE(files.OpenRead(Path(u"Missing.exe")));
  CString other = u"not asked";
  std::thread([&] { other = files.LastErrorText(); }).join();
  EXPECT_TRUE(other.IsEmpty());
  // A code without a text of the system's still gives words.
  EXPECT_EQ(Text(SystemErrorText(0xE0001234u)), "Error 3758101044.");
}

}  // namespace
