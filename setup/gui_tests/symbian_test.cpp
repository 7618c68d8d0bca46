// The Symbian pages against the stand-in library's simulated phones, found
// as the setup finds the real one (the prefix's HKLM key): one phone, several,
// progress and completion, the progress page refusing to be left while it
// works, cancel during the installation (also while the phone holds it), a
// progress callback the library refuses, a package name that is no plain
// file name, a failed and an empty installation, phones unplugged and
// plugged in between the pages, no selection, no phone, a count beyond the
// bound and a failed read that filled records, and the order of the
// library's calls.

#include <gtest/gtest.h>
#include <windows.h>
// Needs the types of windows.h above it.
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/connapi/connapi_values.h"
#include "platform/wizard/property_sheet.h"
#include "resources/setup/resource.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/gui_tests/sim_phones.h"
#include "setup/gui_tests/wizard_steps.h"
#include "setup/setup_state.h"
#include "setup/win32/device_queries.h"
#include "setup/win32/run_folder.h"
#include "setup/win32/startup.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using setup_test::CSimPhones;
using Lines = CSimPhones::Lines;
using Step = std::function<bool()>;

bool NoScreen(int32_t&, int32_t&, const std::function<bool()>&) {
  return false;
}
HRESULT NoPlatform(std::u16string& platform) {
  platform.clear();
  return E_FAIL;
}
const SDeviceQueries kNoDevice = {NoScreen, NoPlatform};

HWND CurrentPage(HWND sheet) {
  return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

int CurrentPageId(HWND sheet) {
  const LRESULT index = SendMessageW(sheet, PSM_HWNDTOINDEX, WPARAM(CurrentPage(sheet)), 0);
  return int(SendMessageW(sheet, PSM_INDEXTOID, WPARAM(index), 0));
}

HWND PageControl(HWND sheet, int id) {
  return GetDlgItem(CurrentPage(sheet), id);
}

bool IsButtonEnabled(HWND sheet, int id) {
  return IsWindowEnabled(GetDlgItem(sheet, id)) != FALSE;
}

void Press(HWND sheet, int button) {
  PostMessageW(sheet, PSM_PRESSBUTTON, WPARAM(button), 0);
}

std::vector<std::wstring> ListTexts(HWND list) {
  std::vector<std::wstring> texts;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring text(size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    texts.push_back(text);
  }
  return texts;
}

// Whether text fits control's one line in its font.
bool FitsLine(HWND control, const std::wstring& text) {
  RECT client{};
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, client.right, 0};
  DrawTextW(dc, text.c_str(), int(text.size()), &needed, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return needed.right <= client.right;
}

int BarPosition(HWND sheet) {
  return int(SendMessageW(PageControl(sheet, IDC_PROGRESS_FILE_BAR), PBM_GETPOS, 0, 0));
}

// The run of one wizard: the steps are given the sheet once it shows; the
// first moves to the installing page, as Next on the page before it does.
struct SWizardRun {
  HWND sheet = nullptr;
  int exitCode = -1;
  bool sheetClosed = false;

  void Run(const wchar_t* profile, std::vector<Step> steps) {
    gui_test::InstallPromptHooks();
    gui_test::Prompts().Reset();
    SetDeviceQueries(&kNoDevice);
    steps.insert(steps.begin(), [this] {
      sheet = setup_test::FindThreadSheet();
      if (!sheet) return false;
      PostMessageW(sheet, PSM_SETCURSELID, 0, IDD_INSTALLING);
      return true;
    });
    gui_test::RunScript(std::move(steps));
    exitCode = RunSetupWithProfile(profile);
    sheetClosed = gui_test::ScriptDone();
    gui_test::StopScript();
    SetDeviceQueries(nullptr);
  }
  static int RunSetupWithProfile(const wchar_t* profile) {
    return setup_test::RunSetupWithProfile(profile, L"-language=en");
  }

  Step WaitForPage(int id) {
    return [this, id] { return CurrentPageId(sheet) == id; };
  }
  // Waits until the installation has ended (Next is enabled on 133).
  Step WaitForInstallEnd() {
    return [this] {
      return CurrentPageId(sheet) == IDD_SYMBIAN_PROGRESS && IsButtonEnabled(sheet, wizard::kSheetNextButton);
    };
  }
  // Runs profile through the installation and the finish page: the
  // progress text once the installation has ended (atEnd runs then too), and
  // the finish page's title.
  void RunToFinish(const wchar_t* profile, std::wstring& text, std::wstring& finishTitle,
                   const std::function<void()>& atEnd = nullptr) {
    Run(profile, {WaitForInstallEnd(), Do([&] {
                    text = gui_test::WindowText(PageControl(sheet, IDC_PROGRESS_FILE_TEXT));
                    if (atEnd) atEnd();
                  }),
                  PressButton(PSBTN_NEXT), WaitForPage(IDD_FINISH),
                  Do([&] { finishTitle = gui_test::WindowText(PageControl(sheet, IDC_FINISH_TITLE)); }),
                  PressButton(PSBTN_FINISH)});
  }
  Step Do(std::function<void()> action) {
    return [action] {
      action();
      return true;
    };
  }
  Step PressButton(int button) {
    return Do([this, button] { Press(sheet, button); });
  }
};

// Every test drops its script at the end, so no step outlives the test.
class SetupSymbian : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_phones.Loaded()) << "the stand-in is not found through HKLM"; }
  void TearDown() override { gui_test::StopScript(); }

  // Installs the Symbian build of profile onto one phone, through every page
  // with Next, and checks that the run ends in "not everything installed";
  // gives the finish page's title.
  std::wstring InstallOnOnePhone(const wchar_t* profile);

  CSimPhones m_phones;
};

