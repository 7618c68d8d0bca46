// The viewer's main window and document driven in-process under Wine: the
// command-line file, refused files, passwords through the real dialog,
// Cancel and close requests during a load, and the window's geometry.

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <atomic>
#include <string>
#include <vector>

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/reg_key.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "testkit/alloc/allocation_probe.h"
#include "testkit/cedb_builder.h"
#include "testkit/sample_backup.h"
#include "testkit/sms_fixture.h"
#include "testkit/win32/gui_test_util.h"
#include "viewer/command_line.h"
#include "viewer/list_modes.h"
#include "viewer/main_layout.h"
#include "viewer/win32/app.h"
#include "viewer/win32/main_wnd.h"
#include "viewer/win32/open_safety.h"
#include "viewer/win32/wait_dialog.h"

namespace {

using gui_test::CTempFolder;
using gui_test::Prompts;
using gui_test::PumpUntil;
using gui_test::RunScript;
using gui_test::Wide;

std::u16string Text(uint32_t id) {
  return std::u16string(LoadLocalizedString(id).GetString());
}

// Reads the first part of the bar. SB_GETTEXTW is given no buffer size, so the text has to stay
// below 512 characters.
std::wstring StatusText(HWND statusBar) {
  wchar_t buffer[512] = {};
  SendMessageW(statusBar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

// Looks through the direct children only and returns the first with exactly this text, or nullptr.
HTREEITEM FindChild(HWND tree, HTREEITEM parent, const wchar_t* text) {
  for (HTREEITEM item = TreeView_GetChild(tree, parent); item; item = TreeView_GetNextSibling(tree, item))
    if (Wide(GetTreeItemText(tree, item)) == text) return item;
  return nullptr;
}

// Gives the rectangle in the parent's client coordinates. A RECT is laid out as two points, so one
// call with a count of 2 converts both corners.
RECT ChildRect(HWND child) {
  RECT rc{};
  GetWindowRect(child, &rc);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// A job held on the worker: whether it started, and, when the test watches
// for it, whether the document stayed open after the stop arrived.
struct SHeldJob {
  // Written on the worker and polled by the user-interface thread, hence atomic, as are the other
  // results.
  std::atomic<bool> started{false};
  // Set last, so once it is true openAfterStop holds its final value.
  std::atomic<bool> stopped{false};
  // Not atomic: it has to be set before the job starts, because the worker reads it.
  bool watchForClose = false;
  std::atomic<bool> openAfterStop{false};
};

// Blocks the job on the worker until the document is asked to stop, so that
// the test can act while the load runs. A user-interface thread that closed
// the document without joining the worker first closes it a few steps after
// the stop, while a correct one waits for this return, which nothing else
// tells: so the close is watched for, for a second, long beside those steps
// also on a loaded machine.
void HoldJobUntilStopped(CFileInfo* document, void* context) {
  SHeldJob* held = static_cast<SHeldJob*>(context);
  // From here on the worker holds the document, which is what the scripts wait for before they
  // act.
  held->started = true;
  // After 60 seconds the hook gives up, so a stop that never comes ends in failed expectations and
  // not in a hang.
  const ULONGLONG guard = GetTickCount64() + 60000;
  while (!document->IsStopRequested() && GetTickCount64() < guard) Sleep(5);
  // Without watchForClose the limit is the present moment and the loop below ends at once; with it
  // the loop runs for up to 1000 ms, or until the document is closed.
  const ULONGLONG watched = GetTickCount64() + (held->watchForClose ? 1000 : 0);
  while (document->IsOpen() && GetTickCount64() < watched) Sleep(5);
  // False only if the document was closed while this hook was still running, that is, before the
  // worker was joined.
  held->openAfterStop = document->IsOpen();
  held->stopped = true;
}

// Gives each test a created window whose posted Open command has not run yet. A test either names
// a file first, which that command then opens, or lets the command run into the cancelled dialog
// with PumpPending().
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_test::InstallPromptHooks();
    Prompts().Reset();
    window = new CMainWnd();
    ASSERT_TRUE(window->Create());
  }
  void TearDown() override {
    if (window->GetHwnd()) DestroyWindow(window->GetHwnd());
    // Messages still queued are delivered before the object behind the window is deleted.
    gui_test::DrainMessages();
    delete window;
    // An empty script, so that no step left by one test acts on the dialogs of the next.
    RunScript({});
  }
  // Lets the Open command that creation posts run.
  void PumpPending() { gui_test::DrainMessages(); }

  // A plain pointer, because a test may delete the window and put another in its place for
  // TearDown.
  CMainWnd* window = nullptr;
  // The blank in the folder name puts a blank into the path of each file written here.
  CTempFolder folder{L"My Backups"};
};

TEST_F(MainWindowTest, QuotedPathWithBlanksOpensWithoutTheOpenDialog) {
  const std::wstring path = folder.Write(L"Sample Backup.qorbkp", testkit::BuildSampleBackup({}));
  ASSERT_FALSE(path.empty());
  ASSERT_NE(path.find(L' '), std::wstring::npos);
  // Leading blanks, quotes and a further argument surround the path; only the bare path may come
  // out.
  const std::wstring commandLine = L"  \"" + path + L"\" /x";
  // Has to happen before the first pumping, as the posted Open command would otherwise bring up
  // the dialog.
  window->SetFileToOpen(GetFirstCommandLineArgument(U(commandLine.c_str())));
  ASSERT_TRUE(PumpUntil([&] { return window->GetDocument().IsOpen(); }));
  EXPECT_EQ(Prompts().openDialogs, 0);
  EXPECT_TRUE(Prompts().messages.empty());
  EXPECT_EQ(Wide(window->GetDocument().path), path);
  EXPECT_FALSE(IsWindowVisible(window->GetInfoText().GetHwnd()));
  // The main window is disabled while a load runs and has to be usable again afterwards.
  EXPECT_TRUE(IsWindowEnabled(window->GetHwnd()));
  EXPECT_EQ(Wide(window->GetSummary().GetLineText(0)),
            Wide(LoadLocalizedString(IDS_SUMMARY_FILE)) + L" " + path);
  // The size in KB with two decimals, written here by the C library.
  const uint64_t size = window->GetDocument().fileSize;
  // The expected text holds only for sizes shown in KB, from 1024 up to but not including 1048576
  // bytes; 1536 bytes, for instance, would read "Size: 1.50 KB".
  ASSERT_GE(size, 1024u);
  ASSERT_LT(size, 1048576u);
  wchar_t sizeText[32] = {};
  swprintf(sizeText, 32, L"Size: %.2f KB", double(size) / 1024.0);
  EXPECT_EQ(Wide(window->GetSummary().GetLineText(2)), sizeText);
  EXPECT_EQ(Wide(window->GetSummary().GetLineText(3)), L"Device Name: \"Pocket Handheld\"");
  EXPECT_EQ(Wide(window->GetSummary().GetLineText(4)), L"Platform: \"PocketPC\", Windows Mobile, 5.2.1235");
  EXPECT_FALSE(IsWindowVisible(window->GetCommentButton()));
  EXPECT_TRUE(SendMessageW(window->GetToolbar(), TB_ISBUTTONENABLED, ID_EXTRACT_ALL, 0));

  // A second Open asks with the dialog (answered with Cancel: the file stays).
  SendMessageW(window->GetHwnd(), WM_COMMAND, ID_FILE_OPEN, 0);
  // The count was 0 after the first open, so this one dialog belongs to the second Open.
  EXPECT_EQ(Prompts().openDialogs, 1);
  EXPECT_TRUE(window->GetDocument().IsOpen());
}

TEST_F(MainWindowTest, StatusBarNamesTheSelectedFolder) {
  const std::wstring path = folder.Write(L"status.qorbkp", testkit::BuildSampleBackup({}));
  window->SetFileToOpen(CString(U(path.c_str())));
  ASSERT_TRUE(PumpUntil([&] { return window->GetDocument().IsOpen(); }));
  HWND tree = window->GetTree();
  HWND status = window->GetStatusBar();
  EXPECT_EQ(StatusText(status), L"Files");  // the first root is selected after the fill
  HTREEITEM documents = FindChild(tree, window->GetFilesRoot(), L"My Documents");
  ASSERT_NE(documents, nullptr);
  // The tree reports the new selection before this call returns, so the bar can be read without
  // pumping.
  TreeView_SelectItem(tree, documents);
  // A folder is named by its path from the root of the device, without the "Files" label of the
  // tree.
  EXPECT_EQ(StatusText(status), L"\\My Documents");
  // Expanded before the search, so that the lookup does not depend on when the children are
  // inserted.
  TreeView_Expand(tree, documents, TVE_EXPAND);
  HTREEITEM photos = FindChild(tree, documents, L"Photos");
  ASSERT_NE(photos, nullptr);
  TreeView_SelectItem(tree, photos);
  EXPECT_EQ(StatusText(status), L"\\My Documents\\Photos");
  TreeView_SelectItem(tree, window->GetRegistryRoot());
  EXPECT_EQ(StatusText(status), L"Registry");
  HTREEITEM machine = FindChild(tree, window->GetRegistryRoot(), L"HKEY_LOCAL_MACHINE");
  ASSERT_NE(machine, nullptr);
  TreeView_Expand(tree, machine, TVE_EXPAND);
  HTREEITEM software = FindChild(tree, machine, L"Software");
  ASSERT_NE(software, nullptr);
  TreeView_SelectItem(tree, software);
  // A registry path starts at the hive, with neither a leading backslash nor the "Registry" label.
  EXPECT_EQ(StatusText(status), L"HKEY_LOCAL_MACHINE\\Software");
  // Without an item the selected one is named.
  SendMessageW(status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"stale"));
  // The stale text was put straight into the control, so only a real update can bring the path
  // back.
  window->UpdateStatusBar(nullptr);
  EXPECT_EQ(StatusText(status), L"HKEY_LOCAL_MACHINE\\Software");

  SendMessageW(window->GetHwnd(), WM_COMMAND, ID_FILE_OPEN, 0);  // cancelled: stays
  // A cancelled Open keeps the file; only this call empties the bar and brings back the hint.
  window->CloseFile();
  EXPECT_EQ(StatusText(status), L"");
  EXPECT_TRUE(IsWindowVisible(window->GetInfoText().GetHwnd()));
  EXPECT_EQ(Wide(window->GetInfoText().GetText()), L"Select File->Open... to open backup file.");
}

TEST_F(MainWindowTest, ProgramFromTheBackupIsOpenedOnlyAfterTheUserAgreed) {
  testkit::SSampleBackupOptions options;
  // The bytes do not matter, since the question depends on the extension of the name.
  options.windowsFiles = {{u"setup.exe", std::vector<uint8_t>(64, 0x4D)}};
  const std::wstring path = folder.Write(L"programs.qorbkp", testkit::BuildSampleBackup(options));
  window->SetFileToOpen(CString(U(path.c_str())));
  ASSERT_TRUE(PumpUntil([&] { return window->GetDocument().IsOpen(); }));
  // Drops what the open recorded, so the counts below start at zero.
  Prompts().Reset();
  // The file goes directly into the window's temporary folder, without its folder from the backup.
  const std::wstring viewed = Wide(window->GetViewTempFolder()) + L"\\setup.exe";

  // Answers are queued before the call, which asks and returns only after the answer.
  Prompts().messageAnswers = {IDNO};
  window->OpenFileFromBackup(CString(u"\\Windows\\setup.exe"));
  ASSERT_EQ(Prompts().messages.size(), 1u);
  // The question names the file in quotes, without its path.
  EXPECT_NE(Prompts().messages[0].find(u"\"setup.exe\""), std::u16string::npos);
  EXPECT_EQ(Prompts().messageTypes[0], UINT(MB_YESNO | MB_ICONWARNING));
  EXPECT_EQ(Prompts().messageCaptions[0], Text(IDS_APP_TITLE));
  EXPECT_TRUE(Prompts().shellOpens.empty());
  EXPECT_EQ(GetFileAttributesW(viewed.c_str()), INVALID_FILE_ATTRIBUTES);  // nothing extracted

  Prompts().messageAnswers = {IDYES};
  // The refusal is not remembered: the same file is asked about again, which makes two messages in
  // all.
  window->OpenFileFromBackup(CString(u"\\Windows\\setup.exe"));
  EXPECT_EQ(Prompts().messages.size(), 2u);
  ASSERT_EQ(Prompts().shellOpens.size(), 1u);
  EXPECT_EQ(Prompts().shellOpens[0].file, std::u16string(U(viewed.c_str())));

  // A document is opened without a question.
  window->OpenFileFromBackup(CString(u"\\Windows\\startup.ini"));
  // Still two messages but now two opened files, so startup.ini went through without a question.
  EXPECT_EQ(Prompts().messages.size(), 2u);
  EXPECT_EQ(Prompts().shellOpens.size(), 2u);
}

// The types the system calls dangerous are asked about too, with the
// extension as the system knows it; the types of the viewer's own list are
// asked about whatever the system says.
std::vector<std::u16string> g_askedTypes;

// Takes the place of the system's query and notes each extension exactly as it was handed over. It
// is a plain function without a context, so its record is a global.
bool DangerousXyz(const CString& extension) {
  g_askedTypes.emplace_back(extension.GetString());
  return extension.CompareNoCase(u".xyz") == 0;
}

TEST_F(MainWindowTest, TypesTheSystemCallsDangerousAreAskedAboutToo) {
  testkit::SSampleBackupOptions options;
  // One type that the query calls dangerous, one from the viewer's own list and one that neither
  // objects to.
  options.windowsFiles = {{u"data.XYZ", std::vector<uint8_t>(8, 0x41)},
                          {u"readme.vbe", std::vector<uint8_t>(8, 0x41)},
                          {u"notes.abc", std::vector<uint8_t>(8, 0x41)}};
  const std::wstring path = folder.Write(L"types.qorbkp", testkit::BuildSampleBackup(options));
  window->SetFileToOpen(CString(U(path.c_str())));
  ASSERT_TRUE(PumpUntil([&] { return window->GetDocument().IsOpen(); }));
  Prompts().Reset();
  // The record is global and may hold entries of an earlier run.
  g_askedTypes.clear();
  SetDangerousTypeQuery(DangerousXyz);
  // Two answers for three files: notes.abc must not ask.
  Prompts().messageAnswers = {IDNO, IDNO};
  window->OpenFileFromBackup(CString(u"\\Windows\\data.XYZ"));
  window->OpenFileFromBackup(CString(u"\\Windows\\readme.vbe"));
  window->OpenFileFromBackup(CString(u"\\Windows\\notes.abc"));
  // Taken back before the first ASSERT, which could otherwise leave the test with the query still
  // set for later ones.
  SetDangerousTypeQuery(nullptr);
  ASSERT_EQ(Prompts().messages.size(), 2u);
  EXPECT_NE(Prompts().messages[0].find(u"\"data.XYZ\""), std::u16string::npos);
  EXPECT_NE(Prompts().messages[1].find(u"\"readme.vbe\""), std::u16string::npos);
  // The type .vbe is missing because the viewer's own list settles it without asking the system.
  // The case of .XYZ is kept as in the file name.
  EXPECT_EQ(g_askedTypes, (std::vector<std::u16string>{u".XYZ", u".abc"}));
  ASSERT_EQ(Prompts().shellOpens.size(), 1u);
  EXPECT_EQ(Prompts().shellOpens[0].file, std::u16string(window->GetViewTempFolder().GetString()) + u"\\notes.abc");
}

TEST_F(MainWindowTest, CommentButtonShowsForABackupWithAComment) {
  testkit::SSampleBackupOptions options;
  options.comment = u"Holiday";
  const std::wstring path = folder.Write(L"comment.qorbkp", testkit::BuildSampleBackup(options));
  window->SetFileToOpen(CString(U(path.c_str())));
  ASSERT_TRUE(PumpUntil([&] { return window->GetDocument().IsOpen(); }));
  EXPECT_TRUE(IsWindowVisible(window->GetCommentButton()));
  EXPECT_EQ(Wide(GetWindowTextString(window->GetCommentButton())), L"View Comment");

  // The lines beside the button end left of it; the others use the width.
  SetWindowPos(window->GetHwnd(), nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
  CFileSummaryWnd& summary = window->GetSummary();
  RECT button{};
  GetWindowRect(window->GetCommentButton(), &button);
  // Brings the button into the coordinates of the summary pane, in which GetLineRect answers.
  MapWindowPoints(nullptr, summary.GetHwnd(), reinterpret_cast<POINT*>(&button), 2);
  RECT client{};
  GetClientRect(summary.GetHwnd(), &client);
  int beside = 0;
  for (int line = 0; line < CFileSummaryWnd::kLineCount; ++line) {
    SCOPED_TRACE(line);
    const RECT rc = summary.GetLineRect(line);
    ASSERT_GT(rc.bottom, rc.top);
    // The two overlap in height. Touching edges do not count: a line that ends at 60 is not beside
    // a button that starts at 60.
    if (rc.bottom > button.top && rc.top < button.bottom) {
      ++beside;
      EXPECT_LE(rc.right, button.left);
    } else {
      // Lines clear of the button run to the usual margin of 10 pixels from the right edge.
      EXPECT_EQ(rc.right, client.right - 10);
    }
  }
  EXPECT_GE(beside, 1);  // the Platform line at least
  EXPECT_LE(summary.GetLineRect(4).right, button.left);

  window->CloseFile();
  EXPECT_FALSE(IsWindowVisible(window->GetCommentButton()));
  EXPECT_EQ(summary.GetLineRect(4).right, client.right - 10);  // no button, no gap
}

TEST_F(MainWindowTest, FileThatIsNoBackupGivesItsMessageAndNoDocument) {
  const std::wstring path = folder.Write(L"letter.txt", std::vector<uint8_t>(200, 'x'));
  window->SetFileToOpen(CString(U(path.c_str())));
  // Waits for the message, as a refused file gives no open document to wait for.
  ASSERT_TRUE(PumpUntil([] { return !Prompts().messages.empty(); }));
  // Pumps once more, so that a second message would be caught by the count below.
  PumpPending();
  ASSERT_EQ(Prompts().messages.size(), 1u);
  EXPECT_EQ(Prompts().messages[0], Text(IDS_NOT_A_BACKUP));
  EXPECT_FALSE(window->GetDocument().IsOpen());
  EXPECT_EQ(TreeView_GetCount(window->GetTree()), 0u);
  EXPECT_TRUE(IsWindowVisible(window->GetInfoText().GetHwnd()));
  // Without a document there is nothing to extract, so the button stays disabled.
  EXPECT_FALSE(SendMessageW(window->GetToolbar(), TB_ISBUTTONENABLED, ID_EXTRACT_ALL, 0));
}

// One answer typed into the real password dialog: text and the button.
struct SAnswer {
  // Only the pointer is kept, so the text must outlive the script; the cases use literals.
  const wchar_t* text;
  int button;
};

// Makes a script step that returns false, to be tried again, until the dialog is up. The answer is
// captured by value because the step runs after this function has returned.
std::function<bool()> Answer(SAnswer answer) {
  return [answer] {
    HWND dialog = gui_test::FindDialogWithControl(IDC_PASSWORD_EDIT);
    if (!dialog) return false;
    SetDlgItemTextW(dialog, IDC_PASSWORD_EDIT, answer.text);
    // Sent and not posted, so the button's handler has run before the step counts as done.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer.button, BN_CLICKED), 0);
    return true;
  };
}

struct SPasswordCase {
  const char* name;
  // Typed one after the other; a refused password needs a further answer, as the dialog asks
  // again.
  std::vector<SAnswer> answers;
  bool opens;
  // The string ids of the expected messages, in the order they are shown.
  std::vector<uint32_t> messages;
};

TEST_F(MainWindowTest, PasswordDialogRefusesWrongAndEmptyPasswordsAndCancels) {
  testkit::SSampleBackupOptions options;
  options.password = u"s3cret";
  const std::wstring path = folder.Write(L"locked.qorbkp", testkit::BuildSampleBackup(options));
  PumpPending();  // the Open command posted at creation (answered: cancelled)
  const SPasswordCase cases[] = {
      {"right", {{L"s3cret", IDOK}}, true, {}},
      {"wrong, then right", {{L"guess", IDOK}, {L"s3cret", IDOK}}, true, {IDS_PASSWORD_INVALID}},
      {"empty keeps the dialog", {{L"", IDOK}, {L"s3cret", IDOK}}, true, {IDS_PASSWORD_EMPTY}},
      {"cancelled", {{L"", IDCANCEL}}, false, {}},
      {"wrong, then cancelled", {{L"nope", IDOK}, {L"", IDCANCEL}}, false, {IDS_PASSWORD_INVALID}},
  };
  for (const SPasswordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is emptied for each case, as the messages are counted per case.
    Prompts().Reset();
    std::vector<std::function<bool()>> steps;
    for (const SAnswer& a : c.answers) steps.push_back(Answer(a));
    // Set before the open, which does not return until the password dialog has been answered.
    RunScript(steps);
    EXPECT_EQ(window->OpenBackupFile(CString(U(path.c_str()))), c.opens);
    // All answers were used, so the dialog asked as often as the case says and did not accept an
    // earlier one.
    EXPECT_TRUE(gui_test::ScriptDone());
    EXPECT_EQ(window->GetDocument().IsOpen(), c.opens);
    ASSERT_EQ(Prompts().messages.size(), c.messages.size());
    for (size_t i = 0; i < c.messages.size(); ++i) EXPECT_EQ(Prompts().messages[i], Text(c.messages[i]));
    EXPECT_EQ(gui_test::FindDialogWithControl(IDC_PASSWORD_EDIT), nullptr);
    if (c.opens) {
      // The list of files could be read with the password, so it was really applied.
      EXPECT_NE(FindChild(window->GetTree(), window->GetFilesRoot(), L"Windows"), nullptr);
    }
    // Runs for the refused cases too: whatever the outcome, no password may stay behind in the
    // storage.
    window->CloseFile();
    EXPECT_TRUE(window->GetDocument().storage.GetPassword().IsEmpty());
  }
}

TEST_F(MainWindowTest, ExtractionAndRegistryExportRunAsJobs) {
  const std::wstring path = folder.Write(L"jobs.qorbkp", testkit::BuildSampleBackup({}));
  window->SetFileToOpen(CString(U(path.c_str())));
  ASSERT_TRUE(PumpUntil([&] { return window->GetDocument().IsOpen(); }));
  CFileInfo& document = window->GetDocument();
  // Each order pairs a path in the backup with a target on disk; here a whole folder is one order.
  CUnpacker::CExtractOrders orders;
  CUnpacker::SExtractFileInfo order;
  order.source = u"\\Windows";
  order.target = U((folder.path() + L"\\Windows").c_str());
  ASSERT_GE(orders.Add(order), 0);
  // Returns only when the job has ended, so the extracted file can be looked for at once.
  EXPECT_TRUE(document.ExtractFiles(window->GetHwnd(), true, orders));
  const std::wstring extracted = folder.path() + L"\\Windows\\startup.ini";
  EXPECT_NE(GetFileAttributesW(extracted.c_str()), INVALID_FILE_ATTRIBUTES);
  // The file goes first, because RemoveDirectoryW removes only empty folders.
  DeleteFileW(extracted.c_str());
  RemoveDirectoryW((folder.path() + L"\\Windows").c_str());

  const std::wstring reg = folder.path() + L"\\hkcu.reg";
  EXPECT_TRUE(document.ExportRegistry(window->GetHwnd(), true, u"HKEY_CURRENT_USER", U(reg.c_str())));
  EXPECT_NE(GetFileAttributesW(reg.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(Prompts().messages.empty());
  // A key the backup lacks fails with the extraction message, shown only
  // when asked for.
  EXPECT_FALSE(document.ExportRegistry(window->GetHwnd(), false, u"HKEY_USERS\\None", U(reg.c_str())));
  EXPECT_TRUE(Prompts().messages.empty());
  EXPECT_FALSE(document.ExportRegistry(window->GetHwnd(), true, u"HKEY_USERS\\None", U(reg.c_str())));
  // The silent call above added nothing, so the one message is from the second call.
  ASSERT_EQ(Prompts().messages.size(), 1u);
  EXPECT_EQ(Prompts().messages[0], Text(IDS_EXTRACT_ERRORS));
  EXPECT_TRUE(IsWindowEnabled(window->GetHwnd()));
  DeleteFileW(reg.c_str());
}

TEST_F(MainWindowTest, StandaloneVolumeFilesOpenWithoutTheFilesNode) {
  PumpPending();
  testkit::CCeDbBuilder builder;
  // The volume is valid but its only database has nothing to show, which leads to the placeholder
  // row in the tree.
  builder.AddDatabase(u"Unrelated", 1);
  const std::wstring cemail = folder.Write(L"cemail.vol", builder.Build());
  ASSERT_TRUE(window->OpenCemailVolFile(CString(U(cemail.c_str()))));
  EXPECT_TRUE(window->GetDocument().isStandaloneVolume);
  // A lone volume carries no file list, so there is no Files node at all.
  EXPECT_EQ(window->GetFilesRoot(), nullptr);
  HWND tree = window->GetTree();
  ASSERT_EQ(TreeView_GetCount(tree), 1u);
  EXPECT_EQ(Wide(GetTreeItemText(tree, TreeView_GetRoot(tree))), L"No Items to Display");
  EXPECT_EQ(Wide(window->GetSummary().GetLineText(0)), L"File: " + cemail);
  // The labels stay, with nothing behind them, where a lone volume has no value to give.
  EXPECT_EQ(Wide(window->GetSummary().GetLineText(1)), L"Date: ");
  EXPECT_EQ(Wide(window->GetSummary().GetLineText(3)), L"Device Name: ");
  // The command extracts from a backup, so it is disabled for a lone volume even though a document
  // is open.
  EXPECT_FALSE(SendMessageW(window->GetToolbar(), TB_ISBUTTONENABLED, ID_EXTRACT_ALL, 0));
  EXPECT_TRUE(Prompts().messages.empty());

  // A file of zero bytes is no volume and has to be refused with a message.
  const std::wstring empty = folder.Write(L"pim.vol", {});
  EXPECT_FALSE(window->OpenPimVolFile(CString(U(empty.c_str()))));
  ASSERT_EQ(Prompts().messages.size(), 1u);
  EXPECT_EQ(Prompts().messages[0], Text(IDS_FILE_CORRUPTED));
  EXPECT_FALSE(window->GetDocument().IsOpen());
  // The failed open also takes back the flag that the volume opened before it had set.
  EXPECT_FALSE(window->GetDocument().isStandaloneVolume);
}

// A message reader that runs out of memory fails the open as a volume that
// cannot be read does: its message, and no half-filled tree. The folder map
// for this many folders needs a block over the limit; the volume itself is
// read on the load's worker, which the limit leaves alone.
TEST_F(MainWindowTest, MessagesThatRunOutOfMemoryCloseTheFileWithItsMessage) {
  PumpPending();
  testkit::CSmsVolumeBuilder builder;
  const uint32_t account = builder.AddAccount(0x100, u"SMS");
  const uint32_t root = builder.AddFolder(0x101, account, 0, u"IPM.Root");
  // All 5000 hang below the one root folder, so the reader has 5001 folders to map.
  for (uint32_t i = 0; i < 5000; ++i) builder.AddFolder(0x200 + i, account, root, u"Folder");
  // One message besides the folders, so that an emptied message list below means something.
  builder.AddMessage(0x102, account, root, {u"Hello", u"+4930111", 1, 2, 0});
  const CString path(U(folder.Write(L"cemail.vol", builder.Build()).c_str()));
  size_t refused = 0;
  {
    // Refuses blocks over 64 KB. The braces end the limit before the checks, whose own allocations
    // must not be refused.
    testkit::CAllocationProbe probe(64 * 1024);
    probe.RefuseOnlyOnThisThread();
    EXPECT_FALSE(window->OpenCemailVolFile(path));
    // Copied out because the probe is gone after the block.
    refused = probe.GetRefusedCount();
  }
  // Shows that an allocation was really refused and that the open did not fail for some other
  // reason.
  EXPECT_GT(refused, 0u);
  ASSERT_EQ(Prompts().messages.size(), 1u);
  EXPECT_EQ(Prompts().messages[0], Text(IDS_OUT_OF_MEMORY));
  EXPECT_FALSE(window->GetDocument().IsOpen());
  EXPECT_EQ(TreeView_GetCount(window->GetTree()), 0u);
  // The reader has to be emptied as well: entries left in it would belong to a file that is
  // closed.
  EXPECT_EQ(window->GetSmsReader().m_folders.count, 0);
  EXPECT_EQ(window->GetSmsReader().m_messages.count, 0);
  EXPECT_TRUE(IsWindowVisible(window->GetInfoText().GetHwnd()));

  // With the memory it needs the same file opens.
  ASSERT_TRUE(window->OpenCemailVolFile(path));
  // The 5000 folders and their root.
  EXPECT_EQ(window->GetSmsReader().m_folders.count, 5001);
  EXPECT_GE(TreeView_GetCount(window->GetTree()), 1u);
  // Still the one message from the failed attempt; the second open adds none.
  EXPECT_EQ(Prompts().messages.size(), 1u);
}

// Holds the first piece of the load's CRC check until the stop arrives, and
// counts every piece checked.
struct SVerifyGate {
  std::atomic<int> pieces{0};
  // Tells the script that the first piece is being held, so that the Cancel falls into the check
  // and not before it.
  std::atomic<bool> holding{false};
};

void HoldFirstVerifiedPiece(CFileInfoCore* document, uint32_t, void* context) {
  SVerifyGate* gate = static_cast<SVerifyGate*>(context);
  // Counts first, then lets all but the first piece pass. If the check went on after the stop, the
  // later pieces would still raise the count above 1.
  if (++gate->pieces != 1) return;
  gate->holding = true;
  const ULONGLONG guard = GetTickCount64() + 60000;
  while (!document->IsStopRequested() && GetTickCount64() < guard) Sleep(5);
}

// Adds a backup on disk and a hook that holds its load on the worker. A test sets a script, starts
// the open, and the script acts while the open waits; the stop it causes lets the worker go on.
class MainWindowJobTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    path = folder.Write(L"held.qorbkp", testkit::BuildSampleBackup({}));
    // The Open command posted at creation is used up here, before the record is emptied, so its
    // cancelled dialog is not counted in the tests.
    PumpPending();
    Prompts().Reset();
    // The worker writes to held, which is a member so that it outlives the window deleted in
    // TearDown.
    window->GetDocument().SetJobHook(HoldJobUntilStopped, &held);
  }
  // Wraps an action into a step that waits for both the worker and the wait dialog. They come up
  // on different threads, so either may be first, and acting earlier would not meet the state
  // under test.
  std::function<bool()> WhenTheJobIsHeld(std::function<void()> action) {
    return [this, action] {
      if (!held.started || !CWaitDialog::GetActive()) return false;
      EXPECT_FALSE(IsWindowEnabled(window->GetHwnd()));
      action();
      return true;
    };
  }
  std::wstring path;
  SHeldJob held;
};

TEST_F(MainWindowJobTest, CancelDuringTheLoadClosesTheDocumentSilently) {
  RunScript({WhenTheJobIsHeld([] {
    // The action returns nothing, which ASSERT macros require of the function they are used in.
    HWND wait = gui_test::FindDialogWithControl(IDC_WAIT_TEXT);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(Wide(GetWindowTextString(GetDlgItem(wait, IDC_WAIT_TEXT))), L"Loading backup file...");
    SendMessageW(wait, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  })});
  // Returns only after the script has pressed Cancel and the job has ended.
  EXPECT_FALSE(window->OpenBackupFile(CString(U(path.c_str()))));
  EXPECT_TRUE(held.started);
  EXPECT_TRUE(gui_test::ScriptDone());
  // A Cancel is the user's own wish and no failure, so nothing is told.
  EXPECT_TRUE(Prompts().messages.empty());
  EXPECT_FALSE(window->GetDocument().IsOpen());
  EXPECT_FALSE(window->GetDocument().IsJobRunning());
  EXPECT_TRUE(IsWindowEnabled(window->GetHwnd()));
  EXPECT_TRUE(IsWindowVisible(window->GetInfoText().GetHwnd()));
  EXPECT_EQ(CWaitDialog::GetActive(), nullptr);
}

TEST_F(MainWindowJobTest, CommandsDuringAJobAreIgnored) {
  RunScript({WhenTheJobIsHeld([this] {
               // An Open while the worker reads the file would close it under it.
               SendMessageW(window->GetHwnd(), WM_COMMAND, ID_FILE_OPEN, 0);
               // Posted, so it arrives through the message loop and not during this step, unlike
               // the two that are sent.
               PostMessageW(window->GetHwnd(), WM_COMMAND, ID_FILE_OPEN_PIM_VOL, 0);
               SendMessageW(window->GetHwnd(), WM_COMMAND, ID_FILE_EXIT, 0);
             }),
             [this] {
               // A later step, run while the load is still held: none of the commands stopped the
               // job or destroyed the window.
               EXPECT_TRUE(window->GetDocument().IsJobRunning());
               EXPECT_TRUE(IsWindow(window->GetHwnd()));
               // Frees the worker, which would otherwise wait out its 60 seconds.
               CWaitDialog::GetActive()->Cancel();
               return true;
             }});
  EXPECT_FALSE(window->OpenBackupFile(CString(U(path.c_str()))));
  // Delivers whatever is still queued before the checks, so that a late command would show.
  PumpPending();
  // Neither Open command reached its dialog, whether sent or posted.
  EXPECT_EQ(Prompts().openDialogs, 0);
  EXPECT_TRUE(IsWindow(window->GetHwnd()));
  EXPECT_TRUE(Prompts().messages.empty());
}

TEST_F(MainWindowJobTest, CloseRequestDuringTheLoadStopsTheJobFirst) {
  RunScript({WhenTheJobIsHeld([this] {
    SendMessageW(window->GetHwnd(), WM_CLOSE, 0, 0);
    // Refused while the worker holds the document.
    EXPECT_TRUE(IsWindow(window->GetHwnd()));
  })});
  EXPECT_FALSE(window->OpenBackupFile(CString(U(path.c_str()))));
  EXPECT_FALSE(window->GetDocument().IsJobRunning());
  EXPECT_FALSE(window->GetDocument().IsOpen());
  bool quit = false;
  // The refused close comes back once the job is over. Pumping also ends when the quit message
  // arrives, which quit reports.
  ASSERT_TRUE(PumpUntil([this] { return window->GetHwnd() == nullptr; }, &quit));
  if (!quit) {
    // The window was gone before the quit message was seen. The condition is never true, so only
    // that message can end this wait with success.
    ASSERT_TRUE(PumpUntil([] { return false; }, &quit));
  }
  EXPECT_TRUE(quit);
  EXPECT_EQ(window->GetHwnd(), nullptr);
  EXPECT_TRUE(Prompts().messages.empty());
}

TEST_F(MainWindowJobTest, DestroyDuringTheLoadJoinsTheWorkerBeforeClosing) {
  // Set before the open, as the worker reads it as soon as it has been stopped.
  held.watchForClose = true;
  RunScript({WhenTheJobIsHeld([this] { DestroyWindow(window->GetHwnd()); })});
  // The wait dialog goes away with its owner; that is no finished job.
  EXPECT_FALSE(window->OpenBackupFile(CString(U(path.c_str()))));
  EXPECT_EQ(window->GetHwnd(), nullptr);
  // The hook has run to its end, so the value checked next is final.
  EXPECT_TRUE(held.stopped);
  EXPECT_TRUE(held.openAfterStop);  // the worker was joined before the close
  EXPECT_FALSE(window->GetDocument().IsJobRunning());
  EXPECT_FALSE(window->GetDocument().IsOpen());
  EXPECT_TRUE(Prompts().messages.empty());
}

TEST_F(MainWindowJobTest, CloseRequestBeforeTheWaitDialogIsKeptUntilTheJobEnds) {
  CFileInfo& document = window->GetDocument();
  // The archive is opened and the job started by hand, because OpenBackupFile would bring up the
  // wait dialog.
  ASSERT_TRUE(document.OpenArchive(CString(U(path.c_str())), nullptr).ok);
  ASSERT_TRUE(document.StartJob(CFileInfoCore::MakeLoadJob()));
  ASSERT_TRUE(PumpUntil([this] { return bool(held.started); }));
  // Makes sure of the premise: there is no dialog that could take the close request.
  ASSERT_EQ(CWaitDialog::GetActive(), nullptr);
  SendMessageW(window->GetHwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window->GetHwnd()));  // the worker still holds the document
  gui_test::DrainMessages();
  // Pumping must not bring the close back while the job is still unjoined.
  EXPECT_TRUE(IsWindow(window->GetHwnd()));
  EXPECT_TRUE(document.IsStopRequested());  // the close cancelled the job
  // The job runner joins the worker (here by hand), and the close comes back.
  document.StopJob();
  EXPECT_TRUE(held.stopped);
  bool quit = false;
  // Now that the job is joined, the kept request destroys the window without another WM_CLOSE from
  // the test.
  ASSERT_TRUE(PumpUntil([this] { return window->GetHwnd() == nullptr; }, &quit));
  EXPECT_EQ(window->GetHwnd(), nullptr);
}

TEST_F(MainWindowJobTest, QuitMessageDuringTheLoadStopsItAndIsPostedAgain) {
  // The exit code 7 is there to be recognised below.
  RunScript({WhenTheJobIsHeld([] { PostQuitMessage(7); })});
  EXPECT_FALSE(window->OpenBackupFile(CString(U(path.c_str()))));
  EXPECT_FALSE(window->GetDocument().IsJobRunning());
  MSG msg{};
  // The load took the message out of the queue, so it has to post it again, with its code, for the
  // program's own loop to end. Removing it here keeps it from the pumping in TearDown.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_TRUE(Prompts().messages.empty());
}

TEST_F(MainWindowJobTest, CancelDuringTheCrcCheckChecksNoFurtherPiece) {
  // The job hook would hold the load until a stop, so the check would not be reached with it in
  // place.
  window->GetDocument().SetJobHook(nullptr, nullptr);
  SVerifyGate gate;
  window->GetDocument().SetVerifyHook(HoldFirstVerifiedPiece, &gate);
  // Waits for the dialog as well, since Cancel goes through it.
  RunScript({[&gate] {
    if (!gate.holding || !CWaitDialog::GetActive()) return false;
    CWaitDialog::GetActive()->Cancel();
    return true;
  }});
  const ULONGLONG start = GetTickCount64();
  EXPECT_FALSE(window->OpenBackupFile(CString(U(path.c_str()))));
  // Half of the gate's own 60 seconds, so a stop that never reached the worker fails here.
  EXPECT_LT(GetTickCount64() - start, 30000u);
  EXPECT_TRUE(gui_test::ScriptDone());
  EXPECT_EQ(gate.pieces, 1);  // the check ended at the piece the stop came in
  EXPECT_TRUE(Prompts().messages.empty());
  EXPECT_FALSE(window->GetDocument().IsOpen());
  EXPECT_TRUE(IsWindowEnabled(window->GetHwnd()));
  // The gate is a local while the document lives on until TearDown, so the hook must not keep its
  // address.
  window->GetDocument().SetVerifyHook(nullptr, nullptr);
}

TEST(WaitDialogTest, ReportsFinishedOnlyWhenTheEventIsSet) {
  // A manual-reset event: it stays set after the wait, until ResetEvent clears it for the second
  // dialog.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  HWND owner = CreateWindowExW(0, L"Static", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  CWaitDialog wait;
  // The step runs inside the dialog's own message loop and plays the part of the finished job.
  RunScript({[event] { return SetEvent(event) != FALSE; }});
  EXPECT_TRUE(wait.RunUntilSignalled(owner, event, u"Working"));
  EXPECT_TRUE(IsWindowEnabled(owner));
  ResetEvent(event);
  CWaitDialog second;
  RunScript({[] {
    HWND dialog = gui_test::FindDialogWithControl(IDC_WAIT_TEXT);
    if (!dialog) return false;
    DestroyWindow(dialog);  // gone without the event
    return true;
  }});
  // The end of the dialog must not pass for the end of the job, or a caller would go on while a
  // worker still runs.
  EXPECT_FALSE(second.RunUntilSignalled(owner, event, u"Working"));
  // The owner has to be enabled again on this way out too, or it would take no more input.
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
  CloseHandle(event);
  RunScript({});
}

TEST_F(MainWindowTest, MinimumTrackingSizeIs500By400) {
  MINMAXINFO info{};
  SendMessageW(window->GetHwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 500);
  EXPECT_EQ(info.ptMinTrackSize.y, 400);
  // The system asks for the minimum on a resize by code as well, so the smaller size is raised.
  SetWindowPos(window->GetHwnd(), nullptr, 0, 0, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT rc{};
  GetWindowRect(window->GetHwnd(), &rc);
  EXPECT_GE(rc.right - rc.left, 500);
  EXPECT_GE(rc.bottom - rc.top, 400);
}

TEST_F(MainWindowTest, SplitterIsClampedAndDragsFromThePressPoint) {
  SetWindowPos(window->GetHwnd(), nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
  HWND main = window->GetHwnd();
  HWND bar = window->GetSplitter().GetHwnd();
  RECT client{};
  GetClientRect(main, &client);
  // The distance travels as a signed 16-bit value in the low word, hence the casts. It counts from
  // where the bar stands, and -5000 lies beyond any left limit.
  const LPARAM far_left = MAKELPARAM(WORD(short(-5000)), 0);
  SendMessageW(main, WM_SPLITTER_NOTIFY, kSplitterDragDone, far_left);
  EXPECT_EQ(ChildRect(bar).left, 8);
  EXPECT_EQ(ChildRect(window->GetTree()).right, 8);
  SendMessageW(main, WM_SPLITTER_NOTIFY, kSplitterDragDone, MAKELPARAM(5000, 0));
  // The right limit is 12 pixels from the client edge, the left one 8.
  EXPECT_EQ(ChildRect(bar).left, client.right - 12);
  EXPECT_EQ(ChildRect(window->GetList()).left, client.right - 12 + kSplitterWidth);

  // Moves back from the right limit to 200: with a client width of 884 the bar stands at 872, and
  // a distance of -672 leaves 200.
  SendMessageW(main, WM_SPLITTER_NOTIFY, kSplitterDragDone,
               MAKELPARAM(WORD(short(-(client.right - 12 - 200))), 0));
  ASSERT_EQ(ChildRect(bar).left, 200);
  // Press and lose the capture before any move: the bar stays.
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 50));
  EXPECT_TRUE(window->GetSplitter().IsDragging());
  ReleaseCapture();
  // Sent by hand as well, so the bar is told of the loss in any case.
  SendMessageW(bar, WM_CAPTURECHANGED, 0, 0);
  EXPECT_FALSE(window->GetSplitter().IsDragging());
  EXPECT_EQ(ChildRect(bar).left, 200);
  // Press, move and release: the bar moves by the distance from the press.
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 50));
  SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 50));
  // During the drag a separate window shows the new place.
  EXPECT_TRUE(IsWindowVisible(window->GetSplitter().GetDragHwnd()));
  EXPECT_EQ(ChildRect(bar).left, 200);  // the bar itself waits for the release
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(40, 50));
  EXPECT_EQ(ChildRect(bar).left, 238);
  EXPECT_FALSE(IsWindowVisible(window->GetSplitter().GetDragHwnd()));
  // Keys: 5 pixels left and right; up and down do nothing on this bar.
  SendMessageW(bar, WM_KEYDOWN, VK_RIGHT, 0);
  // One step of 5 from 238; the two steps to the left below then lead to 233.
  EXPECT_EQ(ChildRect(bar).left, 243);
  SendMessageW(bar, WM_KEYDOWN, VK_LEFT, 0);
  SendMessageW(bar, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(ChildRect(bar).left, 233);
  SendMessageW(bar, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(ChildRect(bar).left, 233);
  // The panes follow the bar.
  EXPECT_EQ(ChildRect(window->GetTree()).right, 233);
  EXPECT_EQ(ChildRect(window->GetList()).left, 233 + kSplitterWidth);
  EXPECT_EQ(ChildRect(window->GetSummary().GetHwnd()).left, 233 + kSplitterWidth);
}

// Other programs may find the viewer's windows by their class names.
TEST_F(MainWindowTest, WindowsAreOfTheirOwnClasses) {
  HWND main = window->GetHwnd();
  wchar_t name[80] = {};
  GetClassNameW(main, name, 80);
  EXPECT_STREQ(name, L"QorBackupUnpack_{5B86509D-86AD-43F2-84C1-7D2E42BC3C6E}");
  struct SClassCase {
    HWND window;
    const wchar_t* name;
    // Either a brush handle or a system colour index plus one, both of which a window class
    // accepts; they are compared as plain values.
    HBRUSH brush;
    // Whether the class asks for a full repaint when its width or height changes.
    bool redraw;
  };
  const SClassCase cases[] = {
      {main, L"QorBackupUnpack_{5B86509D-86AD-43F2-84C1-7D2E42BC3C6E}", GetSysColorBrush(COLOR_BTNFACE),
       false},
      {window->GetSummary().GetHwnd(), L"{B76C1560-7F50-43B9-A57A-005F9EEBCA5B}",
       reinterpret_cast<HBRUSH>(INT_PTR(COLOR_BTNFACE + 1)), true},
      {window->GetSplitter().GetHwnd(), L"Splitter_{E959A579-70AE-414F-BB58-F4715FD65206}",
       static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), false},
      {FindWindowExW(main, nullptr, L"{F9C8BFFC-2FEA-4323-AAF7-CB712C7ED565}", nullptr),
       L"{F9C8BFFC-2FEA-4323-AAF7-CB712C7ED565}", reinterpret_cast<HBRUSH>(INT_PTR(COLOR_WINDOW + 1)), false},
      {FindWindowExW(main, nullptr, L"{F67FFEB9-AA3C-4DA2-ABE8-212F8C8B3A97}", nullptr),
       L"{F67FFEB9-AA3C-4DA2-ABE8-212F8C8B3A97}", GetSysColorBrush(COLOR_BTNFACE), false},
  };
  for (const SClassCase& c : cases) {
    ASSERT_NE(c.window, nullptr) << c.name;
    GetClassNameW(c.window, name, 80);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(GetClassLongPtrW(c.window, GCLP_HBRBACKGROUND)), c.brush) << c.name;
    EXPECT_EQ((GetClassLongW(c.window, GCL_STYLE) & (CS_HREDRAW | CS_VREDRAW)) != 0, c.redraw) << c.name;
    // LoadCursorW returns the same shared handle for a system cursor each time, so the handles can
    // be compared.
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(c.window, GCLP_HCURSOR)),
              LoadCursorW(nullptr, IDC_ARROW))
        << c.name;
  }
}

