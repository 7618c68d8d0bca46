// Start-up end to end in-process: the language from the switch, from the
// user-interface language or from the dialog; the record's and the
// language table's damage, a product name that cannot be a key or a
// folder; nothing written to the temporary folder.

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/wizard/property_sheet.h"
#include "resources/setup/resource.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/setup_state.h"
#include "setup/win32/setup_resources.h"
#include "setup/win32/startup.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using setup_test::CScopedTempFolder;
using setup_test::RunSetupWithProfile;
using gui_test::RunScript;

// What a run showed before the script cancelled the wizard.
struct SSeen {
  bool dialog = false;  // the language dialog appeared
  // The wizard sheet appeared.
  bool sheet = false;
  std::wstring welcomeText;
  std::wstring pageTitle;
};

// A script step that notes a language dialog, and once the wizard shows,
// reads its welcome page and presses Cancel.
std::function<bool()> CancelWizard(SSeen& seen) {
  // Returning false makes the script try the step again, so the language dialog is looked for on
  // each pass until the sheet is there. The texts are read before Cancel is posted, while the page
  // still exists.
  return [&seen] {
    if (gui_test::FindDialogWithControl(IDC_LANGUAGE_COMBO)) seen.dialog = true;
    HWND sheet = setup_test::FindThreadSheet();
    if (!sheet) return false;
    seen.sheet = true;
    seen.welcomeText = setup_test::CurrentPageText(sheet, IDC_WELCOME_TEXT);
    seen.pageTitle = setup_test::CurrentPageText(sheet, IDC_WELCOME_TITLE);
    setup_test::CancelSheet(sheet);
    return true;
  };
}

// The relative path takes backslashes, since it is joined to a path already turned into Wine's
// form.
std::wstring SourceFile(const wchar_t* relative) {
  return setup_test::WinePathFromEnvironment(L"QOR_SOURCE_DIR") + L"\\" + relative;
}

std::u16string Translate(const char16_t* english) {
  // Uses the localizer that the last run left behind, so it is called after RunSetupWithProfile
  // has returned.
  return GetSetupLocalizer().TranslateText(english);
}

// Every test drops its script at the end, so no step outlives the test.
class SetupStartup : public ::testing::Test {
 protected:
  void TearDown() override { gui_test::StopScript(); }
};

TEST_F(SetupStartup, TheGermanSwitchLoadsGermanWithoutTheDialogAndWritesNoFile) {
  CScopedTempFolder temp;
  SSeen seen;
  RunScript({CancelWizard(seen)});
  // Cancelling the wizard before anything was installed still ends with kExitDone, here and in the
  // tests below.
  EXPECT_EQ(RunSetupWithProfile(L"multi", L"-language=de"), kExitDone);
  EXPECT_TRUE(seen.sheet);
  EXPECT_FALSE(seen.dialog);
  // ReadSourceText turns the file's LF into CR LF, the form in which the page's text is expected.
  EXPECT_EQ(seen.welcomeText, setup_test::ReadSourceText(SourceFile(L"resources\\setup\\lang\\de\\welcome.txt")));
  EXPECT_EQ(seen.pageTitle, L"QOR Backup");
  const SSetupState& state = GetSetupState();
  EXPECT_EQ(state.SelectedLanguageCode, u"de");
  EXPECT_EQ(state.SelectedWelcomeFileId, 770u);
  EXPECT_EQ(state.SelectedEulaFileId, 1026u);
  // The count belongs to the language dialog, which this run does not show. With the dialog of
  // three languages it is 3.
  EXPECT_EQ(state.OfferedLanguageCount, 0);
  EXPECT_EQ(Translate(u"Installing %s..."), u"%s wird installiert...");
  EXPECT_EQ(state.config.ProductId, 47);
  const std::u16string tail = u"\\Velmora\\QOR Backup";
  // Stops the test when the path is too short: the subtraction below would wrap around, and index
  // 1 might not exist. The 3 leaves room for a drive such as C:\.
  ASSERT_GT(state.DesktopInstallFolder.size(), tail.size() + 3);
  // What stands before the tail depends on the machine, so just the tail and the drive's colon are
  // compared.
  EXPECT_EQ(state.DesktopInstallFolder.substr(state.DesktopInstallFolder.size() - tail.size()), tail);
  EXPECT_EQ(state.DesktopInstallFolder[1], u':');
  EXPECT_TRUE(temp.Entries().empty());
}