const gui_test::SPrompts& Prompts() {
  return gui_test::Prompts();
}

// The calls that finish every run: the records released and the device
// manager closed before the library shuts down.
const Lines kShutDown = {"CONAFreeDeviceStructure", "CONACloseDM", "DMAPI_Terminate"};

Lines Tail(const Lines& lines, size_t count) {
  return Lines(lines.end() - std::min(count, lines.size()), lines.end());
}

std::wstring SetupSymbian::InstallOnOnePhone(const wchar_t* profile) {
  m_phones.Script({"phone S1 name=E61 type=0x02000020"});
  gui_test::InstallPromptHooks();
  gui_test::Prompts().Reset();
  setup_test::InstallStubs();
  // Were a download started, it would be told as one that cannot start.
  setup_test::DownloadStub().noWorker = true;
  SetDeviceQueries(&kNoDevice);
  std::wstring finishTitle;
  const auto accept = [](HWND, HWND page) { SendDlgItemMessageW(page, IDC_LICENCE_ACCEPT, BM_CLICK, 0, 0); };
  const auto finish = [&finishTitle](HWND sheet, HWND page) {
    finishTitle = gui_test::WindowText(GetDlgItem(page, IDC_FINISH_TITLE));
    setup_test::PressSheetButton(sheet, PSBTN_FINISH);
  };
  gui_test::RunScript({setup_test::NextFrom(IDD_WELCOME), setup_test::OnPage(IDD_LICENCE, accept),
                       setup_test::NextFrom(IDD_LICENCE), setup_test::NextFrom(IDD_COMPONENTS),
                       setup_test::NextFrom(IDD_SYMBIAN_PROGRESS), setup_test::OnPage(IDD_FINISH, finish)});
  EXPECT_EQ(setup_test::RunSetupWithProfile(profile, L"-language=en"), kExitInstallFailed);
  EXPECT_TRUE(gui_test::ScriptDone());
  gui_test::StopScript();
  SetDeviceQueries(nullptr);
  setup_test::RemoveStubs();
  return finishTitle;
}

TEST_F(SetupSymbian, OnePhoneSkipsTheListAndInstallsWithProgressUntilTheFinishPage) {
  m_phones.Script({"phone S1 name=\"Ann's E61\" model=E61 type=0x02000020", "install S1 steps=4"});
  SWizardRun run;
  std::wstring text, finishTitle;
  int position = -1, listed = -1;
  run.RunToFinish(L"symbian", text, finishTitle, [&] {
    position = BarPosition(run.sheet);
    const LRESULT index = SendMessageW(run.sheet, PSM_IDTOINDEX, 0, IDD_SYMBIAN_DEVICES);
    HWND devices = reinterpret_cast<HWND>(SendMessageW(run.sheet, PSM_INDEXTOHWND, index, 0));
    listed = int(SendDlgItemMessageW(devices, IDC_SYMBIAN_DEVICE_LIST, LB_GETCOUNT, 0, 0));
  });
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_TRUE(run.sheetClosed);
  EXPECT_EQ(listed, 0);
  EXPECT_EQ(text, L"Installing QORBackup.sis...");
  EXPECT_EQ(position, 100);
  EXPECT_EQ(finishTitle, L"QOR Backup has been installed successfully.");
  EXPECT_TRUE(Prompts().messages.empty());
  const Lines installed = m_phones.Run("installed S1");
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_EQ(installed[0].substr(0, 24), "\"QORBackup.sis\" folder=\"");
  EXPECT_NE(installed[0].find("\\\" kind=1 options=0x50010"), std::string::npos) << installed[0];
  EXPECT_EQ(m_phones.Run("files S1"), Lines{"\"C:\\Data\\Installs\\QORBackup.sis\" size=26"});
  const Lines expected = {"DMAPI_Initialize", "CONAOpenDM",
                          // The devices page counts and reads the phones; with one it passes on.
                          "CONAGetDeviceCount", "CONAGetDeviceCount", "CONAGetDevices",
                          // The progress page reads them again and checks the platform.
                          "CONAGetDeviceCount", "CONAFreeDeviceStructure", "CONAGetDeviceCount",
                          "CONAGetDevices", "CONAGetDeviceInfo", "CONAFreeDeviceInfoStructure",
                          // The installation thread.
                          "FSAPI_Initialize", "CONAOpenFS", "CONARegisterFSNotifyCallback",
                          "CONAInstallApplication", "CONARegisterFSNotifyCallback", "CONACloseFS",
                          "FSAPI_Terminate", "CONAFreeDeviceStructure", "CONACloseDM", "DMAPI_Terminate"};
  EXPECT_EQ(m_phones.Run("calls"), expected);
  const Lines log = m_phones.Run("log");
  EXPECT_NE(log[14].find("reports=5 -> 0x0"), std::string::npos) << log[14];
  EXPECT_EQ(m_phones.Run("live"), Lines{"records=0 infos=0 dm=0 fs=0"});
}