TEST_F(MainWindowTest, ColumnsStartWideEnoughForTheirTextsAndKeepTheUsersWidths) {
  const std::wstring path = folder.Write(L"columns.qorbkp", testkit::BuildSampleBackup({}));
  // The smallest window is used because there a column's share of the width is narrower than its
  // texts.
  SetWindowPos(window->GetHwnd(), nullptr, 0, 0, kMinTrackWidth, kMinTrackHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  window->SetFileToOpen(CString(U(path.c_str())));
  ASSERT_TRUE(PumpUntil([&] { return window->GetDocument().IsOpen(); }));
  HWND tree = window->GetTree();
  HWND list = window->GetList();
  TreeView_SelectItem(tree, window->GetRegistryRoot());
  ASSERT_EQ(window->GetListMode(), LIST_MODE_REGISTRY);
  RECT client{};
  GetClientRect(list, &client);
  // Checks the premise: a fifth of the list would cut off this type name, so the widths below
  // cannot come from the share alone.
  ASSERT_LT(client.right * 20 / 100, ListView_GetStringWidth(list, L"REG_EXPAND_SZ"));  // the share is too narrow
  EXPECT_GE(ListView_GetColumnWidth(list, 1), ListView_GetStringWidth(list, L"REG_EXPAND_SZ") + 12);
  EXPECT_GE(ListView_GetColumnWidth(list, 0), ListView_GetStringWidth(list, L"Name") + 12);

  // A width the user chose stays, in its mode, across other modes and a
  // reopened file.
  ListView_SetColumnWidth(list, 1, 31);
  TreeView_SelectItem(tree, window->GetFilesRoot());
  ASSERT_EQ(window->GetListMode(), LIST_MODE_FILES);
  // The width belongs to the registry mode, so the same column in the files mode does not take it
  // over.
  EXPECT_NE(ListView_GetColumnWidth(list, 1), 31);
  // Fills the tree and the list anew, which must not bring back the starting widths.
  ASSERT_TRUE(window->OpenBackupFile(CString(U(path.c_str()))));
  TreeView_SelectItem(tree, window->GetRegistryRoot());
  ASSERT_EQ(window->GetListMode(), LIST_MODE_REGISTRY);
  EXPECT_EQ(ListView_GetColumnWidth(list, 1), 31);
}

TEST_F(MainWindowTest, SummaryPaneSitsUnderTheListAtTheLineHeight) {
  SetWindowPos(window->GetHwnd(), nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT list = ChildRect(window->GetList());
  const RECT pane = ChildRect(window->GetSummary().GetHwnd());
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(dpi, 96);  // the expectations below are those of 96 DPI
  EXPECT_EQ(ScaleForDpiY(16), 16);
  // 5 * 16 + 40 = 120.
  EXPECT_EQ(pane.bottom - pane.top, 120);  // five lines of 16 pixels and 40
  EXPECT_EQ(pane.top - list.bottom, 2);
  const RECT status = ChildRect(window->GetStatusBar());
  EXPECT_EQ(pane.bottom, status.top);
  // A client area below 16 pixels leaves the panes where they were.
  SendMessageW(window->GetHwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 10));
  const RECT after = ChildRect(window->GetSummary().GetHwnd());
  EXPECT_EQ(after.top, pane.top);
}

TEST_F(MainWindowTest, LastExtractFolderIsReadFromTheSettings) {
  {
    // The block closes the key before the second window is created.
    CJyxRegKey key(true);
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, kUnpackSettingsKey));
    ASSERT_TRUE(key.SetString(L"LastExtractDir", L"C:\\Extracted"));
  }
  // The fixture's window was created before the value was written, so a new one is needed to read
  // it.
  CMainWnd second;
  ASSERT_TRUE(second.Create());
  EXPECT_EQ(Wide(second.GetLastExtractDir()), L"C:\\Extracted");
  // The object is a local, so its window has to be gone before the test returns.
  DestroyWindow(second.GetHwnd());
  gui_test::DrainMessages();
  CJyxRegKey key;
  ASSERT_TRUE(key.OpenForWriting(HKEY_LOCAL_MACHINE, kUnpackSettingsKey));
  // Removed so that windows created in later tests do not find it.
  RegDeleteValueW(key.GetHandle(), L"LastExtractDir");
}

