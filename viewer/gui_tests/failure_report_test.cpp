// What the main window tells when something of a backup is not extracted or
// not shown: files that are not in the backup, failed items of Extract All,
// damaged database volumes.

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <string>
#include <vector>

#include "foundation/sys/file.h"
#include "foundation/sys/localized_string.h"
#include "foundation/sys/temp.h"
#include "foundation/win32/reg_key.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "testkit/pim_fixture.h"
#include "testkit/sample_backup.h"
#include "testkit/win32/gui_test_util.h"
#include "viewer/win32/main_wnd.h"

namespace {

using gui_test::Prompts;
using gui_test::PumpUntil;

// Reads the resource itself, so the expectations follow its wording instead of repeating it.
std::u16string Text(uint32_t id) { return std::u16string(LoadLocalizedString(id).GetString()); }

// The resource serves as the format string, so an id passed here must take exactly one unsigned
// number.
std::u16string Formatted(uint32_t id, unsigned n) {
  CString text;
  text.Format(LoadLocalizedString(id).GetString(), n);
  return std::u16string(text.GetString());
}

// Each test builds a backup with one kind of damage, opens it in a real main window and compares
// the whole text of the recorded prompts, so the order of the parts and the blank lines between
// them count too.
class FailureReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks are in place and the record is empty before the window exists, so what a test
    // finds in Prompts() comes from its own window.
    gui_test::InstallPromptHooks();
    Prompts().Reset();
    ASSERT_TRUE(JyxCreateTempFolder(folder));
    window = new CMainWnd();
    ASSERT_TRUE(window->Create());
  }
  void TearDown() override {
    // The window goes first and its queued messages are drained while the object that serves them
    // still exists.
    if (window->GetHwnd()) DestroyWindow(window->GetHwnd());
    gui_test::DrainMessages();
    delete window;
    JyxRemoveTree(folder.c_str());
    // A window reads this value when it is created, so one left behind would reach later tests and
    // name a folder that was just removed.
    CJyxRegKey key;
    if (key.OpenForWriting(HKEY_LOCAL_MACHINE, kUnpackSettingsKey))
      RegDeleteValueW(key.GetHandle(), L"LastExtractDir");
  }
  void Open(const testkit::SSampleBackupOptions& options) {
    const std::u16string backup = folder + u"\\report.qorbkp";
    const std::vector<uint8_t> bytes = testkit::BuildSampleBackup(options);
    CJyxFile file;
    ASSERT_TRUE(file.Create(backup.c_str()) && file.Write(bytes.data(), uint32_t(bytes.size())) && file.Close());
    // The name is set before any message is pumped, so the Open command posted at creation takes
    // this file and does not ask for one.
    window->SetFileToOpen(CString(backup.c_str()));
    ASSERT_TRUE(PumpUntil([this] { return window->GetDocument().IsOpen(); }));
    // Damage is told only after the document is open, so waiting for IsOpen() alone would end too
    // early to see the message.
    gui_test::DrainMessages();
  }
  // Selects the row of name in the list of the tree folder path.
  void SelectRow(const std::vector<std::wstring>& path, const wchar_t* name) {
    // Selecting the folder fills the list, so the row can be searched for only afterwards.
    ASSERT_NE(gui_test::SelectTreePath(window->GetTree(), path), nullptr);
    HWND list = window->GetList();
    LVFINDINFOW find = {};
    find.flags = LVFI_STRING;
    find.psz = name;
    const int row = ListView_FindItem(list, -1, &find);
    ASSERT_GE(row, 0);
    // Index -1 addresses all rows: the old selection is cleared first, so that exactly one row is
    // activated.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }

  CMainWnd* window = nullptr;
  std::u16string folder;
};

TEST_F(FailureReportTest, DoubleClickOnAFileThatIsNotInTheBackupTellsSoAndOpensNothing) {
  testkit::SSampleBackupOptions options;
  options.absentWindowsFiles = {u"gone.txt"};
  Open(options);
  // Opening alone says nothing about the missing file; it is told when the file is asked for.
  ASSERT_TRUE(Prompts().messages.empty());
  SelectRow({L"Files", L"Windows"}, L"gone.txt");
  window->OnListItemActivate();
  EXPECT_TRUE(Prompts().shellOpens.empty());
  ASSERT_EQ(Prompts().messages.size(), 1u);
  // The message is a heading, a blank line, the line with the count and then the path.
  EXPECT_EQ(Prompts().messages[0],
            Text(IDS_EXTRACT_ERRORS) + u"\n\n" + Formatted(IDS_EXTRACT_NOT_IN_BACKUP, 1) + u"\n\\Windows\\gone.txt");
  // A file that is in the backup still opens.
  Prompts().Reset();
  SelectRow({L"Files", L"Windows"}, L"startup.ini");
  window->OnListItemActivate();
  EXPECT_EQ(Prompts().shellOpens.size(), 1u);
  EXPECT_TRUE(Prompts().messages.empty());
}