TEST_F(SetupSymbian, SeveralPhonesAreListedAndTheChosenCompatibleOneGetsThePackage) {
  m_phones.Script({"phone S1 name=E61 type=0x02000020", "phone S2 name=N70 type=0x02000010",
                   "phone S3 name=Communicator type=0x02000100"});
  SWizardRun run;
  std::vector<std::wstring> names;
  int selected = -2;
  bool focused = false, back = false;
  std::u16string refused;
  HWND list = nullptr;
  run.Run(L"symbian", {run.WaitForPage(IDD_SYMBIAN_DEVICES),
                       [&] { return IsButtonEnabled(run.sheet, wizard::kSheetNextButton); }, run.Do([&] {
                         list = PageControl(run.sheet, IDC_SYMBIAN_DEVICE_LIST);
                         names = ListTexts(list);
                         selected = int(SendMessageW(list, LB_GETCURSEL, 0, 0));
                         focused = gui_test::FocusWhenActive(run.sheet) == list;
                         back = IsButtonEnabled(run.sheet, wizard::kSheetBackButton);
                         // The N70 is a Series 60 2nd edition phone, which the build does
                         // not take: told, and the list again.
                         SendMessageW(list, LB_SETCURSEL, 1, 0);
                       }),
                       run.PressButton(PSBTN_NEXT), [&] { return Prompts().messages.size() == 1; },
                       run.WaitForPage(IDD_SYMBIAN_DEVICES), run.Do([&] {
                         refused = Prompts().messages[0];
                         SendMessageW(PageControl(run.sheet, IDC_SYMBIAN_DEVICE_LIST), LB_SETCURSEL, 2, 0);
                       }),
                       run.PressButton(PSBTN_NEXT), run.WaitForInstallEnd(), run.PressButton(PSBTN_NEXT),
                       run.WaitForPage(IDD_FINISH), run.PressButton(PSBTN_FINISH)});
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_TRUE(run.sheetClosed);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"E61", L"N70", L"Communicator"}));
  EXPECT_EQ(selected, 0);
  EXPECT_TRUE(focused);
  EXPECT_TRUE(back);
  EXPECT_EQ(refused, u"This application is not compatible with the target Symbian device.");
  ASSERT_EQ(Prompts().messageOwners.size(), 1u);
  EXPECT_EQ(Prompts().messageOwners[0], run.sheet);
  EXPECT_EQ(Prompts().messageCaptions[0], u"QOR Backup");
  EXPECT_EQ(Prompts().messageTypes[0], UINT(MB_ICONERROR));
  EXPECT_TRUE(m_phones.Run("installed S1").empty());
  EXPECT_TRUE(m_phones.Run("installed S2").empty());
  EXPECT_EQ(m_phones.Run("installed S3").size(), 1u);
  EXPECT_EQ(Tail(m_phones.Run("calls"), 3), kShutDown);
}

TEST_F(SetupSymbian, APhoneReplugBetweenThePagesLeavesTheChosenPhoneTheTarget) {
  const std::vector<std::string> phones = {"phone S1 name=E61 type=0x02000020",
                                           "phone S2 name=E62 type=0x02000020",
                                           "phone S3 name=E63 type=0x02000020"};
  m_phones.Script(phones);
  SWizardRun run;
  run.Run(L"symbian", {run.WaitForPage(IDD_SYMBIAN_DEVICES), run.Do([&] {
                         SendMessageW(PageControl(run.sheet, IDC_SYMBIAN_DEVICE_LIST), LB_SETCURSEL, 1, 0);
                         // S1 comes back last: E62 is now the first phone, and
                         // the second position holds E63.
                         m_phones.Run("disconnect S1");
                         m_phones.Run("connect S1");
                       }),
                       run.PressButton(PSBTN_NEXT), run.WaitForInstallEnd(),
                       run.Do([&] { setup_test::CancelSheet(run.sheet); })});
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_TRUE(run.sheetClosed);
  EXPECT_EQ(m_phones.Run("installed S2").size(), 1u);
  EXPECT_TRUE(m_phones.Run("installed S3").empty());
  EXPECT_TRUE(m_phones.Run("installed S1").empty());
  EXPECT_TRUE(Prompts().messages.empty());

  // The chosen phone unplugged while the list shows: told, and the list of
  // those left.
  m_phones.Run("reset");
  m_phones.Script(phones);
  std::vector<std::wstring> after;
  run.Run(L"symbian", {run.WaitForPage(IDD_SYMBIAN_DEVICES), run.Do([&] {
                         SendMessageW(PageControl(run.sheet, IDC_SYMBIAN_DEVICE_LIST), LB_SETCURSEL, 2, 0);
                         m_phones.Run("disconnect S3");
                       }),
                       run.PressButton(PSBTN_NEXT), [&] { return Prompts().messages.size() == 1; },
                       run.WaitForPage(IDD_SYMBIAN_DEVICES), run.Do([&] {
                         after = ListTexts(PageControl(run.sheet, IDC_SYMBIAN_DEVICE_LIST));
                         setup_test::CancelSheet(run.sheet);
                       })});
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_TRUE(run.sheetClosed);
  ASSERT_EQ(Prompts().messages.size(), 1u);
  EXPECT_EQ(Prompts().messages[0], u"The selected Symbian device is no longer connected.");
  EXPECT_EQ(after, (std::vector<std::wstring>{L"E61", L"E62"}));
  for (const char* phone : {"installed S1", "installed S2", "installed S3"})
    EXPECT_TRUE(m_phones.Run(phone).empty());
  EXPECT_EQ(Tail(m_phones.Run("calls"), 3), kShutDown);
}