TEST(ViewTempFolderWin32Test, ProcessesThatRunAreToldFromThoseThatEnded) {
  EXPECT_TRUE(IsProcessRunning(GetCurrentProcessId()));
  PROCESS_INFORMATION ended{};
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // An array and not a literal, because CreateProcessW may write into the command line.
  wchar_t command[] = L"cmd.exe /c exit";
  ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &ended));
  // The process has to be over before its handles are closed, or its id would still be that of a
  // running one.
  WaitForSingleObject(ended.hProcess, 30000);
  CloseHandle(ended.hThread);
  CloseHandle(ended.hProcess);  // the last handle: the id is free again
  EXPECT_FALSE(IsProcessRunning(ended.dwProcessId));
}

TEST_F(MainWindowTest, FolderOfViewedFilesIsThisProcessesAndGoesWithTheWindow) {
  const std::wstring temp = Wide(window->GetViewTempFolder());
  ASSERT_FALSE(temp.empty());
  wchar_t id[16] = {};
  // Eight upper-case hexadecimal digits after an underscore: process 4660 gives "_00001234".
  wsprintfW(id, L"_%08X", GetCurrentProcessId());
  EXPECT_NE(temp.find(id), std::wstring::npos);
  // Succeeds only if the folder is not there yet, so the window has named it without creating it.
  ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
  // With a file inside, the folder cannot go by a plain removal; its contents have to be deleted
  // first.
  HANDLE file = CreateFileW((temp + L"\\shown.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The file was opened without sharing, so an open handle would keep it from being deleted.
  CloseHandle(file);
  DestroyWindow(window->GetHwnd());
  gui_test::DrainMessages();
  delete window;
  // This one is not created, so it has no window for TearDown to destroy.
  window = new CMainWnd();  // TearDown deletes this one
  EXPECT_EQ(GetFileAttributesW(temp.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
