// Taking back a failed installation's files: a file this run made that
// cannot be deleted, and an earlier file that cannot be put back (each
// held open, as another program would), are named; the earlier one stays
// where it was kept aside, also after the run's folder went.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/wizard/module.h"
#include "setup/file_ids.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/gui_tests/uninstall_util.h"
#include "setup/install_plan.h"
#include "setup/win32/install_files.h"
#include "setup/win32/run_folder.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using setup_test::Exists;
using setup_test::WriteTextFile;

std::u16string Text(const std::wstring& text) {
  return std::u16string(text.begin(), text.end());
}

// A file opened for reading that refuses to be deleted or replaced.
HANDLE HoldOpen(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  return setup_test::ReadFileBytes(path, bytes) ? bytes : "<missing>";
}

class SetupInstallFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_resources.Get());
    m_oldResources = wizard::GetModule().SetResourceInstance(m_resources.Get());
    gui_test::InstallPromptHooks();
    gui_test::Prompts().Reset();
    m_folder = m_temp.Path() + L"\\QOR Test\\";
    ASSERT_TRUE(CreateDirectoryW(m_folder.c_str(), nullptr));
  }
  void TearDown() override {
    RemoveSetupRunFolder();
    wizard::GetModule().SetResourceInstance(m_oldResources);
  }

  setup_test::CScopedTempFolder m_temp;
  setup_test::CProfileResources m_resources{L"wizard"};
  HINSTANCE m_oldResources = nullptr;
  std::wstring m_folder;
};

TEST_F(SetupInstallFiles, FilesThatCannotBeTakenBackOrPutBackAreNamed) {
  ASSERT_TRUE(WriteTextFile(m_folder + L"install.ini", "an earlier ini file"));
  // The uninstaller, written last, cannot be: a folder is there.
  const std::wstring blocked = m_folder + L"uninstall.exe";
  ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), nullptr));
  SInstallPlan plan;
  for (const auto& [id, name] :
       {std::pair{kFilePackage, u"QORTest.cab"}, std::pair{kFileInstallIni, u"install.ini"},
        std::pair{kFileUninstaller, u"uninstall.exe"}}) {
    SPlannedFile file;
    file.resourceId = id;
    file.fileName = name;
    plan.files.push_back(file);
  }
  CInstallFiles files(m_folder, false);
  ASSERT_FALSE(files.Write(plan, false));
  std::wstring run;
  ASSERT_TRUE(GetSetupRunFolder(run));
  const std::wstring kept = run + L"Replaced\\install.ini";
  ASSERT_EQ(ReadBytes(kept), "an earlier ini file");

  HANDLE package = HoldOpen(m_folder + L"QORTest.cab");
  HANDLE ini = HoldOpen(m_folder + L"install.ini");
  ASSERT_NE(package, INVALID_HANDLE_VALUE);
  ASSERT_NE(ini, INVALID_HANDLE_VALUE);
  gui_test::Prompts().Reset();
  files.Undo();
  CloseHandle(package);
  CloseHandle(ini);
  EXPECT_EQ(gui_test::Prompts().messages,
            (std::vector<std::u16string>{
                u"These files of the failed installation could not be removed and stay in the installation "
                u"folder:\n" +
                    Text(m_folder) + u"QORTest.cab",
                u"These files of the earlier installation could not be put back:\n" + Text(m_folder) +
                    u"install.ini\nThey are kept in " + Text(run) +
                    u"Replaced. Copy them back or install the program again."}));
  // The only copy of the earlier file outlives the run's folder.
  RemoveSetupRunFolder();
  EXPECT_EQ(ReadBytes(kept), "an earlier ini file");
  ASSERT_TRUE(DeleteFileW(kept.c_str()));
  ASSERT_TRUE(RemoveDirectoryW((run + L"Replaced").c_str()));
  EXPECT_TRUE(RemoveDirectoryW(run.c_str())) << "the run's folder held more than the kept files";
  DeleteFileW((m_folder + L"QORTest.cab").c_str());
  DeleteFileW((m_folder + L"install.ini").c_str());
  RemoveDirectoryW(blocked.c_str());
  RemoveDirectoryW(m_folder.c_str());
}

}  // namespace
