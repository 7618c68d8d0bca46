// The installation end to end against the stand-ins: the application
// manager found through its App Paths key (machine-wide, so these run in
// setup_gui_machine_test) and a simulated device hosted by the test. What
// the manager is handed, the device's registry values (the language picked
// in the language dialog, not one from the switch; the component switches),
// the uninstall entry and the uninstaller, the desktop installer's and the
// custom step's starts, and each failure: no manager, a folder that cannot
// be made (also a file where it would be), a package that cannot be
// written, no RAPI.dll, an unplugged device, a list of deletions at the
// next start that cannot be read. SetupDownloads adds the downloading page
// with its real thread, run under download_server.py as the proxy;
// SetupRestart plays the system's restart in a prefix of its own.

#include <windows.h>
// Needs the types of windows.h above it.
#include <commctrl.h>
#include <sddl.h>
#include <shellapi.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rapi/com/tests/com_test_util.h"
#include "resources/setup/resource.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/gui_tests/uninstall_util.h"
#include "setup/gui_tests/wizard_steps.h"
#include "setup/setup_state.h"
#include "setup/tests/memory_sink.h"
#include "setup/win32/device_calls.h"
#include "setup/win32/device_queries.h"
#include "setup/win32/install_device.h"
#include "setup/win32/page_downloads.h"
#include "setup/win32/pending_deletions.h"
#include "setup/win32/rapi_library.h"
#include "setup/win32/run_folder.h"
#include "setup/win32/startup.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using setup_test::EntryFiles;
using setup_test::Exists;
using setup_test::NextFrom;
using setup_test::OnPage;
using setup_test::PlayRestart;
using setup_test::RunUninstaller;
using setup_test::WriteEntry;
using setup_test::WriteTextFile;

std::vector<std::wstring> Arguments(const std::wstring& line) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> args(argv, argv + (argv ? count : 0));
  LocalFree(argv);
  return args;
}

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  for (size_t start = 0, end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::wstring ReadValue(HKEY root, const std::wstring& key, const wchar_t* name) {
  wchar_t value[1024] = {};
  DWORD size = sizeof(value) - sizeof(wchar_t);
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return L"";
  return value;
}

std::wstring ReadIni(const std::wstring& ini, const wchar_t* section, const wchar_t* key) {
  wchar_t value[256] = {};
  GetPrivateProfileStringW(section, key, L"<none>", value, 256, ini.c_str());
  return value;
}

const std::wstring kEntry = setup_test::ProductEntryKey();

// Makes the product's uninstall entry a key that refuses new values to
// everyone (it can still be deleted); false when that cannot be set up.
bool DenyValuesOfEntry() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEntry.c_str(), 0, nullptr, 0, WRITE_DAC, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  // D: deny KEY_SET_VALUE and KEY_CREATE_SUB_KEY to everyone, allow the rest.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const bool made = ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:(D;;0x6;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr);
  const bool set = made && RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
  if (descriptor) LocalFree(descriptor);
  RegCloseKey(key);
  return set;
}

class SetupInstall : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    setup_test::InstallStubs();
    SetInstallStarter(nullptr);
    SetDownloadFolderFinder(nullptr);
    SetDeviceQueries(nullptr);
    setup_test::DownloadStub().noWorker = true;
    gui_test::InstallPromptHooks();
    gui_test::Prompts().Reset();
    m_manager = m_folder.Path() + L"\\CEAPPMGR.EXE";
    ASSERT_TRUE(CopyFileW((setup_test::TestFolder() + L"..\\..\\platform\\ceappmgr\\CEAPPMGR.exe").c_str(),
                          m_manager.c_str(), FALSE));
    m_oldManager = ReadValue(HKEY_LOCAL_MACHINE, kAppManagerKey, nullptr);
    SetManager(m_manager);
    m_installFolder = m_folder.Path() + L"\\QOR Test\\";
    m_log = m_folder.Path() + L"\\appmgr.txt";
    m_record = m_folder.Path() + L"\\record.txt";
    SetEnvironmentVariableW(L"QOR_CEAPPMGR_LOG", m_log.c_str());
    SetEnvironmentVariableW(L"QOR_RECORD_ARGS", m_record.c_str());
  }
  void TearDown() override {
    gui_test::StopScript();
    setup_test::RemoveStubs();
    SetRapiLibraryName(nullptr);
    SetEnvironmentVariableW(L"QOR_CEAPPMGR_LOG", nullptr);
    SetEnvironmentVariableW(L"QOR_RECORD_ARGS", nullptr);
    SetEnvironmentVariableW(L"QOR_RECORD_EXIT_CODE", nullptr);
    SetEnvironmentVariableW(L"QOR_CEAPPMGR_EXIT_CODE", nullptr);
    if (m_oldManager.empty())
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, kAppManagerKey);
    else
      SetManager(m_oldManager);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kEntry.c_str());
    ComTest::TearDown();
  }
  void SetManager(const std::wstring& path) {
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kAppManagerKey, nullptr, REG_SZ, path.c_str(),
                    DWORD((path.size() + 1) * sizeof(wchar_t)));
  }

  // One run of the wizard up to the finish page (when it gets there) with
  // extra steps before the installing page (and first ones before the
  // wizard shows); its exit code.
  int Install(const wchar_t* profile, const wchar_t* arguments,
              std::vector<std::function<bool()>> middle = {NextFrom(IDD_COMPONENTS)},
              std::vector<std::function<bool()>> first = {}) {
    m_finished = false;
    m_finishTitle.clear();
    std::vector<std::function<bool()>> steps = std::move(first);
    steps.insert(
        steps.end(),
        {NextFrom(IDD_WELCOME),
         OnPage(IDD_LICENCE,
                [](HWND, HWND page) { SendDlgItemMessageW(page, IDC_LICENCE_ACCEPT, BM_CLICK, 0, 0); }),
         NextFrom(IDD_LICENCE)});
    steps.insert(steps.end(), middle.begin(), middle.end());
    steps.push_back(OnPage(IDD_FINISH, [&](HWND sheet, HWND page) {
      m_finished = true;
      m_finishTitle = gui_test::WindowText(GetDlgItem(page, IDC_FINISH_TITLE));
      if (m_atFinish) m_atFinish();
      setup_test::PressSheetButton(sheet, PSBTN_FINISH);
    }));
    gui_test::RunScript(steps);
    return setup_test::RunSetupWithProfile(profile, arguments);
  }

  std::vector<std::wstring> ManagerLog() const { return Lines(setup_test::ReadSourceText(m_log)); }

  std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    return setup_test::ReadFileBytes(path, bytes) ? bytes : "<missing>";
  }

  // The device's value as the control channel shows it, or "absent".
  std::string DeviceValue(const std::string& root, const std::string& key, const std::string& name) {
    std::vector<std::string> data;
    std::string error;
    if (!m_control.Run("@a reg-get " + root + " \"" + key + "\" " + name, &data, &error) || data.empty())
      return "absent";
    return data[0];
  }

  // What the uninstallers run by the tests ask the system to remove at its
  // next start is taken back.
  setup_test::CPendingRemovals m_pending;
  setup_test::CScopedTempFolder m_folder;
  std::wstring m_manager;
  std::wstring m_oldManager;
  std::wstring m_installFolder;
  std::wstring m_log;
  std::wstring m_record;
  bool m_finished = false;
  std::wstring m_finishTitle;
  std::function<void()> m_atFinish;  // run on the finish page, while the run's folder is there
};