TEST_F(SetupStartup, AnUnknownCodeIsKeptWithEnglishTexts) {
  SSeen seen;
  RunScript({CancelWizard(seen)});
  EXPECT_EQ(RunSetupWithProfile(L"multi", L"-language=gr"), kExitDone);
  EXPECT_TRUE(seen.sheet);
  EXPECT_FALSE(seen.dialog);
  const SSetupState& state = GetSetupState();
  EXPECT_EQ(state.SelectedLanguageCode, u"gr");
  // No language file belongs to gr, so both ids stay 0 and the localizer holds no texts.
  // TranslateText then gives back the English text it was asked for.
  EXPECT_EQ(state.SelectedWelcomeFileId, 0u);
  EXPECT_EQ(state.SelectedEulaFileId, 0u);
  EXPECT_EQ(GetSetupLocalizer().GetCount(), 0);
  EXPECT_EQ(Translate(u"Installing %s..."), u"Installing %s...");
}

TEST_F(SetupStartup, ACodeThatIsNoSafeNameIsRefused) {
  // With detection the user-interface language (English under Wine) wins.
  SSeen seen;
  RunScript({CancelWizard(seen)});
  // The slash makes the code unusable as a name. It is dropped, unlike gr above, and the run goes
  // on as if no switch had been given.
  EXPECT_EQ(RunSetupWithProfile(L"multi", L"-language=x/y"), kExitDone);
  EXPECT_FALSE(seen.dialog);
  EXPECT_EQ(GetSetupState().SelectedLanguageCode, u"en");
  EXPECT_EQ(GetSetupState().SelectedWelcomeFileId, 768u);

  // Without detection the user is asked.
  bool asked = false;
  // This script ends with the dialog: Cancel there ends the program, so no step for the wizard is
  // needed.
  RunScript({[&] {
    HWND dialog = gui_test::FindDialogWithControl(IDC_LANGUAGE_COMBO);
    if (!dialog) return false;
    asked = true;
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  }});
  EXPECT_EQ(RunSetupWithProfile(L"ask", L"-language=..\\de"), kExitDone);
  EXPECT_TRUE(asked);
  // Neither the refused code nor a preselected language is taken over when the dialog is
  // cancelled.
  EXPECT_EQ(GetSetupState().SelectedLanguageCode, u"");
}

TEST_F(SetupStartup, WithoutDetectionTheDialogAsksAndCancelEndsTheProgram) {
  CScopedTempFolder temp;
  std::vector<std::wstring> entries;
  int selected = -1;
  std::wstring prompt;
  std::wstring caption;
  bool sheet = false;
  bool icons = false;
  RunScript({[&] {
    // Notes a sheet that shows before the dialog. One that came after Cancel would find no step to
    // close it, and the run limit would fail the test.
    sheet = sheet || setup_test::FindThreadSheet();
    HWND dialog = gui_test::FindDialogWithControl(IDC_LANGUAGE_COMBO);
    if (!dialog) return false;
    // Everything is read before Cancel is posted, as the dialog and its controls are gone
    // afterwards.
    icons = SendMessageW(dialog, WM_GETICON, ICON_BIG, 0) && SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0);
    HWND combo = GetDlgItem(dialog, IDC_LANGUAGE_COMBO);
    entries = setup_test::ComboTexts(combo);
    selected = int(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    prompt = gui_test::WindowText(GetDlgItem(dialog, IDC_LANGUAGE_TEXT));
    caption = gui_test::WindowText(dialog);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  }});
  EXPECT_EQ(RunSetupWithProfile(L"ask", L""), kExitDone);
  EXPECT_FALSE(sheet);
  // The Thai name's characters are in no font: its English name shows.
  EXPECT_EQ(entries, (std::vector<std::wstring>{L"Deutsch", L"English", L"Thai"}));
  // The user-interface language (English under Wine) is preselected.
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(prompt, L"Please select QOR Test language:");
  EXPECT_EQ(caption, L"Language Selection");
  EXPECT_TRUE(icons);
  EXPECT_EQ(GetSetupState().SelectedLanguageCode, u"");
  EXPECT_TRUE(temp.Entries().empty());
}