TEST_F(SetupSymbian, WithoutASelectionNextStaysOnTheList) {
  m_phones.Script({"phone S1 name=E61 type=0x02000020", "phone S2 name=E62 type=0x02000020"});
  SWizardRun run;
  int page = 0;
  run.Run(L"symbian", {run.WaitForPage(IDD_SYMBIAN_DEVICES), run.Do([&] {
                         SendMessageW(PageControl(run.sheet, IDC_SYMBIAN_DEVICE_LIST), LB_SETCURSEL,
                                      WPARAM(-1), 0);
                         SendMessageW(run.sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
                         gui_test::DrainMessages();
                         page = CurrentPageId(run.sheet);
                         setup_test::CancelSheet(run.sheet);
                       })});
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_EQ(page, IDD_SYMBIAN_DEVICES);
  EXPECT_TRUE(Prompts().messages.empty());
  const Lines calls = m_phones.Run("calls");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "CONAGetDeviceInfo"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "FSAPI_Initialize"), 0);
}

TEST_F(SetupSymbian, CancelDuringTheInstallationStopsItAndWaitsForTheWorker) {
  m_phones.Script({"phone S1 name=E61 type=0x02000020", "install S1 steps=200 delay=10"});
  SWizardRun run;
  run.Run(L"symbian", {run.WaitForPage(IDD_SYMBIAN_PROGRESS), [&] { return BarPosition(run.sheet) > 0; },
                       run.Do([&] { setup_test::CancelSheet(run.sheet); })});
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_TRUE(run.sheetClosed);
  EXPECT_TRUE(m_phones.Run("installed S1").empty());
  const Lines calls = m_phones.Run("calls");
  const Lines expected = {"CONAInstallApplication", "CONARegisterFSNotifyCallback", "CONACloseFS",
                          "FSAPI_Terminate",        "CONAFreeDeviceStructure",      "CONACloseDM",
                          "DMAPI_Terminate"};
  EXPECT_EQ(Tail(calls, expected.size()), expected);
  const Lines log = m_phones.Run("log");
  const std::string& install = log[log.size() - expected.size()];
  EXPECT_NE(install.find("-> 0x80100020"), std::string::npos) << install;
  EXPECT_EQ(m_phones.Run("live"), Lines{"records=0 infos=0 dm=0 fs=0"});
}

// Cancel while the phone holds the installation (waiting for its user on
// its own screen, or a stalled link) until its next progress report: the
// sheet is not waited in, so its thread goes on (the steps below run on
// it); it takes no input, says on one line that it is cancelling, and
// closes once the phone has stopped. (A guard releases the phone should
// the sheet's thread be held, so that a fault fails the test instead of
// hanging it; it waits far longer than the steps take on a loaded machine.)
TEST_F(SetupSymbian, CancelWhileThePhoneWaitsKeepsTheSheetGoingUntilTheInstallationStops) {
  m_phones.Script({"phone S1 name=E61 type=0x02000020", "install S1 steps=1 gate=g"});
  SWizardRun run;
  HANDLE answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool guardReleased = false;
  std::thread guard([&] {
    if (WaitForSingleObject(answered, 60000) != WAIT_TIMEOUT) return;
    guardReleased = true;
    m_phones.Run("release g");
  });
  std::wstring text;
  bool enabled = true, fits = false;
  int page = 0;
  const std::wstring cancelling =
      L"Cancelling the installation. Setup closes as soon as the device has stopped.";
  run.Run(L"symbian",
          {run.WaitForPage(IDD_SYMBIAN_PROGRESS), run.Do([&] {
             m_phones.Run("wait-gate g");
             setup_test::CancelSheet(run.sheet);
           }),
           [&] { return gui_test::WindowText(PageControl(run.sheet, IDC_PROGRESS_FILE_TEXT)) == cancelling; },
           run.Do([&] {
             SetEvent(answered);
             HWND line = PageControl(run.sheet, IDC_PROGRESS_FILE_TEXT);
             text = gui_test::WindowText(line);
             fits = FitsLine(line, text);
             enabled = IsWindowEnabled(run.sheet) != FALSE;
             page = CurrentPageId(run.sheet);
             m_phones.Run("release g");
           })});
  SetEvent(answered);
  guard.join();
  CloseHandle(answered);
  EXPECT_FALSE(guardReleased);
  EXPECT_EQ(text, cancelling);
  EXPECT_TRUE(fits);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(page, IDD_SYMBIAN_PROGRESS);
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_TRUE(run.sheetClosed);
  EXPECT_TRUE(Prompts().messages.empty());
  EXPECT_TRUE(m_phones.Run("installed S1").empty());
  const Lines log = m_phones.Run("log");
  const auto install = std::find_if(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("CONAInstallApplication", 0) == 0;
  });
  ASSERT_NE(install, log.end());
  EXPECT_NE(install->find("-> 0x80100020"), std::string::npos) << *install;
  EXPECT_EQ(Tail(m_phones.Run("calls"), 3), kShutDown);
  EXPECT_EQ(m_phones.Run("live"), Lines{"records=0 infos=0 dm=0 fs=0"});
}