TEST_F(SetupInstall, TheManagerGetsTheDevicePackageAndTheUninstallerRemovesIt) {
  ASSERT_EQ(Install(L"wizard", L"", {}), kExitDone);
  EXPECT_EQ(m_finishTitle, L"QOR Test has been installed successfully.");
  EXPECT_TRUE(gui_test::Prompts().messages.empty());
  const std::vector<std::wstring> log = ManagerLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(Arguments(log[0].substr(8)), (std::vector<std::wstring>{m_manager, m_installFolder + L"install.ini"}));
  EXPECT_EQ(log[1], L"ini " + m_installFolder + L"install.ini");
  EXPECT_EQ(log[3], L"package QORTest.cab present");
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kEntry, L"DisplayName"), L"QOR Test");
  const std::vector<std::wstring> command = Arguments(ReadValue(HKEY_LOCAL_MACHINE, kEntry, L"UninstallString"));
  ASSERT_EQ(command, (std::vector<std::wstring>{m_installFolder + L"Uninstall.exe", L"QOR Test"}));

  // The uninstaller asks, then removes the files and the entry, and says
  // that its folder goes, with itself, when the system restarts.
  std::vector<std::wstring> texts;
  EXPECT_EQ(RunUninstaller(ReadValue(HKEY_LOCAL_MACHINE, kEntry, L"UninstallString"), IDYES, texts), 0u);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find(L"QOR Test"), std::wstring::npos);
  EXPECT_EQ(texts[1], L"QOR Test has been removed from this computer. Its folder " +
                          m_installFolder.substr(0, m_installFolder.size() - 1) +
                          L" will be deleted when Windows restarts.");
  EXPECT_FALSE(Exists(m_installFolder + L"QORTest.cab"));
  EXPECT_FALSE(Exists(m_installFolder + L"install.ini"));
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kEntry, L"DisplayName"), L"");
  EXPECT_EQ(m_pending.Added().size(), 2u);
}

// A reinstallation into the folder of the product's entry keeps the files
// the entry lists (an earlier run's components and downloads) beside the
// ones written now, so that the uninstaller removes them too; an entry of
// another folder or another uninstaller is replaced.
TEST_F(SetupInstall, AReinstallationKeepsTheFilesOfEarlierRunsInTheEntry) {
  GetSetupState().config.ProductName = u"QOR Test";
  const std::wstring own = L"\"" + m_installFolder + L"Uninstall.exe\" \"QOR Test\"";
  const std::wstring elsewhere = m_folder.Path() + L"\\Elsewhere\\";
  const std::wstring foreign = L"\"" + elsewhere + L"Uninstall.exe\" \"QOR Test\"";
  const std::vector<std::wstring> earlier = {L"Today.cab", L"Today.ini", L"maps.cab", L"..\\evil.cab"};
  // This run's files; Today.cab again, in another case.
  const std::vector<std::u16string> written = {u"QORTest.cab", u"install.ini", u"today.CAB",
                                               u"uninstall.exe"};
  const std::vector<std::wstring> now = {L"QORTest.cab", L"install.ini", L"today.CAB", L"uninstall.exe"};
  struct SCase {
    const char* name;
    std::wstring location;
    std::wstring command;
    std::vector<std::wstring> files;
  };
  const SCase cases[] = {
      {"the same folder",
       m_installFolder,
       own,
       {L"Today.cab", L"Today.ini", L"maps.cab", L"QORTest.cab", L"install.ini", L"uninstall.exe"}},
      {"another folder", elsewhere, L"\"" + elsewhere + L"Uninstall.exe\" \"QOR Test\"", now},
      {"another uninstaller", m_installFolder, foreign, now},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteEntry(c.location.c_str(), c.command.c_str(), earlier);
    EXPECT_TRUE(RegisterUninstall(m_installFolder, written));
    EXPECT_EQ(EntryFiles(), c.files);
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kEntry, kUninstallFolderValue), m_installFolder);
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kEntry, L"UninstallString"), own);
  }
  EXPECT_TRUE(gui_test::Prompts().messages.empty());
  // With no entry at all, the files written now.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kEntry.c_str());
  EXPECT_TRUE(RegisterUninstall(m_installFolder, {u"QORTest.cab", u"install.ini"}));
  EXPECT_EQ(EntryFiles(), (std::vector<std::wstring>{L"QORTest.cab", L"install.ini"}));

  // The uninstaller then removes an earlier run's files with this run's.
  ASSERT_TRUE(CreateDirectoryW(m_installFolder.c_str(), nullptr));
  ASSERT_TRUE(CopyFileW(setup_test::UninstallerProgram().c_str(),
                        (m_installFolder + L"uninstall.exe").c_str(), FALSE));
  for (const wchar_t* name : {L"Today.cab", L"QORTest.cab"})
    ASSERT_TRUE(WriteTextFile(m_installFolder + name, "x"));
  WriteEntry(m_installFolder.c_str(), own.c_str(), {L"Today.cab"});
  EXPECT_TRUE(RegisterUninstall(m_installFolder, {u"QORTest.cab", u"uninstall.exe"}));
  std::wstring text;
  EXPECT_EQ(RunUninstaller(own, IDYES, text), 0u);
  EXPECT_FALSE(Exists(m_installFolder + L"Today.cab"));
  EXPECT_FALSE(Exists(m_installFolder + L"QORTest.cab"));
}

// Which files an earlier installation in the folder wrote is read only
// from the product's entry for that folder and uninstaller (the folder's
// case aside); a missing entry, one of another folder or uninstaller, and
// a damaged one name none, so that downloads replace nothing through them.
TEST_F(SetupInstall, OnlyTheProductsEntryForTheFolderNamesTheEarlierFiles) {
  GetSetupState().config.ProductName = u"QOR Test";
  const auto commandIn = [](const std::wstring& folder) {
    return L"\"" + folder + L"Uninstall.exe\" \"QOR Test\"";
  };
  const std::wstring own = commandIn(m_installFolder);
  std::wstring upper = m_installFolder;
  CharUpperW(upper.data());
  const std::wstring elsewhere = m_folder.Path() + L"\\Elsewhere\\";
  const std::vector<std::u16string> listed = {u"maps.cab", u"maps.ini"};
  struct SCase {
    const char* name;
    const wchar_t* location;  // null: no InstallLocation
    std::wstring command;
    DWORD listType;  // 0: no entry at all
    std::vector<std::u16string> files;
  };
  const SCase cases[] = {
      {"its own entry", m_installFolder.c_str(), own, REG_MULTI_SZ, listed},
      {"its folder in another case", upper.c_str(), commandIn(upper), REG_MULTI_SZ, listed},
      {"another folder", elsewhere.c_str(), commandIn(elsewhere), REG_MULTI_SZ, {}},
      {"another uninstaller", m_installFolder.c_str(), commandIn(elsewhere), REG_MULTI_SZ, {}},
      {"no folder", nullptr, own, REG_MULTI_SZ, {}},
      {"a list of another type", m_installFolder.c_str(), own, REG_SZ, {}},
      {"no entry", nullptr, L"", 0, {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteEntry(c.location, c.command.c_str(), {L"maps.cab", L"maps.ini"});
    if (c.listType == REG_SZ) {
      const wchar_t text[] = L"maps.cab";
      ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kEntry.c_str(), kUninstallFilesValue, REG_SZ, text,
                                sizeof(text)),
                ERROR_SUCCESS);
    }
    if (c.listType == 0) {
      ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, kEntry.c_str()), ERROR_SUCCESS);
    }
    EXPECT_EQ(ReadUninstallEntryFiles(m_installFolder), c.files);
  }
}