TEST_F(SetupStartup, TheLanguagePickedInTheDialogIsLoaded) {
  CScopedTempFolder temp;
  SSeen seen;
  RunScript({[&] {
               HWND dialog = gui_test::FindDialogWithControl(IDC_LANGUAGE_COMBO);
               if (!dialog) return false;
               // Entry 0 is Deutsch, while English is preselected, so German texts prove that the
               // pick was used. The selection is sent and OK posted, so it is in place when OK is
               // handled.
               SendDlgItemMessageW(dialog, IDC_LANGUAGE_COMBO, CB_SETCURSEL, 0, 0);
               PostMessageW(dialog, WM_COMMAND, IDOK, 0);
               return true;
             },
             CancelWizard(seen)});
  // The second step waits for the wizard, which follows once the dialog has closed with OK.
  EXPECT_EQ(RunSetupWithProfile(L"ask", L""), kExitDone);
  EXPECT_EQ(seen.welcomeText, L"Willkommen zum Test.");
  const SSetupState& state = GetSetupState();
  EXPECT_EQ(state.SelectedLanguageCode, u"de");
  EXPECT_EQ(state.OfferedLanguageCount, 3);
  EXPECT_EQ(state.SelectedWelcomeFileId, 768u);
  EXPECT_EQ(state.SelectedEulaFileId, 1024u);
  EXPECT_EQ(Translate(u"Please select %s language:"), u"Sprache von %s:");
  EXPECT_TRUE(temp.Entries().empty());
}

TEST_F(SetupStartup, ADialogOfOneLanguageClosesItselfAsOk) {
  SSeen seen;
  RunScript({CancelWizard(seen)});
  EXPECT_EQ(RunSetupWithProfile(L"one_entry", L""), kExitDone);
  // No step presses OK here, so the wizard can come only if the dialog closes itself. It must also
  // do so without being found by the script, which looks for it on each pass.
  EXPECT_FALSE(seen.dialog);
  EXPECT_EQ(seen.welcomeText, L"Willkommen zum Test.");
  // The dialog's code did run: the one language was counted as offered and then selected.
  EXPECT_EQ(GetSetupState().OfferedLanguageCount, 1);
  EXPECT_EQ(GetSetupState().SelectedLanguageCode, u"de");
}

// A record one byte too long, and one whose product name would become a
// registry key under another path and a folder elsewhere: refused before
// anything uses them.
TEST_F(SetupStartup, ARecordOneByteTooLongOrWithAnUnusableProductNameEndsWithCodeOne) {
  for (const wchar_t* profile : {L"bad_record", L"unsafe_product"}) {
    SCOPED_TRACE(std::string(profile, profile + wcslen(profile)));
    gui_test::InstallPromptHooks();
    // The prompts are kept from one run to the next, so without this the second profile would also
    // see the first one's message.
    gui_test::Prompts().Reset();
    bool sheet = false;
    RunScript({[&] {
      HWND found = setup_test::FindThreadSheet();
      sheet = sheet || found;
      if (found) setup_test::CancelSheet(found);
      // Never done, so the step watches for a sheet during the whole run and cancels one that
      // should not be there. It stays pending, which is why StopScript follows the run.
      return false;
    }});
    EXPECT_EQ(RunSetupWithProfile(profile, L"-language=de"), kExitNoConfig);
    gui_test::StopScript();
    const gui_test::SPrompts& prompts = gui_test::Prompts();
    // Expected in English although the switch asks for German, unlike the message for damaged
    // tables in the next test.
    EXPECT_EQ(prompts.messages, std::vector<std::u16string>{u"Failed to load setup strings."});
    EXPECT_EQ(prompts.messageCaptions, std::vector<std::u16string>{u"QorSetup"});
    EXPECT_EQ(prompts.messageTypes, std::vector<UINT>{MB_OK});
    EXPECT_FALSE(sheet);
  }
}

