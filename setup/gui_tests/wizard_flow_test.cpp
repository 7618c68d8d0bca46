// The wizard from welcome to finish in-process, with stand-ins for the
// installation, the downloads and the device: the page order and the
// buttons of each page, the licence gate, the jump to the installing page,
// the installing page refusing to be left while it works, the
// installation-folder page, and a finish page without web links.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wizard/property_sheet.h"
#include "resources/setup/resource.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/gui_tests/uninstall_util.h"
#include "setup/gui_tests/wizard_steps.h"
#include "setup/setup_state.h"
#include "setup/win32/main_wizard.h"
#include "setup/win32/startup.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using gui_test::RunScript;
using gui_test::WindowText;
using setup_test::CurrentPageId;
using setup_test::IsSheetButtonEnabled;
using setup_test::NextFrom;
using setup_test::OnPage;
using setup_test::PressSheetButton;
using setup_test::RunSetupWithProfile;

constexpr int kBack = wizard::kSheetBackButton;
constexpr int kNext = wizard::kSheetNextButton;
constexpr int kFinish = wizard::kSheetFinishButton;

// The buttons of the sheet as a text: B, N, F for enabled Back, Next and
// Finish, C for Cancel.
std::wstring Buttons(HWND sheet) {
  // The letters come in a fixed order, so a whole state compares as one text: BC means Back and
  // Cancel can be pressed, Next and Finish cannot.
  std::wstring buttons;
  if (IsSheetButtonEnabled(sheet, kBack)) buttons += L'B';
  if (IsSheetButtonEnabled(sheet, kNext)) buttons += L'N';
  if (IsSheetButtonEnabled(sheet, kFinish)) buttons += L'F';
  if (IsSheetButtonEnabled(sheet, IDCANCEL)) buttons += L'C';
  return buttons;
}