TEST_F(SetupInstall, ComponentsGoToTheManagerAndTheirSwitchesToTheDevice) {
  Control("add a");
  ASSERT_EQ(Install(L"install", L"-language=de"), kExitDone);
  EXPECT_TRUE(m_finished);
  const std::vector<std::wstring> log = ManagerLog();
  ASSERT_GE(log.size(), 1u);
  EXPECT_EQ(Arguments(log[0].substr(8)),
            (std::vector<std::wstring>{m_manager, m_installFolder + L"Today.ini", m_installFolder + L"install.ini"}));
  EXPECT_EQ(std::vector<std::wstring>(log.begin() + 1, log.begin() + 4),
            (std::vector<std::wstring>{L"ini " + m_installFolder + L"Today.ini", L"component Today",
                                       L"package Today.cab present"}));
  // The setup wrote Today's ini file itself.
  const std::wstring ini = m_installFolder + L"Today.ini";
  EXPECT_EQ(ReadIni(ini, L"CEAppManager", L"Version"), L"1.0");
  EXPECT_EQ(ReadIni(ini, L"CEAppManager", L"Component"), L"Today");
  EXPECT_EQ(ReadIni(ini, L"Today", L"Description"), L"Today");
  EXPECT_EQ(ReadIni(ini, L"Today", L"Uninstall"), L"Today");
  EXPECT_EQ(ReadIni(ini, L"Today", L"CabFiles"), L"Today.cab");
  EXPECT_EQ(DeviceValue("HKLM", "Software\\QOR Test", "Sounds"), "type=4 01000000");
  EXPECT_EQ(DeviceValue("HKCU", "Software\\QOR Test", "Vibrate"), "type=4 00000000");
  // A language from the switch is not the device's business.
  EXPECT_EQ(DeviceValue("HKLM", "Software\\Velmora\\QOR Test", "Language"), "absent");
}

TEST_F(SetupInstall, TheLanguagePickedInTheDialogGoesToTheDevice) {
  Control("add a");
  // German, not the user-interface language the dialog preselects.
  std::wstring preselected;
  const std::function<bool()> pick = [&] {
    HWND dialog = gui_test::FindDialogWithControl(IDC_LANGUAGE_COMBO);
    if (!dialog) return false;
    HWND combo = GetDlgItem(dialog, IDC_LANGUAGE_COMBO);
    const std::vector<std::wstring> entries = setup_test::ComboTexts(combo);
    const size_t current = size_t(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (current < entries.size()) preselected = entries[current];
    const LRESULT german =
        SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(L"Deutsch"));
    SendMessageW(combo, CB_SETCURSEL, WPARAM(german), 0);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return true;
  };
  ASSERT_EQ(Install(L"install_ask", L"", {NextFrom(IDD_COMPONENTS)}, {pick}), kExitDone);
  EXPECT_TRUE(m_finished);
  EXPECT_EQ(preselected, L"English");
  // "de" and its NUL in UTF-16, under the product's key by default.
  EXPECT_EQ(DeviceValue("HKLM", "Software\\Velmora\\QOR Test", "Language"), "type=1 640065000000");
  // The components' switches go alongside.
  EXPECT_EQ(DeviceValue("HKLM", "Software\\QOR Test", "Sounds"), "type=4 01000000");
  EXPECT_FALSE(ManagerLog().empty());
}

TEST_F(SetupInstall, WithoutTheDeviceTheQuestionRepeatsAndCancelGoesOn) {
  Control("add a");
  Control("fault initex-fail count=2");
  gui_test::Prompts().messageAnswers = {IDRETRY, IDCANCEL};
  ASSERT_EQ(Install(L"install", L""), kExitDone);
  EXPECT_TRUE(m_finished);
  ASSERT_EQ(gui_test::Prompts().messages.size(), 2u);
  EXPECT_EQ(gui_test::Prompts().messageTypes[0], UINT(MB_ICONWARNING | MB_RETRYCANCEL));
  EXPECT_EQ(gui_test::Prompts().messages[1], gui_test::Prompts().messages[0]);
  EXPECT_EQ(DeviceValue("HKLM", "Software\\QOR Test", "Sounds"), "absent");
  EXPECT_FALSE(ManagerLog().empty());
}

// A value the device refuses (here under a root it does not know) is
// named in a question: Retry writes it again, Cancel goes on without it;
// the values it took are written once.
TEST_F(SetupInstall, ValuesTheDeviceRefusesAreNamedAndCancelGoesOnWithoutThem) {
  Control("add a");
  gui_test::Prompts().messageAnswers = {IDRETRY, IDCANCEL};
  ASSERT_EQ(Install(L"refused_switch", L""), kExitDone);
  EXPECT_TRUE(m_finished);
  const std::u16string question =
      u"Setup could not write these settings to your device:\nSoftware\\QOR Test\\Broken\n\n"
      u"Hit \"Retry\" to try again.\n\nHit \"Cancel\" to install the program without them.";
  EXPECT_EQ(gui_test::Prompts().messages, (std::vector<std::u16string>{question, question}));
  EXPECT_EQ(gui_test::Prompts().messageTypes,
            (std::vector<UINT>{MB_ICONWARNING | MB_RETRYCANCEL, MB_ICONWARNING | MB_RETRYCANCEL}));
  EXPECT_EQ(DeviceValue("HKLM", "Software\\QOR Test", "Sounds"), "type=4 01000000");
  const std::vector<std::string> calls = Control("@a log");
  EXPECT_EQ(std::count_if(
                calls.begin(), calls.end(),
                [](const std::string& call) { return call.find("CeRegSetValueEx") != std::string::npos; }),
            1);
  EXPECT_FALSE(ManagerLog().empty());
}

// The products page's question found the device silent (told there): the
// installation's settings are not written while it stays so, and the
// question names them; once the device answers again, Retry writes them.
TEST_F(SetupInstall, SettingsADeviceDidNotAnswerForAreNamedAndRetryWritesThem) {
  Control("add a");
  Control("@a device platform=PocketPC");
  Control("@a fault device-hang");
  SetDeviceCallLimits(0, 300);
  gui_test::Prompts().messageAnswers = {IDOK, IDRETRY};
  int boxes = 0;
  bool released = false;
  gui_test::Prompts().whileMessage = [&](HWND) {
    if (++boxes != 2) return;
    std::vector<std::string> data;
    std::string error;
    m_control.Run("@a clear-faults", &data, &error);
    released = setup_test::WaitUntilNoDeviceCallGivenUp();
    // Retry's writes within the default limit: a loaded machine may take
    // longer than the short one.
    SetDeviceCallLimits(0, 0);
  };
  const int exitCode = Install(L"silent_device", L"");
  SetDeviceCallLimits(0, 0);
  ASSERT_EQ(exitCode, kExitDone);
  EXPECT_TRUE(m_finished);
  EXPECT_TRUE(released);
  EXPECT_EQ(gui_test::Prompts().messages,
            (std::vector<std::u16string>{
                u"Your device did not answer in time. Setup goes on as if no device were connected.",
                u"Your device did not answer in time. Setup could not write these settings to it:\n"
                u"HKLM\\Software\\QOR Test\\Sounds\nHKCU\\Software\\QOR Test\\Vibrate\n\n"
                u"Hit \"Retry\" to try again.\n\nHit \"Cancel\" to install the program without them."}));
  EXPECT_EQ(gui_test::Prompts().messageTypes,
            (std::vector<UINT>{MB_ICONWARNING, MB_ICONWARNING | MB_RETRYCANCEL}));
  EXPECT_EQ(DeviceValue("HKLM", "Software\\QOR Test", "Sounds"), "type=4 01000000");
  EXPECT_EQ(DeviceValue("HKCU", "Software\\QOR Test", "Vibrate"), "type=4 00000000");
  EXPECT_FALSE(ManagerLog().empty());
}