// A library that does not take the progress callback could neither show
// the installation's progress nor stop it: nothing is installed, and that
// is reported as a failed installation with the library's result.
TEST_F(SetupSymbian, AProgressCallbackTheLibraryRefusesInstallsNothingAndIsReported) {
  m_phones.Script(
      {"phone S1 name=E61 type=0x02000020", "fault CONARegisterFSNotifyCallback result=0x80100011 count=1"});
  SWizardRun run;
  std::wstring text, finishTitle;
  run.RunToFinish(L"symbian", text, finishTitle);
  EXPECT_EQ(run.exitCode, kExitInstallFailed);
  EXPECT_EQ(text, L"The installation onto the Symbian device failed (error 0x80100011).");
  EXPECT_EQ(Prompts().messages.size(), 1u);
  EXPECT_EQ(finishTitle, L"QOR Backup has not been installed.");
  EXPECT_TRUE(m_phones.Run("installed S1").empty());
  const Lines expected = {"FSAPI_Initialize", "CONAOpenFS",      "CONARegisterFSNotifyCallback",
                          "CONACloseFS",      "FSAPI_Terminate", "CONAFreeDeviceStructure",
                          "CONACloseDM",      "DMAPI_Terminate"};
  EXPECT_EQ(Tail(m_phones.Run("calls"), expected.size()), expected);
  EXPECT_EQ(m_phones.Run("live"), Lines{"records=0 infos=0 dm=0 fs=0"});
}

// A package name that is not a plain file name is refused, as the other
// names the setup writes are, rather than cut to its last part: told, the
// wizard closes, nothing reaches the phone.
TEST_F(SetupSymbian, APackageNameThatIsNotAPlainFileNameIsRefused) {
  m_phones.Script({"phone S1 name=E61 type=0x02000020"});
  SWizardRun run;
  // Should the page install after all, the wizard is cancelled at its end.
  run.Run(L"symbian_path_package",
          {run.WaitForInstallEnd(), run.Do([&] { setup_test::CancelSheet(run.sheet); })});
  EXPECT_EQ(run.exitCode, kExitInstallFailed);
  EXPECT_EQ(Prompts().messages,
            std::vector<std::u16string>{u"The package name ..\\QORBackup.sis is not a plain file name. Setup "
                                        u"cannot continue and will exit."});
  const Lines calls = m_phones.Run("calls");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "FSAPI_Initialize"), 0);
  EXPECT_TRUE(m_phones.Run("installed S1").empty());
  EXPECT_EQ(Tail(calls, 3), kShutDown);
}

