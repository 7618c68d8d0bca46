// The installation end to end against the stand-in application manager:
// it is found through its App Paths key (machine-wide, so this runs in
// setup_gui_machine_test), gets the ini files, the package is beside them,
// and the uninstall entry names the uninstaller and the product.

#include <gtest/gtest.h>

#include <windows.h>
// Needs the types of windows.h above it.
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "resources/setup/resource.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/gui_tests/wizard_steps.h"
#include "setup/win32/install_device.h"
#include "setup/win32/startup.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using setup_test::NextFrom;
using setup_test::OnPage;

std::vector<std::wstring> Arguments(const std::wstring& line) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> args(argv, argv + (argv ? count : 0));
  LocalFree(argv);
  return args;
}

std::wstring ReadValue(HKEY root, const std::wstring& key, const wchar_t* name) {
  wchar_t value[1024] = {};
  DWORD size = sizeof(value) - sizeof(wchar_t);
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return L"";
  return value;
}

class SetupInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    setup_test::InstallStubs();
    SetInstallStarter(nullptr);
    setup_test::DownloadStub().noWorker = true;
    gui_test::InstallPromptHooks();
    gui_test::Prompts().Reset();
    m_manager = m_folder.Path() + L"\\CEAPPMGR.EXE";
    ASSERT_TRUE(CopyFileW((setup_test::TestFolder() + L"..\\..\\platform\\ceappmgr\\CEAPPMGR.exe").c_str(),
                          m_manager.c_str(), FALSE));
    m_oldManager = ReadValue(HKEY_LOCAL_MACHINE, kAppManagerKey, nullptr);
    SetManager(m_manager);
    m_log = m_folder.Path() + L"\\appmgr.txt";
    SetEnvironmentVariableW(L"QOR_CEAPPMGR_LOG", m_log.c_str());
  }
  void TearDown() override {
    gui_test::StopScript();
    setup_test::RemoveStubs();
    SetEnvironmentVariableW(L"QOR_CEAPPMGR_LOG", nullptr);
    if (m_oldManager.empty())
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, kAppManagerKey);
    else
      SetManager(m_oldManager);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(kUninstallKey) + L"\\QOR Test").c_str());
  }
  void SetManager(const std::wstring& path) {
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kAppManagerKey, nullptr, REG_SZ, path.c_str(),
                    DWORD((path.size() + 1) * sizeof(wchar_t)));
  }

  setup_test::CScopedTempFolder m_folder;
  std::wstring m_manager;
  std::wstring m_oldManager;
  std::wstring m_log;
};

TEST_F(SetupInstallation, TheApplicationManagerGetsTheDevicePackage) {
  bool finished = false;
  gui_test::RunScript(
      {NextFrom(IDD_WELCOME),
       OnPage(IDD_LICENCE, [](HWND, HWND page) { SendDlgItemMessageW(page, IDC_LICENCE_ACCEPT, BM_CLICK, 0, 0); }),
       NextFrom(IDD_LICENCE), OnPage(IDD_FINISH, [&](HWND sheet, HWND) {
         finished = true;
         setup_test::PressSheetButton(sheet, PSBTN_FINISH);
       })});
  EXPECT_EQ(setup_test::RunSetupWithProfile(L"wizard", L""), kExitDone);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(gui_test::Prompts().messages.empty());
  const std::wstring folder = m_folder.Path() + L"\\QOR Test\\";
  const std::wstring log = setup_test::ReadSourceText(m_log);
  const std::vector<std::wstring> lines = [&] {
    std::vector<std::wstring> split;
    for (size_t start = 0, end; (end = log.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
      split.push_back(log.substr(start, end - start));
    return split;
  }();
  ASSERT_GE(lines.size(), 4u) << log;
  EXPECT_EQ(Arguments(lines[0].substr(8)), (std::vector<std::wstring>{m_manager, folder + L"install.ini"}));
  EXPECT_EQ(lines[1], L"ini " + folder + L"install.ini");
  EXPECT_EQ(lines[3], L"package QORTest.cab present");
  for (const wchar_t* name : {L"QORTest.cab", L"install.ini", L"uninstall.exe"})
    EXPECT_NE(GetFileAttributesW((folder + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
  const std::wstring entry = std::wstring(kUninstallKey) + L"\\QOR Test";
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, entry, L"DisplayName"), L"QOR Test");
  EXPECT_EQ(Arguments(ReadValue(HKEY_LOCAL_MACHINE, entry, L"UninstallString")),
            (std::vector<std::wstring>{folder + L"Uninstall.exe", L"QOR Test"}));
  for (const wchar_t* name : {L"QORTest.cab", L"install.ini", L"uninstall.exe"}) DeleteFileW((folder + name).c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