TEST_F(SetupInstall, WithoutRapiDllTheQuestionComesAndCancelGoesOn) {
  SetRapiLibraryName(L"qor_no_such_rapi.dll");
  gui_test::Prompts().messageAnswers = {IDCANCEL};
  ASSERT_EQ(Install(L"install", L""), kExitDone);
  EXPECT_TRUE(m_finished);
  ASSERT_EQ(gui_test::Prompts().messages.size(), 1u);
  EXPECT_NE(gui_test::Prompts().messages[0].find(u"Retry"), std::u16string::npos);
  EXPECT_FALSE(ManagerLog().empty());
}

TEST_F(SetupInstall, FailuresAreToldAndTheFinishPageAndTheExitCodeSaySo) {
  // Each failure is told in one box, the finish page says nothing was
  // installed and the program ends with a failing code.
  const auto failed = [&](const std::u16string& message) {
    gui_test::Prompts().Reset();
    EXPECT_EQ(Install(L"wizard", L"", {}), kExitInstallFailed) << std::string(message.begin(), message.end());
    EXPECT_EQ(m_finishTitle, L"QOR Test has not been installed.");
    ASSERT_FALSE(gui_test::Prompts().messages.empty());
    EXPECT_EQ(gui_test::Prompts().messages[0], message);
  };
  // No manager.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kAppManagerKey);
  failed(u"ActiveSync not found on this computer. Setup cannot continue and will now exit.");
  // A folder that cannot be made: the manager's own folder is gone.
  SetManager(m_folder.Path() + L"\\gone\\CEAPPMGR.EXE");
  failed(u"Could not create install directory. Setup cannot continue and will exit.");
  EXPECT_EQ(gui_test::Prompts().messages,
            (std::vector<std::u16string>{
                u"Could not create install directory. Setup cannot continue and will exit.",
                u"GetLastError() returned 0x00000003"}));
  // A file where the installation folder would be: the installation does
  // not take it for the folder; the downloads never go there.
  SetManager(m_manager);
  const std::wstring standIn = m_installFolder.substr(0, m_installFolder.size() - 1);
  ASSERT_TRUE(WriteTextFile(standIn, "not a folder"));
  failed(u"Could not create install directory. Setup cannot continue and will exit.");
  EXPECT_EQ(gui_test::Prompts().messages,
            (std::vector<std::u16string>{
                u"Could not create install directory. Setup cannot continue and will exit.",
                u"GetLastError() returned 0x000000B7"}));
  std::u16string downloads;
  std::wstring run;
  ASSERT_TRUE(GetDownloadFolder(downloads));
  ASSERT_TRUE(GetSetupRunFolder(run));
  EXPECT_EQ(downloads, std::u16string(run.begin(), run.end()) + u"Downloads\\");
  RemoveSetupRunFolder();
  ASSERT_TRUE(DeleteFileW(standIn.c_str()));
  // A package that cannot be written: a folder is where it would be.
  const std::wstring package = m_installFolder + L"QORTest.cab";
  ASSERT_TRUE(CreateDirectoryW(m_installFolder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(package.c_str(), nullptr));
  failed(u"Could not write " + std::u16string(package.begin(), package.end()) +
         u". Setup cannot continue and will exit.");
  RemoveDirectoryW(package.c_str());
  EXPECT_TRUE(ManagerLog().empty());
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kEntry, L"DisplayName"), L"");
  // A manager that cannot be started.
  const std::wstring notAProgram = m_folder.Path() + L"\\NOTAPP.EXE";
  ASSERT_TRUE(WriteTextFile(notAProgram, "not a program"));
  SetManager(notAProgram);
  failed(u"Could not start ActiveSync to install the program onto your device.");
  EXPECT_TRUE(ManagerLog().empty());
}

// A reinstallation whose write fails midway puts back the files of the
// earlier installation that it had replaced already, so that they are
// what the earlier entry describes; one that goes through replaces them
// and keeps none of them aside.
TEST_F(SetupInstall, AWriteThatFailsMidwayPutsBackTheEarlierInstallationsFiles) {
  ASSERT_TRUE(CreateDirectoryW(m_installFolder.c_str(), nullptr));
  ASSERT_TRUE(WriteTextFile(m_installFolder + L"QORTest.cab", "an earlier package"));
  ASSERT_TRUE(WriteTextFile(m_installFolder + L"install.ini", "an earlier ini file"));
  // The uninstaller, written after both, cannot be: a folder is there.
  const std::wstring blocked = m_installFolder + L"uninstall.exe";
  ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), nullptr));
  EXPECT_EQ(Install(L"wizard", L"", {}), kExitInstallFailed);
  EXPECT_EQ(gui_test::Prompts().messages,
            std::vector<std::u16string>{u"Could not write " + std::u16string(blocked.begin(), blocked.end()) +
                                        u". Setup cannot continue and will exit."});
  EXPECT_EQ(ReadBytes(m_installFolder + L"QORTest.cab"), "an earlier package");
  EXPECT_EQ(ReadBytes(m_installFolder + L"install.ini"), "an earlier ini file");
  EXPECT_TRUE(Exists(blocked));
  EXPECT_TRUE(ManagerLog().empty());

  ASSERT_TRUE(RemoveDirectoryW(blocked.c_str()));
  gui_test::Prompts().Reset();
  std::vector<std::wstring> keptAside = {L"<not looked at>"};
  m_atFinish = [&keptAside] {
    std::wstring run;
    keptAside.clear();
    if (!GetSetupRunFolder(run)) return;
    for (const wchar_t* name : {L"QORTest.cab", L"install.ini"})
      if (Exists(run + L"Replaced\\" + name)) keptAside.push_back(name);
  };
  EXPECT_EQ(Install(L"wizard", L"", {}), kExitDone);
  EXPECT_TRUE(gui_test::Prompts().messages.empty());
  EXPECT_NE(ReadBytes(m_installFolder + L"QORTest.cab"), "an earlier package");
  EXPECT_NE(ReadBytes(m_installFolder + L"install.ini"), "an earlier ini file");
  EXPECT_TRUE(keptAside.empty());
}