// A package that cannot be written into the run's folder is told with its
// path and the system's reason, the wizard closes as failed, and nothing
// reaches the phone.
TEST_F(SetupSymbian, APackageThatCannotBeWrittenIsToldWithItsPathAndReason) {
  m_phones.Script({"phone S1 name=E61 type=0x02000020"});
  // The run's folder is made before the run, with a folder where the
  // package would be written.
  std::wstring run;
  ASSERT_TRUE(GetSetupRunFolder(run));
  const std::wstring package = run + L"QORBackup.sis";
  ASSERT_TRUE(CreateDirectoryW(package.c_str(), nullptr));
  SWizardRun wizard;
  wizard.Run(L"symbian",
             {wizard.WaitForInstallEnd(), wizard.Do([&] { setup_test::CancelSheet(wizard.sheet); })});
  EXPECT_EQ(wizard.exitCode, kExitInstallFailed);
  EXPECT_EQ(Prompts().messages,
            std::vector<std::u16string>{u"The package " + std::u16string(package.begin(), package.end()) +
                                        u" could not be written to the setup's temporary folder (error "
                                        u"0x00000005). Setup cannot continue and will exit."});
  const Lines calls = m_phones.Run("calls");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "FSAPI_Initialize"), 0);
  EXPECT_TRUE(m_phones.Run("installed S1").empty());
  EXPECT_EQ(Tail(calls, 3), kShutDown);
  // The run's folder went at the run's end, with what stood in it.
  EXPECT_EQ(GetFileAttributesW(run.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Next and Back reach the disabled buttons too (PSM_PRESSBUTTON): neither
// may leave the page while the phone installs.
TEST_F(SetupSymbian, TheProgressPageCannotBeLeftWhileItWorks) {
  m_phones.Script({"phone S1 name=E61 type=0x02000020", "install S1 steps=1 gate=g"});
  SWizardRun run;
  std::vector<int> pages;
  std::wstring finishTitle;
  run.Run(L"symbian",
          {run.WaitForPage(IDD_SYMBIAN_PROGRESS), run.Do([&] {
             m_phones.Run("wait-gate g");
             // Once the page was left, the rest of the run cannot come.
             for (int button : {PSBTN_NEXT, PSBTN_BACK}) {
               if (!pages.empty() && pages.back() != IDD_SYMBIAN_PROGRESS) break;
               SendMessageW(run.sheet, PSM_PRESSBUTTON, WPARAM(button), 0);
               gui_test::DrainMessages();
               pages.push_back(CurrentPageId(run.sheet));
             }
             m_phones.Run("release g");
             if (pages.back() != IDD_SYMBIAN_PROGRESS) setup_test::CancelSheet(run.sheet);
           }),
           run.WaitForInstallEnd(), run.PressButton(PSBTN_NEXT), run.WaitForPage(IDD_FINISH),
           run.Do([&] { finishTitle = gui_test::WindowText(PageControl(run.sheet, IDC_FINISH_TITLE)); }),
           run.PressButton(PSBTN_FINISH)});
  EXPECT_EQ(pages, (std::vector<int>{IDD_SYMBIAN_PROGRESS, IDD_SYMBIAN_PROGRESS}));
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_EQ(finishTitle, L"QOR Backup has been installed successfully.");
  EXPECT_EQ(m_phones.Run("installed S1").size(), 1u);
}

// The library's count sizes the records' room only up to a bound; a count
// of 2^32-1 leaves the one phone read and installed onto.
TEST_F(SetupSymbian, ACountBeyondTheBoundIsNotTrustedForTheRoom) {
  m_phones.Script(
      {"phone S1 name=E61 type=0x02000020", "fault CONAGetDeviceCount result=0 value=0xFFFFFFFF"});
  SWizardRun run;
  std::wstring text, finishTitle;
  run.RunToFinish(L"symbian", text, finishTitle);
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_EQ(finishTitle, L"QOR Backup has been installed successfully.");
  EXPECT_EQ(m_phones.Run("installed S1").size(), 1u);
  const Lines log = m_phones.Run("log");
  const auto read = std::find_if(
      log.begin(), log.end(), [](const std::string& line) { return line.rfind("CONAGetDevices", 0) == 0; });
  ASSERT_NE(read, log.end());
  EXPECT_NE(read->find(" room=64 "), std::string::npos) << *read;
  EXPECT_EQ(m_phones.Run("live"), Lines{"records=0 infos=0 dm=0 fs=0"});
}

TEST_F(SetupSymbian, AFailedInstallationIsReportedAndTheFinishPageSaysSo) {
  m_phones.Script({"phone S1 name=E61 type=0x02000020", "install S1 steps=2 result=0x80100070"});
  SWizardRun run;
  std::wstring text, finishTitle;
  run.RunToFinish(L"symbian", text, finishTitle);
  EXPECT_EQ(run.exitCode, kExitInstallFailed);
  const std::wstring message = L"The installation onto the Symbian device failed (error 0x80100070).";
  EXPECT_EQ(text, message);
  ASSERT_EQ(Prompts().messages.size(), 1u);
  EXPECT_EQ(Prompts().messages[0], std::u16string(message.begin(), message.end()));
  EXPECT_EQ(Prompts().messageOwners[0], run.sheet);
  EXPECT_EQ(Prompts().messageTypes[0], UINT(MB_ICONERROR));
  EXPECT_EQ(finishTitle, L"QOR Backup has not been installed.");
  EXPECT_EQ(GetSetupState().InstallOutcome, EInstallOutcome::kFailed);
  EXPECT_TRUE(m_phones.Run("installed S1").empty());

  // Left by Cancel in place of the finish page, it is still a failure.
  m_phones.Run("reset");
  m_phones.Script({"phone S1 name=E61 type=0x02000020", "install S1 steps=2 result=0x80100070"});
  run.Run(L"symbian", {run.WaitForInstallEnd(), run.Do([&] { setup_test::CancelSheet(run.sheet); })});
  EXPECT_TRUE(run.sheetClosed);
  EXPECT_EQ(run.exitCode, kExitInstallFailed);
  EXPECT_EQ(Prompts().messages.size(), 1u);
}

TEST_F(SetupSymbian, ABuildThatInstallsNothingSaysSo) {
  m_phones.Script({"phone S1 name=E61 type=0x02000020"});
  SWizardRun run;
  std::wstring text, finishTitle;
  run.RunToFinish(L"symbian_nothing", text, finishTitle);
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_EQ(text, L"Nothing has been installed onto the Symbian device.");
  EXPECT_EQ(finishTitle, L"Nothing has been installed.");
  EXPECT_TRUE(Prompts().messages.empty());
  const Lines calls = m_phones.Run("calls");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "CONAOpenFS"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "CONAInstallApplication"), 0);
  EXPECT_EQ(Tail(calls, 3), kShutDown);
}