bool IsChecked(HWND page, int id) {
  return SendDlgItemMessageW(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Click(HWND page, int id) {
  // Sent, not posted: the page has handled the click when this returns, so a step may read its
  // effect on the next line.
  SendDlgItemMessageW(page, id, BM_CLICK, 0, 0);
}

RECT ChildRect(HWND parent, HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  // The count of 2 maps the rectangle as its two corners, from the screen to parent's client area.
  // Rectangles compare only when they were mapped to the same parent.
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

class SetupWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    setup_test::InstallStubs();
    gui_test::InstallPromptHooks();
    gui_test::Prompts().Reset();
  }
  void TearDown() override {
    gui_test::StopScript();
    setup_test::RemoveStubs();
    // Set by the test that holds the installation back. It is read after RemoveStubs, which
    // therefore must not clear it, or the handle would be lost.
    if (setup_test::InstallStub().release) CloseHandle(setup_test::InstallStub().release);
  }
};

// Goes through the shortest wizard and compares pages, buttons and texts at each stop. The
// installing page has no step here, as it moves on by itself, and so it is missing from the noted
// pages.
TEST_F(SetupWizard, TheHappyPathRunsFromWelcomeToFinish) {
  std::vector<int> pages;
  std::vector<std::wstring> buttons;
  // Notes both at once, so the same index in pages and buttons means the same stop.
  auto note = [&](HWND sheet, HWND) {
    pages.push_back(CurrentPageId(sheet));
    buttons.push_back(Buttons(sheet));
  };
  std::wstring licence;
  std::wstring finishTitle;
  // Starts as false, so a licence step that never runs fails the test.
  bool headerFits = false;
  // The installation is expected to start and the wizard to finish although the downloads have no
  // worker.
  setup_test::DownloadStub().noWorker = true;
  // The steps are taken in order and may name a page twice: the first welcome step looks, the
  // second presses Next.
  RunScript({OnPage(IDD_WELCOME, note), NextFrom(IDD_WELCOME),
             OnPage(IDD_LICENCE,
                    [&](HWND sheet, HWND page) {
                      // Noted before the licence is accepted below, hence BC without N in the
                      // expected buttons.
                      note(sheet, page);
                      licence = WindowText(GetDlgItem(page, IDC_LICENCE_TEXT));
                      // The page ends above the sheet's line, the bitmap at its right edge, the line under the band.
                      const RECT pageRect = ChildRect(sheet, page);
                      // The page and this line are measured in the sheet; the bitmap, the band and
                      // the separator are measured in the page.
                      const RECT line = ChildRect(sheet, GetDlgItem(sheet, wizard::kSheetSeparatorLine));
                      const RECT bitmap = ChildRect(page, GetDlgItem(page, IDC_HEADER_BITMAP));
                      const RECT band = ChildRect(page, GetDlgItem(page, IDC_HEADER_BAND));
                      const RECT separator = ChildRect(page, GetDlgItem(page, IDC_HEADER_LINE));
                      RECT client{};
                      GetClientRect(page, &client);
                      // A rectangle's bottom lies just past its last row, so one row stays free
                      // between page and line: with the line at 312 the page has to end at 311.
                      // The separator keeps 2 pixels from either side, from 2 to 498 in a page 500
                      // wide.
                      headerFits = pageRect.top == 0 && pageRect.bottom == line.top - 1 && bitmap.right == client.right &&
                                   bitmap.top == 0 && separator.top == band.bottom && separator.left == 2 &&
                                   separator.right == client.right - 2;
                      Click(page, IDC_LICENCE_ACCEPT);
                    }),
             NextFrom(IDD_LICENCE),
             OnPage(IDD_FINISH,
                    [&](HWND sheet, HWND page) {
                      note(sheet, page);
                      finishTitle = WindowText(GetDlgItem(page, IDC_FINISH_TITLE));
                      // Closes the wizard, so everything wanted from the page has to be read
                      // before it.
                      PressSheetButton(sheet, PSBTN_FINISH);
                    })});
  // The language is given because the licence and the finish title are compared in English.
  EXPECT_EQ(RunSetupWithProfile(L"multi", L"-language=en"), kExitDone);
  EXPECT_EQ(pages, (std::vector<int>{IDD_WELCOME, IDD_LICENCE, IDD_FINISH}));
  // Welcome has no Back, the licence no Next until it is accepted, and the finish page neither
  // Back nor Cancel.
  EXPECT_EQ(buttons, (std::vector<std::wstring>{L"NC", L"BC", L"F"}));
  EXPECT_TRUE(headerFits);
  // Compared with the source text itself, so a changed licence needs no change here. The
  // environment has to name the source folder.
  EXPECT_EQ(licence, setup_test::ReadSourceText(setup_test::WinePathFromEnvironment(L"QOR_SOURCE_DIR") +
                                                L"\\resources\\setup\\lang\\en\\licence.txt"));
  EXPECT_EQ(finishTitle, L"QOR Backup has been installed successfully.");
  // Downloads and installation were each asked once, the installation with
  // neither components nor products.
  EXPECT_EQ(setup_test::DownloadStub().starts, 1);
  EXPECT_EQ(setup_test::InstallStub().starts, 1);
  EXPECT_TRUE(setup_test::InstallStub().last.components.IsEmpty());
  EXPECT_FALSE(setup_test::InstallStub().last.hasProducts);
  // No device query: this build reads no screen size.
  EXPECT_EQ(setup_test::StubDevice().screenQueries, 0);
}

// Visits the licence page in four steps, because what a press or click does to the sheet is seen
// in the step after it. That the second step still finds the licence page shows that the press on
// Next was refused.
TEST_F(SetupWizard, TheLicenceMustBeAcceptedToGoOn) {
  std::wstring title;
  std::wstring text;
  std::vector<std::wstring> seen;
  bool declined = false;
  std::wstring welcomeTitle;
  LONG titleGap = 0;
  RunScript({OnPage(IDD_WELCOME,
                    [&](HWND, HWND page) {
                      HWND heading = GetDlgItem(page, IDC_WELCOME_TITLE);
                      welcomeTitle = WindowText(heading);
                      // The free space between the heading's bottom and the text's top, both in
                      // the page's coordinates.
                      titleGap = ChildRect(page, GetDlgItem(page, IDC_WELCOME_TEXT)).top - ChildRect(page, heading).bottom;
                    }),
             NextFrom(IDD_WELCOME),
             OnPage(IDD_LICENCE,
                    [&](HWND sheet, HWND page) {
                      title = WindowText(GetDlgItem(page, IDC_HEADER_TITLE));
                      text = WindowText(GetDlgItem(page, IDC_LICENCE_TEXT));
                      declined = IsChecked(page, IDC_LICENCE_DECLINE);
                      seen.push_back(Buttons(sheet));
                      // A press reaches the disabled Next too, and is refused.
                      PressSheetButton(sheet, PSBTN_NEXT);
                    }),
             OnPage(IDD_LICENCE,
                    [&](HWND sheet, HWND page) {
                      Click(page, IDC_LICENCE_ACCEPT);
                      // Still BC right after the click: the sheet's buttons follow only later, and
                      // the next step finds BNC.
                      seen.push_back(Buttons(sheet));
                    }),
             OnPage(IDD_LICENCE,
                    [&](HWND sheet, HWND page) {
                      seen.push_back(Buttons(sheet));
                      // Declining has to take Next away again, which the following step notes as
                      // BC.
                      Click(page, IDC_LICENCE_DECLINE);
                    }),
             OnPage(IDD_LICENCE,
                    [&](HWND sheet, HWND) {
                      seen.push_back(Buttons(sheet));
                      // Back works with the licence declined; the welcome page it leads to is then
                      // cancelled.
                      PressSheetButton(sheet, PSBTN_BACK);
                    }),
             OnPage(IDD_WELCOME, [&](HWND sheet, HWND) { setup_test::CancelSheet(sheet); })});
  // A wizard cancelled before anything was installed also ends with kExitDone.
  EXPECT_EQ(RunSetupWithProfile(L"wizard", L"-language=de"), kExitDone);
  // The build's title breaks its line where it says so.
  EXPECT_EQ(welcomeTitle, L"QOR\r\nTest");
  EXPECT_EQ(titleGap, 20);
  EXPECT_EQ(title, L"Lizenzvereinbarung");
  EXPECT_EQ(text, L"Testlizenz.");
  EXPECT_TRUE(declined);
  // In order: at first, just after accepting, one step later, and after declining.
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"BC", L"BC", L"BNC", L"BC"}));
  EXPECT_EQ(setup_test::InstallStub().starts, 0);
}