// The system's list of deletions at its next start that cannot be read
// (here a value of another type): the installation goes through, but its
// files may go at the restart, which is told; the finish page and the exit
// code say so.
TEST_F(SetupInstall, FilesThatMayGoAtTheNextStartAreToldAndTheFinishPageSaysSo) {
  const BYTE bytes[] = {1, 2, 3};
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenamesValue, REG_BINARY, bytes,
                            sizeof(bytes)),
            ERROR_SUCCESS);
  EXPECT_EQ(Install(L"wizard", L"", {}), kExitInstallFailed);
  EXPECT_EQ(m_finishTitle,
            L"QOR Test has been installed, but Windows may delete some of its files when it restarts.");
  const std::wstring folder = m_installFolder.substr(0, m_installFolder.size() - 1);
  ASSERT_EQ(gui_test::Prompts().messages.size(), 1u);
  EXPECT_EQ(
      gui_test::Prompts().messages[0].rfind(
          u"Windows may delete files in\n" + std::u16string(folder.begin(), folder.end()) + u"\nwhen", 0),
      0u);
  EXPECT_TRUE(Exists(m_installFolder + L"uninstall.exe"));
  EXPECT_FALSE(ManagerLog().empty());
}

// A manager that ends with an exit code other than 0 did not install: told
// with its code, and the finish page and the exit code say that nothing
// was installed.
TEST_F(SetupInstall, AManagerThatFailsIsToldWithItsCodeAndNothingCountsAsInstalled) {
  SetEnvironmentVariableW(L"QOR_CEAPPMGR_EXIT_CODE", L"2");
  EXPECT_EQ(Install(L"wizard", L"", {}), kExitInstallFailed);
  EXPECT_EQ(m_finishTitle, L"QOR Test has not been installed.");
  EXPECT_EQ(gui_test::Prompts().messages,
            std::vector<std::u16string>{
                u"ActiveSync could not install the program onto your device (exit code 2)."});
  EXPECT_EQ(gui_test::Prompts().messageTypes, std::vector<UINT>{MB_ICONERROR});
  EXPECT_FALSE(ManagerLog().empty());
}

// Chosen components that the build's tables leave without a way to install
// them (a damaged build: the generator refuses such tables) are told and
// count as not installed; the rest is installed.
TEST_F(SetupInstall, ChosenComponentsThatCannotBeInstalledAreToldAndCounted) {
  Control("add a");
  EXPECT_EQ(Install(L"left_out", L""), kExitInstallFailed);
  EXPECT_EQ(m_finishTitle, L"QOR Test has been installed without some of the items you chose.");
  EXPECT_EQ(gui_test::Prompts().messages,
            std::vector<std::u16string>{u"These chosen components cannot be installed and will be left out:\n"
                                        u"Half\nRootless"});
  const std::vector<std::wstring> log = ManagerLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(Arguments(log[0].substr(8)), (std::vector<std::wstring>{m_manager, m_installFolder + L"Today.ini",
                                                                    m_installFolder + L"install.ini"}));
  EXPECT_FALSE(Exists(m_installFolder + L"Half.cab"));
}

// A ticked product that the build's table leaves without a way to install
// it (a damaged build: the generator refuses such tables) is told and
// counts as not installed; the other ticked product is installed.
TEST_F(SetupInstall, TickedProductsThatCannotBeInstalledAreToldAndCounted) {
  Control("add a");
  const std::vector<std::function<bool()>> tickBoth = {
      OnPage(IDD_PRODUCTS,
             [](HWND, HWND page) {
               SendDlgItemMessageW(page, IDC_PRODUCT1_CHECK, BM_CLICK, 0, 0);
               SendDlgItemMessageW(page, IDC_PRODUCT2_CHECK, BM_CLICK, 0, 0);
             }),
      NextFrom(IDD_PRODUCTS)};
  EXPECT_EQ(Install(L"product_left_out", L"", tickBoth), kExitInstallFailed);
  EXPECT_EQ(m_finishTitle, L"QOR Test has been installed without some of the items you chose.");
  EXPECT_EQ(gui_test::Prompts().messages,
            std::vector<std::u16string>{
                u"These chosen products cannot be installed and will be left out:\nQOR Empty"});
  const std::vector<std::wstring> log = ManagerLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(Arguments(log[0].substr(8)),
            (std::vector<std::wstring>{m_manager, m_installFolder + L"install.ini",
                                       m_installFolder + L"QOR Mail.ini"}));
}

// An uninstall entry that cannot be written (its key refuses values) is
// told, and the installation, which went through, is not called a plain
// success: the product cannot be removed through its entry.
TEST_F(SetupInstall, AnUninstallEntryThatCannotBeWrittenIsToldAndTheOutcomeSaysSo) {
  ASSERT_TRUE(DenyValuesOfEntry());
  EXPECT_EQ(Install(L"wizard", L"", {}), kExitInstallFailed);
  EXPECT_EQ(m_finishTitle,
            L"QOR Test has been installed, but its uninstall information could not be written.");
  EXPECT_EQ(gui_test::Prompts().messages,
            std::vector<std::u16string>{u"Could not write uninstall information."});
  EXPECT_FALSE(ManagerLog().empty());
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kEntry, L"UninstallString"), L"");
}

// A package name that would leave the installation folder: told, nothing
// written, nothing handed to the manager, and the finish page and the exit
// code say that nothing was installed.
TEST_F(SetupInstall, AnUnsafePackageNameIsToldAndNothingIsInstalled) {
  EXPECT_EQ(Install(L"unsafe_package", L"", {}), kExitInstallFailed);
  EXPECT_EQ(m_finishTitle, L"QOR Test has not been installed.");
  EXPECT_EQ(gui_test::Prompts().messages,
            std::vector<std::u16string>{u"These files may not be written into the installation folder:\n"
                                        u"..\\..\\evil.cab\nSetup cannot continue and will exit."});
  EXPECT_TRUE(ManagerLog().empty());
  EXPECT_FALSE(Exists(m_installFolder));
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kEntry, L"DisplayName"), L"");
}

// Chosen downloads whose thread cannot start: told, the rest is installed,
// and the finish page and the exit code say that not everything was.
TEST_F(SetupInstall, DownloadsThatCannotStartAreToldAndCountAsNotInstalled) {
  Control("add a");
  EXPECT_EQ(Install(L"downloads", L"-language=de", {NextFrom(IDD_COMPONENTS), NextFrom(IDD_PRODUCTS)}),
            kExitInstallFailed);
  EXPECT_TRUE(m_finished);
  EXPECT_EQ(m_finishTitle, L"QOR Test has been installed without some of the items you chose.");
  EXPECT_EQ(gui_test::Prompts().messages,
            std::vector<std::u16string>{
                u"The downloads could not be started. The items chosen for download will not be installed."});
  const std::vector<std::wstring> log = ManagerLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(Arguments(log[0].substr(8)),
            (std::vector<std::wstring>{m_manager, m_installFolder + L"install.ini"}));
}

// The downloads' folder in the run's own folder cannot be made when the
// list is built (a file stands where it would be): told, and the chosen
// downloads count as not installed while the rest is installed.
TEST_F(SetupInstall, DownloadsWithoutTheirFolderAreToldAndCountAsNotInstalled) {
  Control("add a");
  std::wstring run;
  ASSERT_TRUE(GetSetupRunFolder(run));
  ASSERT_TRUE(WriteTextFile(run + L"Downloads", "not a folder"));
  EXPECT_EQ(Install(L"downloads", L"-language=de", {NextFrom(IDD_COMPONENTS), NextFrom(IDD_PRODUCTS)}),
            kExitInstallFailed);
  EXPECT_EQ(m_finishTitle, L"QOR Test has been installed without some of the items you chose.");
  EXPECT_EQ(
      gui_test::Prompts().messages,
      std::vector<std::u16string>{u"The folder for the downloads could not be created. The items chosen "
                                  u"for download will not be installed."});
  const std::vector<std::wstring> log = ManagerLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(Arguments(log[0].substr(8)),
            (std::vector<std::wstring>{m_manager, m_installFolder + L"install.ini"}));
}

