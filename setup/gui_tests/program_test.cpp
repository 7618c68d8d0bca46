// QorSetup.exe itself, started as its own process: the German switch, the
// wizard read and cancelled from outside, the exit code, the temporary
// folder, and the manifest.

#include <gtest/gtest.h>

#include <string>

#include "platform/wizard/property_sheet.h"
#include "resources/setup/resource.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "testkit/win32/gui_test_util.h"

namespace {

std::wstring ProgramPath() {
  return setup_test::WinePathFromEnvironment(L"QOR_SETUP_EXE");
}

TEST(SetupProgram, RunsTheGermanWizardAndEndsWithCodeZeroOnCancel) {
  setup_test::CScopedTempFolder temp;  // inherited by the program
  std::wstring commandLine = L"\"" + ProgramPath() + L"\" -language=de";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process));
  HWND sheet = nullptr;
  EXPECT_TRUE(gui_test::PumpUntil([&] {
    sheet = gui_test::FindProcessWindow(process.dwProcessId, L"#32770");
    return sheet && GetDlgItem(sheet, wizard::kSheetNextButton) && setup_test::CurrentPageText(sheet, IDC_WELCOME_TEXT).size();
  }));
  const std::wstring welcome = setup_test::CurrentPageText(sheet, IDC_WELCOME_TEXT);
  EXPECT_EQ(welcome.substr(0, 43), L"Dieser Assistent installiert QOR Backup auf");
  EXPECT_EQ(gui_test::WindowText(sheet), L"QOR Backup");
  setup_test::CancelSheet(sheet);
  // A Wine program's end takes seconds on a loaded machine; one that does
  // not end is ended, so that it does not outlive the test.
  const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
  EXPECT_TRUE(ended);
  if (!ended) TerminateProcess(process.hProcess, 99);
  DWORD code = 99;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_TRUE(temp.Entries().empty());
}

// The setup writes beside the application manager and into HKLM; the
// uninstaller deletes an HKLM key and files there: both ask for the rights.
TEST(SetupProgram, TheSetupAndTheUninstallerAskForAdministratorRights) {
  for (const std::wstring& path : {ProgramPath(), setup_test::TestFolder() + L"..\\QorUninstall.exe"}) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    HMODULE program = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    HRSRC manifest = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifest, nullptr);
    const char* text = static_cast<const char*>(LockResource(LoadResource(program, manifest)));
    const std::string xml(text, SizeofResource(program, manifest));
    EXPECT_NE(xml.find("<requestedExecutionLevel level=\"requireAdministrator\""), std::string::npos);
    FreeLibrary(program);
  }
}

}  // namespace