TEST_F(FailureReportTest, ExtractAllNamesWhatIsMissingAndWhatCouldNotBeWritten) {
  testkit::SSampleBackupOptions options;
  options.absentWindowsFiles = {u"gone.txt"};
  Open(options);
  const std::u16string out = folder + u"\\all";
  // A folder with the file's own name stands where notes.txt has to be written, which makes that
  // one write fail.
  ASSERT_TRUE(JyxCreateFolderPath((out + u"\\My Documents\\notes.txt").c_str()));
  // The answer is queued before the command, because the folder is asked for while SendMessageW is
  // still running.
  Prompts().browseAnswers.push_back(out);
  SendMessageW(window->GetHwnd(), WM_COMMAND, MAKEWPARAM(ID_EXTRACT_ALL, 0), 0);
  ASSERT_EQ(Prompts().messages.size(), 1u);
  // Both kinds of failure share one message, each with its own count and paths: first what the
  // backup lacks, then what could not be written.
  EXPECT_EQ(Prompts().messages[0], Text(IDS_EXTRACT_ALL_ERRORS) + u"\n\n" + Formatted(IDS_EXTRACT_NOT_IN_BACKUP, 1) +
                                       u"\n\\Windows\\gone.txt\n\n" + Formatted(IDS_EXTRACT_NOT_WRITTEN, 1) +
                                       u"\n\\My Documents\\notes.txt");
  // The rest is extracted, the hives too.
  EXPECT_TRUE(JyxFileExists((out + u"\\Windows\\startup.ini").c_str()));
  EXPECT_TRUE(JyxFileExists((out + u"\\hklm.reg").c_str()));
}

// The backup opens with what can be read, and the damage is told once the
// window shows it.
TEST_F(FailureReportTest, DamagedVolumesAreToldAfterTheOpen) {
  testkit::SSampleBackupOptions options;
  testkit::UseStandardPimAndMessages(options);  // holds damaged records on purpose
  Open(options);
  ASSERT_EQ(Prompts().messages.size(), 1u);
  // The counts 3 and 1 are those of the damaged records in the standard fixture and change with
  // it.
  EXPECT_EQ(Prompts().messages[0],
            Formatted(IDS_SMS_RECORDS_UNREADABLE, 3) + u"\n\n" + Formatted(IDS_PIM_RECORDS_UNREADABLE, 1));
  EXPECT_EQ(Prompts().messageOwners[0], window->GetHwnd());
  EXPECT_NE(gui_test::SelectTreePath(window->GetTree(), {L"PIM Data", L"Tasks"}), nullptr);
  EXPECT_NE(gui_test::SelectTreePath(window->GetTree(), {L"Text Messages"}), nullptr);
}

TEST_F(FailureReportTest, PimVolumeThatCannotBeReadIsToldAndTheBackupStillOpens) {
  testkit::SSampleBackupOptions options;
  // One repeated byte is no volume at all, so the volume is refused as a whole and no records are
  // counted.
  options.pimVolume.assign(8192, 0x55);
  Open(options);
  ASSERT_EQ(Prompts().messages.size(), 1u);
  EXPECT_EQ(Prompts().messages[0], Text(IDS_PIM_VOLUME_UNREADABLE));
  // Only the PIM node is missing; the files of the same backup are still shown.
  EXPECT_EQ(gui_test::SelectTreePath(window->GetTree(), {L"PIM Data"}), nullptr);
  EXPECT_NE(gui_test::SelectTreePath(window->GetTree(), {L"Files", L"Windows"}), nullptr);
}

// Without an item index the registry is read by walking the streams: a
// damaged record in one of them no longer fails the whole open.
TEST_F(FailureReportTest, DamagedRecordOfABackupWithoutIndexIsToldAndTheBackupOpens) {
  testkit::SSampleBackupOptions options;
  options.itemIndex = false;
  // The PIM volume is unusable here too, so two separate troubles have to be joined in one
  // message.
  options.pimVolume.assign(64, 0x11);
  options.unreadableVolumeStream = 3;
  Open(options);
  ASSERT_EQ(Prompts().messages.size(), 1u);
  EXPECT_EQ(Prompts().messages[0],
            Text(IDS_PIM_VOLUME_UNREADABLE) + u"\n\n" + Text(IDS_BACKUP_PART_UNREADABLE));
  EXPECT_NE(gui_test::SelectTreePath(window->GetTree(), {L"Registry", L"HKEY_LOCAL_MACHINE"}), nullptr);
  // Looks in the document's own registry tree, which shows that keys below the hive were read as
  // well.
  EXPECT_NE(window->GetDocument().registryTree.GetRoot().FindPath(
                CString(u"HKEY_LOCAL_MACHINE\\Software\\Velmora")),
            nullptr);
}

}  // namespace