TEST_F(SetupInstall, TheDesktopInstallerAndTheCustomStepRunFromTheRunsOwnFolder) {
  // A library planted where a fixed name in the temporary folder would be.
  ASSERT_TRUE(CopyFileW((setup_test::TestFolder() + L"setup_custom_step.dll").c_str(),
                        (m_folder.Path() + L"\\QorCustomStep.dll").c_str(), FALSE));
  const std::vector<std::function<bool()>> folderPage = {
      OnPage(IDD_FOLDER, [](HWND, HWND page) { SetDlgItemTextW(page, IDC_FOLDER_EDIT, L"C:\\Chosen Folder\\"); }),
      NextFrom(IDD_FOLDER)};
  ASSERT_EQ(Install(L"desktop_install", L"", folderPage), kExitDone);
  EXPECT_TRUE(m_finished);
  EXPECT_TRUE(gui_test::Prompts().messages.empty());
  const std::vector<std::wstring> record = Lines(setup_test::ReadSourceText(m_record));
  ASSERT_EQ(record.size(), 2u);
  // The custom step first, from the run's folder, not the planted one.
  ASSERT_EQ(record[0].rfind(L"custom-step ", 0), 0u);
  const std::wstring step = record[0].substr(12, record[0].size() - 12 - 7);
  EXPECT_EQ(record[0].substr(record[0].size() - 7), L" window");
  EXPECT_NE(step, m_folder.Path() + L"\\QorCustomStep.dll");
  EXPECT_EQ(step.substr(step.size() - 18), L"\\QorCustomStep.dll");
  const std::vector<std::wstring> args = Arguments(record[1]);
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(std::vector<std::wstring>(args.begin() + 1, args.end()),
            (std::vector<std::wstring>{L"/install", L"/path:C:\\Chosen Folder\\", L"/addtodesktop", L"/addtostartmenu"}));
  EXPECT_FALSE(Exists(args[0]));
  // The desktop part's installer records the uninstall entry, not the setup.
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kEntry, L"DisplayName"), L"");
}

// A custom step the build carries that cannot be run (here a program, with
// no PerformCustomStep) is told, and the installation goes on without it.
TEST_F(SetupInstall, ACustomStepThatCannotBeRunIsToldAndTheInstallationGoesOn) {
  EXPECT_EQ(Install(L"custom_step_broken", L"", {}), kExitDone);
  EXPECT_EQ(m_finishTitle, L"QOR Test has been installed successfully.");
  EXPECT_EQ(gui_test::Prompts().messages,
            std::vector<std::u16string>{u"The setup's own step before the installation could not be run. The "
                                        u"installation goes on without it."});
  EXPECT_EQ(gui_test::Prompts().messageTypes, std::vector<UINT>{MB_ICONWARNING});
  EXPECT_FALSE(ManagerLog().empty());
}

// A desktop part whose installer the build lacks, or whose installer
// fails: told, nothing goes to the device, and the finish page and the exit
// code say that nothing was installed.
TEST_F(SetupInstall, ADesktopInstallerThatIsMissingOrFailsIsToldAndNothingIsInstalled) {
  struct SCase {
    const wchar_t* profile;
    const wchar_t* exitCode;  // of the recording installer; null: 0
    std::u16string message;
  };
  const SCase cases[] = {
      {L"desktop", nullptr,
       u"This setup does not contain the installer of QOR Desktop. Setup cannot continue and will exit."},
      {L"desktop_install", L"7",
       u"The installation of QOR Desktop failed (exit code 7). Setup cannot continue and will exit."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.profile);
    gui_test::Prompts().Reset();
    SetEnvironmentVariableW(L"QOR_RECORD_EXIT_CODE", c.exitCode);
    EXPECT_EQ(Install(c.profile, L"", {NextFrom(IDD_FOLDER)}), kExitInstallFailed);
    EXPECT_EQ(m_finishTitle, L"QOR Test has not been installed.");
    EXPECT_EQ(gui_test::Prompts().messages, std::vector<std::u16string>{c.message});
    EXPECT_TRUE(ManagerLog().empty());
    EXPECT_FALSE(Exists(m_installFolder));
  }
}

// The downloads of the "downloads" build (profiles/downloads.json), over
// WinINet through the test server: Maps (package and ini), Resumed (the
// connection drops halfway), Gone (404), Damaged (its digest differs) and
// the product QOR Notes, whose address becomes /page/de/qvga/notes.cab.
class SetupDownloads : public SetupInstall {
 protected:
  void SetUp() override {
    SetupInstall::SetUp();
    SetDownloadStarter(nullptr);
    Control("add a");
  }
  void TearDown() override {
    gui_test::Prompts().whileMessage = nullptr;
    SetupInstall::TearDown();
  }

  // The run with the product ticked (or not: Damaged is the last item then).
  int Download(std::vector<std::function<bool()>> extra = {}, bool product = true) {
    std::vector<std::function<bool()>> middle = {
        NextFrom(IDD_COMPONENTS), OnPage(IDD_PRODUCTS, [product](HWND, HWND page) {
          if (product) SendDlgItemMessageW(page, IDC_PRODUCT1_CHECK, BM_CLICK, 0, 0);
        }),
        NextFrom(IDD_PRODUCTS)};
    middle.insert(middle.end(), extra.begin(), extra.end());
    return Install(L"downloads", L"-language=de", middle);
  }
};

const std::u16string kAt = u"http://downloads.example/page/";