// Goes from the licence page straight to the installation, on a device whose screen size is known,
// and checks that the components page it jumps over is not needed for the components' states.
TEST_F(SetupWizard, SkipToInstallGoesStraightOnWithTheComponentsAsLoaded) {
  setup_test::SStubDevice& device = setup_test::StubDevice();
  device.connected = true;
  device.width = 240;
  device.height = 320;
  // Starts as true, the wrong answer, so the test fails if the finish step never runs.
  bool componentsMade = true;
  RunScript({NextFrom(IDD_WELCOME), OnPage(IDD_LICENCE, [](HWND, HWND page) { Click(page, IDC_LICENCE_ACCEPT); }),
             NextFrom(IDD_LICENCE),
             OnPage(IDD_FINISH,
                    [&](HWND sheet, HWND) {
                      const LRESULT index = SendMessageW(sheet, PSM_IDTOINDEX, 0, IDD_COMPONENTS);
                      // A page the sheet has not made yet has no window, so the answer is null.
                      componentsMade = SendMessageW(sheet, PSM_INDEXTOHWND, WPARAM(index), 0) != 0;
                      PressSheetButton(sheet, PSBTN_FINISH);
                    })});
  EXPECT_EQ(RunSetupWithProfile(L"skip", L""), kExitDone);
  // The screen was asked for on leaving the licence page.
  EXPECT_EQ(setup_test::StubDevice().screenQueries, 1);
  EXPECT_EQ(GetSetupState().DeviceScreenWidth, 240);
  EXPECT_EQ(GetSetupState().DeviceScreenHeight, 320);
  // Unlike in the happy path, no download is asked for on this way.
  EXPECT_EQ(setup_test::DownloadStub().starts, 0);
  // An assertion, since last tells nothing without a start.
  ASSERT_EQ(setup_test::InstallStub().starts, 1);
  // The components page was never made (the sheet makes pages when they
  // are shown), yet the installation has every state.
  EXPECT_FALSE(componentsMade);
  const CComponentsModel& components = setup_test::InstallStub().last.components;
  std::vector<int> states;
  // Turned into numbers so that all the states compare as one list, in the model's order.
  for (ECheckState state : components.GetStates()) states.push_back(int(state));
  EXPECT_EQ(states, (std::vector<int>{0, 3, 2, 0, 1, 0, 1, 1, 1}));
}