TEST_F(SetupSymbian, ALongPackageNameIsShownWhole) {
  m_phones.Script({"phone S1 name=E61 type=0x02000020", "install S1 steps=1 gate=g"});
  SWizardRun run;
  std::wstring text;
  run.Run(L"symbian_long", {run.WaitForPage(IDD_SYMBIAN_PROGRESS), run.Do([&] {
                              m_phones.Run("wait-gate g");
                              text = gui_test::WindowText(PageControl(run.sheet, IDC_PROGRESS_FILE_TEXT));
                              m_phones.Run("release g");
                            }),
                            run.WaitForInstallEnd(), run.Do([&] { setup_test::CancelSheet(run.sheet); })});
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_EQ(text, L"Installing " + std::wstring(116, L'Q') + L".sis...");
  EXPECT_EQ(m_phones.Run("installed S1").size(), 1u);
}

TEST_F(SetupSymbian, NoPhoneOrNoListClosesTheWizardWithAFailingCodeAndNoFurtherCalls) {
  struct SCase {
    std::vector<std::string> script;
    const char16_t* message;
    Lines calls;  // after CONAOpenDM
  };
  // A phone the build does not take: counted and read by both pages, its
  // platform asked once.
  const Lines kRefused = {
      "CONAGetDeviceCount",          "CONAGetDeviceCount",      "CONAGetDevices", "CONAGetDeviceCount",
      "CONAFreeDeviceStructure",     "CONAGetDeviceCount",      "CONAGetDevices", "CONAGetDeviceInfo",
      "CONAFreeDeviceInfoStructure", "CONAFreeDeviceStructure", "CONACloseDM",    "DMAPI_Terminate"};
  const SCase cases[] = {
      {{"phone S1 type=0x02000020 connected=no"},
       u"No Symbian devices are connected.",
       {"CONAGetDeviceCount", "CONACloseDM", "DMAPI_Terminate"}},
      {{"phone S1 type=0x02000020", "fault CONAGetDeviceCount result=0x80100011"},
       u"No Symbian devices are connected.",
       {"CONAGetDeviceCount", "CONACloseDM", "DMAPI_Terminate"}},
      {{"phone S1 type=0x02000020", "fault CONAGetDevices result=0x80100011"},
       u"Unable to get the list of connected Symbian devices.",
       {"CONAGetDeviceCount", "CONAGetDeviceCount", "CONAGetDevices", "CONACloseDM", "DMAPI_Terminate"}},
      // A failing read that filled records: they are freed all the same.
      {{"phone S1 type=0x02000020", "phone S2 type=0x02000020",
        "fault CONAGetDevices result=0x80100011 after=yes"},
       u"Unable to get the list of connected Symbian devices.",
       {"CONAGetDeviceCount", "CONAGetDeviceCount", "CONAGetDevices", "CONAFreeDeviceStructure",
        "CONACloseDM", "DMAPI_Terminate"}},
      {{"phone S1 type=0x02000040"},
       u"This application is not compatible with the target Symbian device.",
       kRefused},
      // A Series 40 phone, which this build (bits 4 and 8) does not take.
      {{"phone S1 type=0x01000001"},
       u"This application is not compatible with the target Symbian device.",
       kRefused},
      {{"phone S1 type=0x02000020", "fault CONAGetDeviceInfo result=0x80100011"},
       u"Unrecognized target Symbian device.",
       {"CONAGetDeviceCount", "CONAGetDeviceCount", "CONAGetDevices", "CONAGetDeviceCount",
        "CONAFreeDeviceStructure", "CONAGetDeviceCount", "CONAGetDevices", "CONAGetDeviceInfo",
        "CONAFreeDeviceStructure", "CONACloseDM", "DMAPI_Terminate"}},
  };
  for (const SCase& c : cases) {
    m_phones.Run("reset");
    m_phones.Script(c.script);
    SWizardRun run;
    run.Run(L"symbian", {});
    EXPECT_EQ(run.exitCode, kExitInstallFailed);
    ASSERT_EQ(Prompts().messages.size(), 1u) << c.script.size();
    EXPECT_EQ(Prompts().messages[0], c.message);
    EXPECT_EQ(Prompts().messageOwners[0], run.sheet);
    Lines calls = m_phones.Run("calls");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(Lines(calls.begin() + 2, calls.end()), c.calls) << std::string(c.message, c.message + 10);
    EXPECT_TRUE(m_phones.Run("installed S1").empty());
    EXPECT_EQ(m_phones.Run("live"), Lines{"records=0 infos=0 dm=0 fs=0"});
  }
}