// A build whose component or product table is damaged would offer an
// empty page and install nothing of it as if it had: it is refused in the
// chosen language before the wizard shows, with code one.
TEST_F(SetupStartup, ABuildWithADamagedComponentOrProductTableIsRefusedWithCodeOne) {
  for (const wchar_t* profile : {L"damaged_components", L"damaged_products"}) {
    SCOPED_TRACE(std::string(profile, profile + wcslen(profile)));
    gui_test::InstallPromptHooks();
    gui_test::Prompts().Reset();
    SSeen seen;
    // The sheet should not come, so this step stays unfinished until StopScript. Should it come,
    // the step closes it and seen.sheet fails the test.
    RunScript({CancelWizard(seen)});
    EXPECT_EQ(RunSetupWithProfile(profile, L"-language=de"), kExitNoConfig);
    gui_test::StopScript();
    const gui_test::SPrompts& prompts = gui_test::Prompts();
    // German, so the chosen language's texts are loaded before the tables are checked.
    EXPECT_EQ(prompts.messages, std::vector<std::u16string>{
                                    u"Dieses Setup ist beschädigt: Die Tabellen seiner Komponenten oder "
                                    u"Produkte können nicht gelesen werden. Das Setup kann nicht fortfahren "
                                    u"und wird beendet."});
    EXPECT_EQ(prompts.messageTypes, std::vector<UINT>{UINT(MB_ICONERROR)});
    EXPECT_FALSE(seen.sheet);
  }
}

TEST_F(SetupStartup, ALanguageTableCountBeyondItsBytesIsRefused) {
  SSeen seen;
  RunScript({CancelWizard(seen)});
  // A refused language table does not end the setup, as a refused record does: the wizard shows,
  // the code from the switch is kept, and file id and texts are missing, as for an unknown code.
  EXPECT_EQ(RunSetupWithProfile(L"huge_count", L"-language=de"), kExitDone);
  EXPECT_TRUE(seen.sheet);
  EXPECT_EQ(GetSetupState().SelectedLanguageCode, u"de");
  EXPECT_EQ(GetSetupState().SelectedWelcomeFileId, 0u);
  EXPECT_EQ(GetSetupLocalizer().GetCount(), 0);
}

TEST_F(SetupStartup, ARefusedLanguageTableLeavesTheDialogEmptyAndOkGoesOnInEnglish) {
  // -1 tells a dialog that was never found from one found with 0 entries.
  int entries = -1;
  SSeen seen;
  RunScript({[&] {
               HWND dialog = gui_test::FindDialogWithControl(IDC_LANGUAGE_COMBO);
               if (!dialog) return false;
               entries = int(SendDlgItemMessageW(dialog, IDC_LANGUAGE_COMBO, CB_GETCOUNT, 0, 0));
               // An empty dialog does not close itself as one with a single language does, so the
               // script has to press OK.
               PostMessageW(dialog, WM_COMMAND, IDOK, 0);
               return true;
             },
             CancelWizard(seen)});
  EXPECT_EQ(RunSetupWithProfile(L"huge_count_ask", L""), kExitDone);
  EXPECT_EQ(entries, 0);
  EXPECT_TRUE(seen.sheet);
  EXPECT_EQ(GetSetupState().OfferedLanguageCount, 0);
  // With no entry to pick, OK selects no language, and the wizard goes on without translations.
  EXPECT_EQ(GetSetupState().SelectedLanguageCode, u"");
  EXPECT_EQ(GetSetupLocalizer().GetCount(), 0);
}

TEST_F(SetupStartup, AOneLanguageBuildLoadsItsLanguageFileAndAnsiTexts) {
  SSeen seen;
  RunScript({CancelWizard(seen)});
  // The switch asks for English, yet the texts below are German: this build uses its own language
  // whatever the switch says.
  EXPECT_EQ(RunSetupWithProfile(L"single", L"-language=en"), kExitDone);
  EXPECT_FALSE(seen.dialog);
  EXPECT_EQ(seen.welcomeText, setup_test::ReadSourceText(SourceFile(L"resources\\setup\\lang\\de\\welcome.txt")));
  EXPECT_EQ(Translate(u"Installing %s..."), u"%s wird installiert...");
  // No code is recorded, since no language was chosen from a table.
  EXPECT_EQ(GetSetupState().SelectedLanguageCode, u"");
}

}  // namespace