// Holds the installation back and tries each way off the page in turn: Cancel, the close box, Back
// and Next. The steps are bound to the installing page, so a press that left it would keep the
// later ones from being taken.
TEST_F(SetupWizard, TheInstallingPageCannotBeLeftWhileItWorks) {
  // Manual-reset and not set: the installation waits until a step below sets it. TearDown closes
  // it.
  setup_test::InstallStub().release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::wstring buttons;
  std::wstring text;
  bool stayed = false;
  setup_test::DownloadStub().noWorker = true;
  // Each press is tried on its own; the next step finds the page still there.
  auto press = [](int button) {
    // button is captured by value because the step runs long after press has returned.
    return OnPage(IDD_INSTALLING, [button](HWND sheet, HWND) { PressSheetButton(sheet, button); });
  };
  // Posts the same command as the close box in the title bar, which takes another way than the
  // Cancel button.
  auto closeBox = OnPage(IDD_INSTALLING, [](HWND sheet, HWND) { PostMessageW(sheet, WM_SYSCOMMAND, SC_CLOSE, 0); });
  RunScript({NextFrom(IDD_WELCOME), OnPage(IDD_LICENCE, [](HWND, HWND page) { Click(page, IDC_LICENCE_ACCEPT); }),
             NextFrom(IDD_LICENCE),
             OnPage(IDD_INSTALLING,
                    [&](HWND sheet, HWND page) {
                      buttons = Buttons(sheet);
                      text = WindowText(GetDlgItem(page, IDC_INSTALLING_TEXT));
                    }),
             press(PSBTN_CANCEL), closeBox, press(PSBTN_BACK), press(PSBTN_NEXT),
             OnPage(IDD_INSTALLING,
                    [&](HWND, HWND) {
                      // A single start also shows that no press began the installation again.
                      stayed = setup_test::InstallStub().starts == 1;
                      // Comes last: from here the installation may end and the page move on to the
                      // finish page.
                      SetEvent(setup_test::InstallStub().release);
                    }),
             OnPage(IDD_FINISH, [](HWND sheet, HWND) { PressSheetButton(sheet, PSBTN_FINISH); })});
  EXPECT_EQ(RunSetupWithProfile(L"wizard", L""), kExitDone);
  // Cancel can be pressed here and yet does not close the wizard.
  EXPECT_EQ(buttons, L"C");
  EXPECT_EQ(text, L"QOR Test is now being installed onto your device using Microsoft ActiveSync. If your device is not "
                  L"connected at this time, QOR Test will be installed automatically the next time you connect your "
                  L"device to your PC.");
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(gui_test::ScriptDone());
}

TEST_F(SetupWizard, AnInstallationThatCannotStartIsReportedAndTheWizardMayClose) {
  // Makes the start of the installation fail, and the wizard stays on the installing page. With no
  // work going on, Cancel closes it, unlike in the test above.
  setup_test::InstallStub().noWorker = true;
  setup_test::DownloadStub().noWorker = true;
  RunScript({NextFrom(IDD_WELCOME), OnPage(IDD_LICENCE, [](HWND, HWND page) { Click(page, IDC_LICENCE_ACCEPT); }),
             NextFrom(IDD_LICENCE), OnPage(IDD_INSTALLING, [](HWND sheet, HWND) { setup_test::CancelSheet(sheet); })});
  // Nothing was installed: Cancel does not turn that into success.
  EXPECT_EQ(RunSetupWithProfile(L"wizard", L""), kExitInstallFailed);
  EXPECT_TRUE(gui_test::ScriptDone());
  const gui_test::SPrompts& prompts = gui_test::Prompts();
  // The whole list is compared, so a second message would fail the test as well.
  EXPECT_EQ(prompts.messages, std::vector<std::u16string>{u"Installation internal error."});
  EXPECT_EQ(prompts.messageCaptions, std::vector<std::u16string>{u"QOR Test"});
  EXPECT_EQ(prompts.messageTypes, std::vector<UINT>{MB_ICONERROR});
}