// Only the package goes to a phone: a checked component fetched from the
// internet is not downloaded (nothing could install it), which is told,
// and the finish page and the exit code say that not everything chosen
// was installed.
TEST_F(SetupSymbian, ChosenDownloadsAreNotFetchedForAPhoneAndCountAsNotInstalled) {
  const std::wstring finishTitle = InstallOnOnePhone(L"symbian_downloads");
  EXPECT_EQ(Prompts().messages,
            std::vector<std::u16string>{u"The items chosen for download cannot be installed "
                                        u"onto a Symbian device and will not be downloaded."});
  EXPECT_EQ(finishTitle, L"QOR Backup has been installed without some of the items you chose.");
  EXPECT_EQ(m_phones.Run("installed S1").size(), 1u);
}

// Only the package goes to a phone: checked components that only a Windows
// Mobile device could take (a carried package, a device switch) are told
// before the installation, and the finish page and the exit code say that
// not everything chosen was installed; an unchecked one is not named.
TEST_F(SetupSymbian, ChosenComponentsForADeviceAreToldAndCountAsNotInstalled) {
  const std::wstring finishTitle = InstallOnOnePhone(L"symbian_components");
  EXPECT_EQ(Prompts().messages, std::vector<std::u16string>{
                                    u"These chosen items cannot be installed onto a Symbian device and will "
                                    u"be left out:\nToday\nSounds"});
  EXPECT_EQ(finishTitle, L"QOR Backup has been installed without some of the items you chose.");
  EXPECT_EQ(m_phones.Run("installed S1").size(), 1u);
}

// Back from the phones page to the components page and a download
// unticked there: the downloading page builds its list again, so the
// download told as not fetched the first time no longer counts, and the
// installation ends as a whole one.
TEST_F(SetupSymbian, ADownloadUntickedAfterBackNoLongerCountsAsNotInstalled) {
  m_phones.Script({"phone S1 name=E61 type=0x02000020", "phone S2 name=E62 type=0x02000020"});
  gui_test::InstallPromptHooks();
  gui_test::Prompts().Reset();
  setup_test::InstallStubs();
  setup_test::DownloadStub().noWorker = true;
  SetDeviceQueries(&kNoDevice);
  std::wstring finishTitle;
  int listed = 0;
  const auto accept = [](HWND, HWND page) { SendDlgItemMessageW(page, IDC_LICENCE_ACCEPT, BM_CLICK, 0, 0); };
  const auto untick = [](HWND, HWND page) {
    HWND tree = GetDlgItem(page, IDC_COMPONENTS_TREE);
    HTREEITEM maps = TreeView_GetChild(tree, TreeView_GetRoot(tree));
    TreeView_SelectItem(tree, maps);
    SendMessageW(tree, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(tree, WM_CHAR, L' ', 0);
  };
  // Back once the list is filled (Next enabled).
  const auto back = [&listed] {
    HWND sheet = setup_test::FindThreadSheet();
    if (!sheet || setup_test::CurrentPageId(sheet) != IDD_SYMBIAN_DEVICES ||
        !setup_test::IsSheetButtonEnabled(sheet, wizard::kSheetNextButton))
      return false;
    HWND list = GetDlgItem(setup_test::CurrentPage(sheet), IDC_SYMBIAN_DEVICE_LIST);
    listed = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    setup_test::PressSheetButton(sheet, PSBTN_BACK);
    return true;
  };
  const auto finish = [&finishTitle](HWND sheet, HWND page) {
    finishTitle = gui_test::WindowText(GetDlgItem(page, IDC_FINISH_TITLE));
    setup_test::PressSheetButton(sheet, PSBTN_FINISH);
  };
  gui_test::RunScript({setup_test::NextFrom(IDD_WELCOME), setup_test::OnPage(IDD_LICENCE, accept),
                       setup_test::NextFrom(IDD_LICENCE), setup_test::NextFrom(IDD_COMPONENTS),
                       back, setup_test::OnPage(IDD_COMPONENTS, untick), setup_test::NextFrom(IDD_COMPONENTS),
                       setup_test::NextFrom(IDD_SYMBIAN_DEVICES), setup_test::NextFrom(IDD_SYMBIAN_PROGRESS),
                       setup_test::OnPage(IDD_FINISH, finish)});
  EXPECT_EQ(setup_test::RunSetupWithProfile(L"symbian_downloads", L"-language=en"), kExitDone);
  EXPECT_TRUE(gui_test::ScriptDone());
  gui_test::StopScript();
  SetDeviceQueries(nullptr);
  setup_test::RemoveStubs();
  EXPECT_EQ(listed, 2);
  EXPECT_EQ(Prompts().messages,
            std::vector<std::u16string>{u"The items chosen for download cannot be installed "
                                        u"onto a Symbian device and will not be downloaded."});
  EXPECT_EQ(finishTitle, L"QOR Backup has been installed successfully.");
  EXPECT_EQ(m_phones.Run("installed S1").size(), 1u);
}

}  // namespace