TEST_F(SetupDownloads, WholeMatchingFilesReachTheManagerAndTheQuestionsDecideTheRest) {
  // Resumed's dropped connection: Retry (resumed by a Range request). Gone:
  // Ignore (dropped, the wizard goes on). Damaged: told, dropped.
  gui_test::Prompts().messageAnswers = {IDRETRY, IDIGNORE};
  std::wstring countText;
  std::wstring fileText;
  std::pair<LRESULT, LRESULT> allBar{-1, -1};
  gui_test::Prompts().whileMessage = [&](HWND sheet) {
    if (!countText.empty()) return;
    HWND page = setup_test::CurrentPage(sheet);
    countText = gui_test::WindowText(GetDlgItem(page, IDC_PROGRESS_ALL_TEXT));
    fileText = gui_test::WindowText(GetDlgItem(page, IDC_PROGRESS_FILE_TEXT));
    allBar = {SendDlgItemMessageW(page, IDC_PROGRESS_ALL_BAR, PBM_GETRANGE, FALSE, 0),
              SendDlgItemMessageW(page, IDC_PROGRESS_ALL_BAR, PBM_GETPOS, 0, 0)};
  };
  // Damaged was chosen and refused without the user's say: the finish page
  // and the exit code say that not everything was installed.
  ASSERT_EQ(Download(), kExitInstallFailed);
  EXPECT_TRUE(m_finished);
  EXPECT_EQ(m_finishTitle, L"QOR Test has been installed without some of the items you chose.");
  const std::vector<std::u16string>& messages = gui_test::Prompts().messages;
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], u"An error occurred while downloading\n" + kAt + u"resumed.cab.");
  EXPECT_EQ(messages[1], u"Failed to download\n" + kAt + u"gone.cab.");
  EXPECT_EQ(messages[2], u"The downloaded file\n" + kAt + u"damaged.cab\nis damaged and will not be installed.");
  EXPECT_EQ(gui_test::Prompts().messageTypes[0], UINT(MB_ICONERROR | MB_ABORTRETRYIGNORE));
  EXPECT_EQ(gui_test::Prompts().messageTypes[2], UINT(MB_ICONWARNING));
  EXPECT_EQ(gui_test::Prompts().messageOwners[0], gui_test::Prompts().messageOwners[2]);
  // At Resumed's question Maps' package and ini were done: six files, the
  // ini counted.
  EXPECT_EQ(countText, L"Downloading file 3 of 6...");
  EXPECT_EQ(fileText, L"Downloading resumed.cab...");
  EXPECT_EQ(allBar, std::make_pair(LRESULT(6), LRESULT(2)));

  const std::string full = setup_test::ServerBody(50000);
  EXPECT_EQ(ReadBytes(m_installFolder + L"maps.cab"), full);
  EXPECT_EQ(ReadBytes(m_installFolder + L"resumed.cab"), full);
  EXPECT_EQ(ReadBytes(m_installFolder + L"notes.cab"), setup_test::ServerBody(3000));
  EXPECT_EQ(ReadBytes(m_installFolder + L"damaged.cab"), "<missing>");
  EXPECT_EQ(ReadBytes(m_installFolder + L"gone.cab"), "<missing>");
  // The manager gets Maps' own ini and ones written for the other two.
  const std::vector<std::wstring> log = ManagerLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(Arguments(log[0].substr(8)),
            (std::vector<std::wstring>{m_manager, m_installFolder + L"maps.ini", m_installFolder + L"resumed.ini",
                                       m_installFolder + L"notes.ini", m_installFolder + L"install.ini"}));
  EXPECT_EQ(std::vector<std::wstring>(log.begin() + 1, log.begin() + 10),
            (std::vector<std::wstring>{L"ini " + m_installFolder + L"maps.ini", L"component Maps",
                                       L"package maps.cab present", L"ini " + m_installFolder + L"resumed.ini",
                                       L"component Resumed", L"package resumed.cab present",
                                       L"ini " + m_installFolder + L"notes.ini", L"component QOR Notes",
                                       L"package notes.cab present"}));
}

// A download never writes into the installation folder itself: the
// installation moves each checked file in, never over a file there. A name
// the server gives that a file of the installation has ("install.ini")
// refuses that item alone, as does another file of its name in the folder
// (which stays as it was); the very bytes there already count as in place.
// The rest is installed, and the outcome says not everything was.
TEST_F(SetupDownloads, ANameThatMeetsAnotherFileRefusesThatItemAlone) {
  ASSERT_TRUE(CreateDirectoryW(m_installFolder.c_str(), nullptr));
  // The earlier installation there did not write taken.cab: its entry
  // lists other files.
  WriteEntry(m_installFolder.c_str(), (L"\"" + m_installFolder + L"Uninstall.exe\" \"QOR Test\"").c_str(),
             {L"QORTest.cab", L"install.ini", L"uninstall.exe", L"again.cab"});
  ASSERT_TRUE(WriteTextFile(m_installFolder + L"taken.cab", "an earlier file"));
  ASSERT_TRUE(WriteTextFile(m_installFolder + L"again.cab", setup_test::ServerBody(3000)));
  ASSERT_EQ(Install(L"downloads_clash", L"-language=en"), kExitInstallFailed);
  EXPECT_EQ(m_finishTitle, L"QOR Test has been installed without some of the items you chose.");
  EXPECT_EQ(gui_test::Prompts().messages,
            (std::vector<std::u16string>{u"These downloaded files have names that may not be used in the "
                                         u"installation folder and will not be installed:\ninstall.ini",
                                         u"The downloaded file\ntaken.cab\nhas the name of another file in the "
                                         u"installation folder and will not be installed."}));
  EXPECT_EQ(ReadBytes(m_installFolder + L"taken.cab"), "an earlier file");
  EXPECT_TRUE(ReadBytes(m_installFolder + L"again.cab") == setup_test::ServerBody(3000));
  EXPECT_TRUE(ReadBytes(m_installFolder + L"maps.cab") == setup_test::ServerBody(50000));
  const std::vector<std::wstring> log = ManagerLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(Arguments(log[0].substr(8)),
            (std::vector<std::wstring>{m_manager, m_installFolder + L"maps.ini", m_installFolder + L"again.ini",
                                       m_installFolder + L"install.ini"}));
  // The entry names the file found in place, not the other one.
  const std::vector<std::wstring> files = EntryFiles();
  for (const wchar_t* name : {L"maps.cab", L"maps.ini", L"again.cab", L"again.ini", L"install.ini"})
    EXPECT_EQ(std::count(files.begin(), files.end(), name), 1) << name;
  EXPECT_EQ(std::count(files.begin(), files.end(), L"taken.cab"), 0);
}