// Changes the choices on the folder page and checks that they reach the setup state, and that the
// finish page of this build shows no web links.
TEST_F(SetupWizard, TheFolderPageKeepsTheDesktopPartsChoices) {
  // The folder the hooked browse dialog answers with; it has to be there before the step clicks
  // Browse.
  gui_test::Prompts().browseAnswers = {u"C:\\Chosen"};
  std::wstring label;
  std::wstring folder;
  bool enabledAtFirst = false;
  bool disabledWhenUnticked = false;
  std::wstring chosen;
  bool finishHidesLinks = false;
  setup_test::DownloadStub().noWorker = true;
  RunScript({NextFrom(IDD_WELCOME), OnPage(IDD_LICENCE, [](HWND, HWND page) { Click(page, IDC_LICENCE_ACCEPT); }),
             NextFrom(IDD_LICENCE),
             OnPage(IDD_FOLDER,
                    [&](HWND, HWND page) {
                      label = WindowText(GetDlgItem(page, IDC_FOLDER_INSTALL));
                      folder = WindowText(GetDlgItem(page, IDC_FOLDER_EDIT));
                      // The desktop part and both of its options start ticked.
                      enabledAtFirst = IsWindowEnabled(GetDlgItem(page, IDC_FOLDER_INSTALL)) &&
                                       IsChecked(page, IDC_FOLDER_INSTALL) && IsChecked(page, IDC_FOLDER_SHORTCUT) &&
                                       IsChecked(page, IDC_FOLDER_START_MENU) &&
                                       IsWindowVisible(GetDlgItem(page, IDC_FOLDER_SHORTCUT));
                      Click(page, IDC_FOLDER_INSTALL);
                      // The click alone changes the state, without Next. The loop then demands
                      // that each control belonging to the part is disabled too.
                      disabledWhenUnticked = GetSetupState().DesktopPartSkipped;
                      for (int id : {IDC_FOLDER_LABEL, IDC_FOLDER_BROWSE, IDC_FOLDER_EDIT, IDC_FOLDER_SHORTCUT,
                                     IDC_FOLDER_START_MENU})
                        disabledWhenUnticked = disabledWhenUnticked && !IsWindowEnabled(GetDlgItem(page, id));
                      // Ticks the part again, so that Browse is enabled for the next click.
                      Click(page, IDC_FOLDER_INSTALL);
                      Click(page, IDC_FOLDER_BROWSE);
                      chosen = WindowText(GetDlgItem(page, IDC_FOLDER_EDIT));
                      // Only the shortcut is unticked, so a mix-up with the start menu folder
                      // would show in the state.
                      Click(page, IDC_FOLDER_SHORTCUT);
                    }),
             NextFrom(IDD_FOLDER),
             OnPage(IDD_FINISH,
                    [&](HWND sheet, HWND page) {
                      // Set to true only here, for the loop to disprove; the false it starts with
                      // stands for a finish page never reached.
                      finishHidesLinks = true;
                      for (int id : {IDC_FINISH_NEWSLETTER, IDC_FINISH_UPDATES, IDC_FINISH_EMAIL_LABEL,
                                     IDC_FINISH_EMAIL, IDC_FINISH_PRODUCTS})
                        finishHidesLinks = finishHidesLinks && !IsWindowVisible(GetDlgItem(page, id));
                      // A click on the hidden box must not keep Finish from ending with kExitDone.
                      Click(page, IDC_FINISH_UPDATES);
                      PressSheetButton(sheet, PSBTN_FINISH);
                    })});
  EXPECT_EQ(RunSetupWithProfile(L"desktop", L""), kExitDone);
  EXPECT_TRUE(gui_test::ScriptDone());
  EXPECT_EQ(label, L"Install QOR Desktop");
  // Only the end of the proposed folder is compared, as its beginning depends on the machine.
  const std::wstring tail = L"\\Velmora\\QOR Test";
  // Guards the subtraction below, which would wrap around for a shorter folder.
  ASSERT_GT(folder.size(), tail.size());
  EXPECT_EQ(folder.substr(folder.size() - tail.size()), tail);
  EXPECT_TRUE(enabledAtFirst);
  EXPECT_TRUE(disabledWhenUnticked);
  // Browsing has to start in the folder the edit field showed.
  EXPECT_EQ(gui_test::Prompts().browseStarts, std::vector<std::u16string>{std::u16string(folder.begin(), folder.end())});
  EXPECT_EQ(chosen, L"C:\\Chosen");
  const SSetupState& state = GetSetupState();
  // Unticked and ticked again, so the part is installed after all.
  EXPECT_FALSE(state.DesktopPartSkipped);
  EXPECT_FALSE(state.DesktopShortcut);
  EXPECT_TRUE(state.StartMenuFolder);
  EXPECT_EQ(state.DesktopInstallFolder, u"C:\\Chosen");
  EXPECT_TRUE(finishHidesLinks);
}

