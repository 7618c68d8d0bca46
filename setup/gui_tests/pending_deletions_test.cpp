// The installation's files kept at the system's next start, against the
// prefix's own list (machine-wide, so this runs in setup_gui_machine_test,
// and the list is put back afterwards): the deletions of the written files
// and their folder go in whatever spelling MoveFileEx or another program
// left them, everything else stays in order, a list left empty goes, and a
// list that cannot be read is told.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/wizard/module.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/gui_tests/uninstall_util.h"
#include "setup/win32/pending_deletions.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using setup_test::PendingOperations;
using setup_test::ReadPendingOperations;
using setup_test::WritePendingOperations;

std::wstring ShortPath(const std::wstring& path) {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH + 1);
  return length > 0 && length <= MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = wchar_t(towupper(c));
  return text;
}

class SetupPendingDeletions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The texts of the setup's string table.
    ASSERT_TRUE(m_resources.Get());
    m_oldResources = wizard::GetModule().SetResourceInstance(m_resources.Get());
    gui_test::InstallPromptHooks();
    gui_test::Prompts().Reset();
    ASSERT_TRUE(CreateDirectoryW(m_installFolder.c_str(), nullptr));
    for (const wchar_t* name : {L"uninstall.exe", L"QORTest.cab", L"Today.cab"})
      ASSERT_TRUE(setup_test::WriteTextFile(m_installFolder + name, "x"));
  }
  void TearDown() override { wizard::GetModule().SetResourceInstance(m_oldResources); }

  setup_test::CPendingRemovals m_pending;
  setup_test::CScopedTempFolder m_temp;
  setup_test::CProfileResources m_resources{L"wizard"};
  HINSTANCE m_oldResources = nullptr;
  const std::wstring m_installFolder = m_temp.Path() + L"\\QOR Test Folder\\";
  const std::wstring m_folder = m_installFolder.substr(0, m_installFolder.size() - 1);
  const std::vector<std::u16string> m_written = {u"uninstall.exe", u"QORTest.cab"};
};

TEST_F(SetupPendingDeletions, OnlyTheWrittenFilesAndTheirFolderAreTakenOffInAnySpelling) {
  const std::wstring shortUninstaller = ShortPath(m_installFolder + L"uninstall.exe");
  const std::wstring shortFolder = ShortPath(m_folder);
  // Wine gives long names short ones of their own, as Windows does.
  ASSERT_NE(Upper(shortFolder), Upper(m_folder));
  ASSERT_FALSE(shortUninstaller.empty());
  const std::wstring other = L"\\??\\" + m_temp.Path() + L"\\other.tmp";
  const std::wstring today = L"\\??\\" + m_installFolder + L"Today.cab";
  const std::pair<std::wstring, std::wstring> rename = {L"\\??\\" + m_installFolder + L"QORTest.cab",
                                                        L"!\\??\\" + m_temp.Path() + L"\\moved.cab"};
  WritePendingOperations({{other, L""},
                          {L"\\??\\" + shortUninstaller, L""},
                          rename,
                          {L"\\??\\" + Upper(m_installFolder) + L"QORTEST.CAB", L""},
                          {today, L""},
                          {L"\\??\\" + shortFolder + L"\\", L""},
                          {m_folder, L""}});
  EXPECT_TRUE(KeepWrittenFilesAtRestart(m_installFolder, m_written));
  EXPECT_EQ(ReadPendingOperations(), (PendingOperations{{other, L""}, rename, {today, L""}}));
  EXPECT_TRUE(gui_test::Prompts().messages.empty());

  // As the uninstaller leaves it, with nothing else: the list goes.
  WritePendingOperations({});
  ASSERT_TRUE(
      MoveFileExW((m_installFolder + L"uninstall.exe").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW(m_folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_EQ(ReadPendingOperations().size(), 2u);
  EXPECT_TRUE(KeepWrittenFilesAtRestart(m_installFolder, m_written));
  DWORD size = 0;
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenamesValue, RRF_RT_ANY, nullptr,
                         nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  // Nothing listed: nothing to do.
  EXPECT_TRUE(KeepWrittenFilesAtRestart(m_installFolder, m_written));
  EXPECT_TRUE(gui_test::Prompts().messages.empty());
}

// A value that is no list of pairs cannot be read as one: the files may
// go at the next start, which the user is told; the value stays as it is.
TEST_F(SetupPendingDeletions, AListThatCannotBeReadIsTold) {
  const BYTE bytes[] = {1, 2, 3};
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenamesValue, REG_BINARY, bytes,
                            sizeof(bytes)),
            ERROR_SUCCESS);
  EXPECT_FALSE(KeepWrittenFilesAtRestart(m_installFolder, m_written));
  EXPECT_EQ(gui_test::Prompts().messages,
            std::vector<std::u16string>{
                u"Windows may delete files in\n" + std::u16string(m_folder.begin(), m_folder.end()) +
                u"\nwhen it next restarts. Setup could not take them off the list of files "
                u"to delete then (error 0x0000000D). Run this setup again after Windows "
                u"has restarted."});
  EXPECT_EQ(gui_test::Prompts().messageTypes, std::vector<UINT>{MB_ICONERROR});
  BYTE after[8] = {};
  DWORD size = sizeof(after);
  DWORD type = 0;
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenamesValue, RRF_RT_ANY, &type,
                         after, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(std::vector<BYTE>(after, after + size), std::vector<BYTE>(bytes, bytes + sizeof(bytes)));
}

}  // namespace