// A later build whose download has the name of the one an earlier build
// installed, with other bytes: the earlier installation's entry lists
// that file, so the new package replaces it, the ini file the later build
// writes for it replaces the downloaded one, both reach the manager, and
// the installation goes through. A run that fails midway (its
// uninstaller in use) puts the earlier files back.
TEST_F(SetupDownloads, ALaterBuildReplacesTheDownloadsTheEarlierOneInstalled) {
  ASSERT_EQ(Install(L"downloads_earlier", L"-language=en"), kExitDone);
  ASSERT_TRUE(ReadBytes(m_installFolder + L"maps.cab") == setup_test::ServerBody(50000));
  const std::string earlierIni = ReadBytes(m_installFolder + L"maps.ini");
  ASSERT_NE(earlierIni, "<missing>");

  const std::wstring uninstaller = m_installFolder + L"uninstall.exe";
  HANDLE held =
      CreateFileW(uninstaller.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  gui_test::Prompts().Reset();
  DeleteFileW(m_log.c_str());
  EXPECT_EQ(Install(L"downloads_later", L"-language=en"), kExitInstallFailed);
  CloseHandle(held);
  EXPECT_EQ(m_finishTitle, L"QOR Test has not been installed.");
  EXPECT_EQ(gui_test::Prompts().messages,
            std::vector<std::u16string>{u"Could not write " +
                                        std::u16string(uninstaller.begin(), uninstaller.end()) +
                                        u". Setup cannot continue and will exit."});
  EXPECT_TRUE(ReadBytes(m_installFolder + L"maps.cab") == setup_test::ServerBody(50000));
  EXPECT_EQ(ReadBytes(m_installFolder + L"maps.ini"), earlierIni);
  EXPECT_TRUE(ManagerLog().empty());

  gui_test::Prompts().Reset();
  EXPECT_EQ(Install(L"downloads_later", L"-language=en"), kExitDone);
  EXPECT_EQ(m_finishTitle, L"QOR Test has been installed successfully.");
  EXPECT_TRUE(gui_test::Prompts().messages.empty());
  EXPECT_TRUE(ReadBytes(m_installFolder + L"maps.cab") == setup_test::ServerBody(3000));
  EXPECT_EQ(ReadIni(m_installFolder + L"maps.ini", L"Maps", L"CabFiles"), L"maps.cab");
  EXPECT_NE(ReadBytes(m_installFolder + L"maps.ini"), earlierIni);
  const std::vector<std::wstring> log = ManagerLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(Arguments(log[0].substr(8)), (std::vector<std::wstring>{m_manager, m_installFolder + L"maps.ini",
                                                                    m_installFolder + L"install.ini"}));
  EXPECT_NE(std::find(log.begin(), log.end(), L"package maps.cab present"), log.end());
  const std::vector<std::wstring> files = EntryFiles();
  for (const wchar_t* name : {L"maps.cab", L"maps.ini"})
    EXPECT_EQ(std::count(files.begin(), files.end(), name), 1) << name;
}

// Abort on a question, and a Cancel that comes while a box the thread
// waits for is up (a question, or the damaged download's, also when it is
// the last item's), all end the wizard: the download thread stops (the page
// joins it before the sheet closes), what it downloaded is removed and
// nothing is installed.
TEST_F(SetupDownloads, AbortOrCancelAtABoxEndsBothThreadsAndLeavesNoDownload) {
  struct SCase {
    const char* name;
    std::vector<int> answers;
    size_t cancelAtBox;  // 0: none
    bool product = true;
  };
  const SCase cases[] = {{"abort", {IDABORT}, 0},
                         {"cancel at a question", {IDRETRY}, 1},
                         {"cancel at the damaged download", {IDRETRY, IDIGNORE}, 3},
                         {"cancel at the last item's box", {IDRETRY, IDIGNORE}, 3, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    gui_test::Prompts().Reset();
    gui_test::Prompts().messageAnswers = c.answers;
    if (c.cancelAtBox) {
      gui_test::Prompts().whileMessage = [&c](HWND sheet) {
        if (gui_test::Prompts().messages.size() != c.cancelAtBox) return;
        setup_test::PressSheetButton(sheet, PSBTN_CANCEL);
        gui_test::DrainMessages();
        // Still up: the thread waits for this box.
        EXPECT_EQ(setup_test::CurrentPageId(sheet), IDD_DOWNLOADING);
      };
    }
    EXPECT_EQ(Download({}, c.product), kExitDone);
    EXPECT_FALSE(m_finished);
    EXPECT_EQ(gui_test::Prompts().messages.size(), std::max<size_t>(c.cancelAtBox, 1));
    EXPECT_TRUE(ManagerLog().empty());
    // Maps' package and ini were whole before the first question: deleted
    // with the list when the sheet was cancelled.
    EXPECT_TRUE(GetSetupState().Downloads.empty());
    for (const wchar_t* name : {L"maps.cab", L"maps.ini", L"resumed.cab"})
      EXPECT_FALSE(Exists(m_installFolder + name)) << name;
  }
}

// A file of the build that cannot be written after the downloads and some
// of its files were moved in: the installation takes back every file it
// made and puts back the one that stood there before, and the rest of the
// run's downloads go with the run's folder, so nothing is left without an
// entry.
TEST_F(SetupDownloads, AWriteThatFailsMidwayTakesBackWhatTheInstallationMade) {
  ASSERT_TRUE(CreateDirectoryW(m_installFolder.c_str(), nullptr));
  ASSERT_TRUE(WriteTextFile(m_installFolder + L"install.ini", "an earlier installation's"));
  const std::wstring blocked = m_installFolder + L"uninstall.exe";
  ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), nullptr));
  gui_test::Prompts().messageAnswers = {IDRETRY, IDIGNORE};
  EXPECT_EQ(Download(), kExitInstallFailed);
  EXPECT_EQ(m_finishTitle, L"QOR Test has not been installed.");
  ASSERT_FALSE(gui_test::Prompts().messages.empty());
  EXPECT_EQ(gui_test::Prompts().messages.back(),
            u"Could not write " + std::u16string(blocked.begin(), blocked.end()) +
                u". Setup cannot continue and will exit.");
  EXPECT_TRUE(ManagerLog().empty());
  for (const wchar_t* name : {L"maps.cab", L"maps.ini", L"resumed.cab", L"resumed.ini", L"notes.cab", L"notes.ini",
                              L"QORTest.cab"})
    EXPECT_FALSE(Exists(m_installFolder + name)) << name;
  // The earlier installation's file that this run had replaced is back.
  EXPECT_EQ(ReadBytes(m_installFolder + L"install.ini"), "an earlier installation's");
  RemoveDirectoryW(blocked.c_str());
}

// Windows' next start played in a Wine prefix of the test's own
// (setup_gui_restart_test): wineboot -r makes every operation the prefix
// lists for it, which tests sharing a prefix must not see.
class SetupRestart : public SetupInstall {
 protected:
  void SetUp() override {
    wchar_t prefix[MAX_PATH + 1] = {};
    wchar_t own[MAX_PATH + 1] = {};
    m_ownPrefix = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH + 1) > 0 &&
                  GetEnvironmentVariableW(L"QOR_RESTART_PREFIX", own, MAX_PATH + 1) > 0 &&
                  std::wstring(prefix) == own;
    if (!m_ownPrefix) GTEST_SKIP() << "needs the Wine prefix of its own that setup_gui_restart_test gives it";
    SetupInstall::SetUp();
  }
  void TearDown() override {
    if (m_ownPrefix) SetupInstall::TearDown();
  }

  bool m_ownPrefix = false;
};

// Uninstalled, installed again before the restart, restarted: the
// uninstaller that the uninstallation left to be deleted then, and the
// files beside it, are still there, and the entry's uninstaller removes
// them; what another program left for the restart is made all the same.
TEST_F(SetupRestart, AReinstallationBeforeTheRestartKeepsItsUninstaller) {
  ASSERT_EQ(Install(L"wizard", L"", {}), kExitDone);
  const std::wstring command = ReadValue(HKEY_LOCAL_MACHINE, kEntry, L"UninstallString");
  std::wstring text;
  ASSERT_EQ(RunUninstaller(command, IDYES, text), 0u);
  ASSERT_EQ(m_pending.Added().size(), 2u);
  const std::wstring other = m_folder.Path() + L"\\other.tmp";
  const std::wstring from = m_folder.Path() + L"\\from.txt";
  const std::wstring to = m_folder.Path() + L"\\to.txt";
  ASSERT_TRUE(WriteTextFile(other, "another program's") && WriteTextFile(from, "another program's"));
  ASSERT_TRUE(MoveFileExW(other.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT));

  ASSERT_EQ(Install(L"wizard", L"", {}), kExitDone);
  EXPECT_EQ(m_finishTitle, L"QOR Test has been installed successfully.");
  EXPECT_TRUE(gui_test::Prompts().messages.empty());
  EXPECT_EQ(m_pending.Added(), std::vector<std::wstring>{other});
  ASSERT_EQ(PlayRestart(), 0u);
  const std::vector<std::wstring> installed = {L"uninstall.exe", L"QORTest.cab", L"install.ini"};
  for (const std::wstring& name : installed) EXPECT_TRUE(Exists(m_installFolder + name)) << name.c_str();
  EXPECT_FALSE(Exists(other));
  EXPECT_FALSE(Exists(from));
  EXPECT_TRUE(Exists(to));

  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kEntry, L"UninstallString"), command);
  ASSERT_EQ(RunUninstaller(command, IDYES, text), 0u);
  EXPECT_FALSE(Exists(m_installFolder + L"QORTest.cab"));
  EXPECT_FALSE(Exists(m_installFolder + L"install.ini"));
  // The uninstaller and its folder go at the next start.
  ASSERT_EQ(PlayRestart(), 0u);
  EXPECT_FALSE(Exists(m_installFolder));
}

}  // namespace