// A folder the desktop part's installer could not make or write is told
// on the folder page, which stays for another choice, rather than by the
// installer once the installation has begun; a folder that can be made
// under one that stands goes on.
TEST_F(SetupWizard, AFolderThatCannotBeMadeIsToldOnTheFolderPage) {
  setup_test::CScopedTempFolder temp;
  // A file standing where a folder is wanted: both its own path and one below it have to be
  // refused.
  const std::wstring file = temp.Path() + L"\\a file";
  ASSERT_TRUE(setup_test::WriteTextFile(file, "not a folder"));
  struct SCase {
    std::wstring folder;
    const char16_t* error;
  };
  // The first code is expected for a text that is no full path or holds a character no folder name
  // may have, the second for a path at or below the file.
  const std::vector<SCase> refused = {
      {L"", u"0x0000007B"},  {L"Velmora\\QOR Test", u"0x0000007B"}, {L"C:\\Velmora\\QOR|Test", u"0x0000007B"},
      {file, u"0x0000010B"}, {file + L"\\QOR Test", u"0x0000010B"},
  };
  // Neither of the last two folders exists yet, only the temporary one above them.
  const std::wstring usable = temp.Path() + L"\\Velmora\\QOR Test";
  std::vector<int> pagesAfter;
  RunScript({NextFrom(IDD_WELCOME),
             OnPage(IDD_LICENCE, [](HWND, HWND page) { Click(page, IDC_LICENCE_ACCEPT); }),
             NextFrom(IDD_LICENCE),
             OnPage(IDD_FOLDER,
                    [&](HWND sheet, HWND page) {
                      for (const SCase& test : refused) {
                        SetDlgItemTextW(page, IDC_FOLDER_EDIT, test.folder.c_str());
                        // Sent, not posted, so the sheet has decided before the next line asks for
                        // its page. One step can thus try every folder, and the hooked prompts
                        // take the messages meanwhile.
                        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
                        pagesAfter.push_back(CurrentPageId(sheet));
                      }
                      SetDlgItemTextW(page, IDC_FOLDER_EDIT, usable.c_str());
                      SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
                      // Read within the same step, while the sheet is already on the installing
                      // page.
                      pagesAfter.push_back(CurrentPageId(sheet));
                    }),
             // The installing page refuses Cancel until its worker has ended,
             // and then goes on to the finish page by itself.
             OnPage(IDD_FINISH, [](HWND sheet, HWND) { PressSheetButton(sheet, PSBTN_FINISH); })});
  setup_test::DownloadStub().noWorker = true;
  RunSetupWithProfile(L"desktop", L"");
  EXPECT_TRUE(gui_test::ScriptDone());
  std::vector<std::u16string> told;
  // Builds the expected messages from the same cases in the same order, each with its folder and
  // error code.
  for (const SCase& test : refused)
    told.push_back(u"QOR Desktop cannot be installed into the folder\n" +
                   std::u16string(test.folder.begin(), test.folder.end()) +
                   u"\nbecause the folder cannot be made or written there (error " + test.error +
                   u"). Choose another folder.");
  const std::vector<std::u16string>& messages = gui_test::Prompts().messages;
  // There may be more messages after the refusals, so only the first ones are compared; with
  // fewer, the range below would run past the end.
  ASSERT_GE(messages.size(), told.size());
  EXPECT_EQ(std::vector<std::u16string>(messages.begin(), messages.begin() + std::ptrdiff_t(told.size())),
            told);
  // One stay on the folder page for each refused folder, then the move to the installing page for
  // the usable one.
  std::vector<int> expected(refused.size(), IDD_FOLDER);
  expected.push_back(IDD_INSTALLING);
  EXPECT_EQ(pagesAfter, expected);
  // Nothing was made on the way: the installer makes the folder.
  EXPECT_FALSE(setup_test::Exists(temp.Path() + L"\\Velmora"));
}

}  // namespace
