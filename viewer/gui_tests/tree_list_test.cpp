// The tree, the list and their commands driven in-process under Wine: the
// context menu of every kind of item, the Extract button that agrees with
// it, lazy folders, opening a folder row, a standalone "pim.vol" and the
// backup comment.

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <string>
#include <vector>

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/ui_hooks.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "testkit/archive_writer.h"
#include "testkit/backup_builder.h"
#include "testkit/pim_fixture.h"
#include "testkit/sample_backup.h"
#include "testkit/win32/gui_test_util.h"
#include "viewer/win32/main_wnd.h"

namespace {

using gui_test::CTempFolder;
using gui_test::PumpUntil;
using gui_test::RunScript;
using gui_test::Wide;

// AnswerOpen has no parameter for the answer, so the test leaves the path here before it sends the
// command that asks for a file.
std::wstring g_openAnswer;
CString AnswerOpen(HWND, const CString&, const CString&) { return CString(U(g_openAnswer.c_str())); }

HTREEITEM FindChild(HWND tree, HTREEITEM parent, const std::wstring& text) {
  return gui_test::FindTreeChild(tree, parent, text);
}

// Counts direct children only, and a lazy folder's placeholder counts as one: an unexpanded folder
// gives 1, not 0.
int ChildCount(HWND tree, HTREEITEM parent) {
  int count = 0;
  for (HTREEITEM item = TreeView_GetChild(tree, parent); item; item = TreeView_GetNextSibling(tree, item)) ++count;
  return count;
}

// The text of a row's first column (GetListItemText reads the second).
std::wstring RowText(HWND list, int row) {
  // Zeroed, so that a read that yields nothing compares as an empty text; a text longer than 511
  // characters comes back cut.
  wchar_t buffer[512] = {};
  ListView_GetItemText(list, row, 0, buffer, 512);
  return buffer;
}

// The whole text must match, case included. With duplicates the topmost row wins; -1 means no such
// row or an empty list.
int FindRow(HWND list, const std::wstring& text) {
  for (int i = 0; i < ListView_GetItemCount(list); ++i)
    if (RowText(list, i) == text) return i;
  return -1;
}

// Asks the toolbar itself, without pumping messages first, so the button has to be up to date as
// soon as the change of focus or selection returns.
bool ExtractEnabled(CMainWnd* window) {
  return SendMessageW(window->GetToolbar(), TB_ISBUTTONENABLED, ID_EXTRACT, 0) != 0;
}

// Every test gets a window and a temporary folder of its own. The folder is a member, so it is
// destroyed only after TearDown has destroyed the window that may still have a file from it open.
class TreeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks come before the window, so that a prompt raised during its creation already meets
    // them.
    gui_test::InstallPromptHooks();
    gui_test::Prompts().Reset();
    window = new CMainWnd();
    ASSERT_TRUE(window->Create());
  }
  void TearDown() override {
    // The order matters: the window goes first, messages left by its destruction are handled while
    // the object still exists, and only then is the object deleted. A test may have closed the
    // window already, hence the check.
    if (window->GetHwnd()) DestroyWindow(window->GetHwnd());
    gui_test::DrainMessages();
    delete window;
    // An empty script replaces whatever a failed test left waiting, so that no step with
    // references to its dead locals reaches the next test.
    RunScript({});
  }
  void OpenSample(const std::u16string& comment = u"", bool commentDamaged = false) {
    testkit::SSampleBackupOptions options;
    options.comment = comment;
    options.commentDamaged = commentDamaged;
    testkit::UseStandardPimAndMessages(options);
    const std::wstring path = folder.Write(L"tree.qorbkp", testkit::BuildSampleBackup(options));
    window->SetFileToOpen(CString(U(path.c_str())));
    // The open is not finished when SetFileToOpen returns, so messages are pumped until the
    // document reports it; what the open left in the queue is handled after that. A failed
    // assertion here returns from this helper only, not from the test.
    ASSERT_TRUE(PumpUntil([&] { return window->GetDocument().IsOpen(); }));
    gui_test::DrainMessages();
  }
  // Selects the tree item that texts name from the top level down,
  // expanding each step; null when a step is missing.
  HTREEITEM SelectPath(const std::vector<std::wstring>& texts) {
    return gui_test::SelectTreePath(window->GetTree(), texts);
  }

  // Sends what a common control would send its parent: the control's id in wParam and the header's
  // address in lParam. For a larger structure pass its own hdr, which is the first member, so that
  // the receiver can cast back to the whole. The call returns after the window has handled it; the
  // control itself takes no part.
  void Notify(HWND from, NMHDR& header, UINT code) {
    header.hwndFrom = from;
    header.idFrom = UINT_PTR(GetDlgCtrlID(from));
    header.code = code;
    SendMessageW(window->GetHwnd(), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
  }
  void SelectRow(int row) {
    ListView_SetItemState(window->GetList(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // A real right click selects the row before the notification goes out. Only the notification is
  // imitated here, so the selection has to be made by hand.
  void RightClickRow(int row) {
    SelectRow(row);
    NMITEMACTIVATE click{};
    click.iItem = row;
    Notify(window->GetList(), click.hdr, NM_RCLICK);
  }

  CMainWnd* window = nullptr;
  CTempFolder folder{L"Tree List"};
};

// Menu and button are separate expectations because they can differ: Appointments has a menu, yet
// nothing to extract.
struct SMenuCase {
  std::vector<std::wstring> treePath;
  std::wstring row;  // empty: the right click is on the tree item
  UINT menu;         // 0: no menu
  bool extract;      // the Extract button with the focus there
};

TEST_F(TreeListTest, RightClickOffersTheMenuOfItsItemAndExtractAgrees) {
  OpenSample();
  const std::wstring unnamed = Wide(LoadLocalizedString(IDS_UNNAMED));
  const SMenuCase cases[] = {
      {{L"Files"}, L"", IDR_MENU_TREE_FILES, true},
      {{L"Files", L"My Documents"}, L"", IDR_MENU_TREE_FILES, true},
      {{L"Registry", L"HKEY_LOCAL_MACHINE"}, L"", IDR_MENU_TREE_REGISTRY, true},
      {{L"Text Messages"}, L"", 0, false},
      {{L"Text Messages", L"Inbox"}, L"", IDR_MENU_SMS_FOLDER, true},
      {{L"PIM Data"}, L"", 0, false},
      {{L"PIM Data", L"Contacts"}, L"", IDR_MENU_CONTACTS, true},
      {{L"PIM Data", L"Appointments"}, L"", IDR_MENU_APPOINTMENTS, false},
      {{L"PIM Data", L"Tasks"}, L"", 0, false},
      {{L"Files", L"My Documents"}, L"notes.txt", IDR_MENU_LIST_FILES, true},
      {{L"Files", L"My Documents"}, L"Photos", IDR_MENU_LIST_FILES, true},
      {{L"Files"}, L"pim.vol", IDR_MENU_LIST_FILES, true},
      {{L"Registry", L"HKEY_LOCAL_MACHINE", L"Software"}, L"Velmora", IDR_MENU_LIST_REGISTRY, true},
      {{L"Registry", L"HKEY_LOCAL_MACHINE", L"Software", L"Velmora"}, L"Language", 0, false},
      {{L"Registry", L"HKEY_LOCAL_MACHINE", L"Software", L"Velmora"}, L"Counter", IDR_MENU_LIST_REGISTRY, true},
      {{L"Text Messages", L"Inbox"}, L"Hello  World", IDR_MENU_SMS, true},
      {{L"PIM Data", L"Contacts"}, L"Berg, Anna", IDR_MENU_CONTACT, true},
      {{L"PIM Data", L"Appointments"}, L"Team meeting", IDR_MENU_APPOINTMENT, false},
      {{L"PIM Data", L"Tasks"}, L"File taxes", 0, false},
      {{L"PIM Data", L"Speed Dial"}, L"Home", 0, false},
  };
  for (const SMenuCase& c : cases) {
    const std::wstring name = c.treePath.back() + L" / " + c.row;
    // Cleared for each case, so that the comparison of the whole vector below also catches a
    // second menu or one left from the case before.
    gui_test::Prompts().menus.clear();
    ASSERT_NE(SelectPath(c.treePath), nullptr) << name;
    if (c.row.empty()) {
      SetFocus(window->GetTree());
      NMHDR click{};
      Notify(window->GetTree(), click, NM_RCLICK);
    } else {
      const int row = FindRow(window->GetList(), c.row);
      ASSERT_GE(row, 0) << name;
      SetFocus(window->GetList());
      RightClickRow(row);
    }
    // A menu of 0 expects an empty record, as for Tasks; any other id expects exactly one entry,
    // as {IDR_MENU_SMS_FOLDER} for Inbox.
    EXPECT_EQ(gui_test::Prompts().menus, c.menu ? std::vector<UINT>{c.menu} : std::vector<UINT>{}) << name;
    EXPECT_EQ(ExtractEnabled(window), c.extract) << name;
  }
  // The tree still has a selected item, but the focus is in neither the tree nor the list, so the
  // button must go grey.
  SetFocus(window->GetSummary().GetHwnd());
  EXPECT_FALSE(ExtractEnabled(window));
}

TEST_F(TreeListTest, LazyFolderIsFilledOnceAndFolderRowSelectsItsTreeItem) {
  OpenSample();
  HWND tree = window->GetTree();
  HTREEITEM documents = FindChild(tree, window->GetFilesRoot(), L"My Documents");
  ASSERT_NE(documents, nullptr);
  // Before its first expansion the folder has only its placeholder.
  ASSERT_EQ(ChildCount(tree, documents), 1);
  EXPECT_EQ(GetTreeItemParam(tree, TreeView_GetChild(tree, documents)), 0);
  // Filling the folder again on a later expansion would show as a second Photos in the count
  // below.
  for (int i = 0; i < 2; ++i) {
    TreeView_Expand(tree, documents, TVE_EXPAND);
    TreeView_Expand(tree, documents, TVE_COLLAPSE);
  }
  TreeView_Expand(tree, documents, TVE_EXPAND);
  // The count is 1 before and after, first the placeholder and then Photos, so only the search by
  // name proves that the one replaced the other.
  EXPECT_EQ(ChildCount(tree, documents), 1);
  ASSERT_NE(FindChild(tree, documents, L"Photos"), nullptr);

  // The folder is collapsed and selected afresh, so that activating the row has to reach Photos
  // from a closed parent.
  TreeView_SelectItem(tree, window->GetFilesRoot());
  TreeView_Expand(tree, documents, TVE_COLLAPSE);
  TreeView_SelectItem(tree, documents);
  const int row = FindRow(window->GetList(), L"Photos");
  // Row 0 although the folder also holds notes.txt: folders are listed ahead of files.
  ASSERT_EQ(row, 0);
  SelectRow(row);
  NMITEMACTIVATE activate{};
  activate.iItem = row;
  Notify(window->GetList(), activate.hdr, LVN_ITEMACTIVATE);
  HTREEITEM selected = TreeView_GetSelection(tree);
  EXPECT_EQ(Wide(GetTreeItemText(tree, selected)), L"Photos");
  EXPECT_EQ(TreeView_GetParent(tree, selected), documents);
  EXPECT_EQ(FindRow(window->GetList(), L"trip.jpg"), 0);
  EXPECT_EQ(ListView_GetItemCount(window->GetList()), 1);
  EXPECT_EQ(window->GetListMode(), LIST_MODE_FILES);

  // A value row opens nothing and keeps the tree where it is.
  ASSERT_NE(SelectPath({L"Registry", L"HKEY_LOCAL_MACHINE", L"Software", L"Velmora"}), nullptr);
  selected = TreeView_GetSelection(tree);
  SelectRow(FindRow(window->GetList(), L"Language"));
  Notify(window->GetList(), activate.hdr, LVN_ITEMACTIVATE);
  EXPECT_EQ(TreeView_GetSelection(tree), selected);
  EXPECT_TRUE(gui_test::Prompts().shellOpens.empty());
}

TEST_F(TreeListTest, FolderNamedLikeThePlaceholderKeepsItsChildren) {
  testkit::CBackupBuilder b;
  // Parents come before their children. The middle folder bears slashes as its name and has a
  // child, so that losing it would also lose B.
  for (const char16_t* path : {u"\\A", u"\\A\\////////", u"\\A\\////////\\B"}) {
    b.BeginDirectory(3, path);
    b.EndDirectory(3);
  }
  testkit::CArchiveWriter writer;
  b.AddTo(writer, {});
  const std::wstring path = folder.Write(L"slashes.qorbkp", writer.Build().bytes);
  window->SetFileToOpen(CString(U(path.c_str())));
  ASSERT_TRUE(PumpUntil([&] { return window->GetDocument().IsOpen(); }));
  gui_test::DrainMessages();
  HWND tree = window->GetTree();
  HTREEITEM a = FindChild(tree, window->GetFilesRoot(), L"A");
  ASSERT_NE(a, nullptr);
  TreeView_Expand(tree, a, TVE_EXPAND);
  HTREEITEM slashes = FindChild(tree, a, L"////////");
  ASSERT_NE(slashes, nullptr);
  // The param tells the two apart, not the text: it is 0 on a placeholder and non-zero on a real
  // folder.
  EXPECT_NE(GetTreeItemParam(tree, slashes), 0);
  TreeView_Expand(tree, slashes, TVE_EXPAND);
  ASSERT_NE(FindChild(tree, slashes, L"B"), nullptr);
  // Expanding A again must not take its real child for the placeholder.
  TreeView_Expand(tree, a, TVE_COLLAPSE);
  TreeView_Expand(tree, a, TVE_EXPAND);
  // The same handle shows that the item was kept, not deleted and inserted again under the same
  // name.
  EXPECT_EQ(TreeView_GetChild(tree, a), slashes);
  EXPECT_EQ(ChildCount(tree, a), 1);
  EXPECT_NE(FindChild(tree, slashes, L"B"), nullptr);
}

TEST_F(TreeListTest, StandalonePimVolumeHasNoFilesNodeAndNoExtractAll) {
  g_openAnswer = folder.Write(L"pim.vol", testkit::BuildPimVolume(testkit::StandardPimTables()));
  SetOpenFileHook(AnswerOpen);
  gui_test::DrainMessages();
  // Sent, not posted: the hook answers and the volume is opened within this call, so the document
  // can be checked at once without pumping.
  SendMessageW(window->GetHwnd(), WM_COMMAND, ID_FILE_OPEN_PIM_VOL, 0);
  ASSERT_TRUE(window->GetDocument().IsOpen());
  EXPECT_FALSE(SendMessageW(window->GetToolbar(), TB_ISBUTTONENABLED, ID_EXTRACT_ALL, 0));
  EXPECT_EQ(window->GetFilesRoot(), nullptr);
  EXPECT_EQ(window->GetRegistryRoot(), nullptr);
  EXPECT_EQ(window->GetMessagesRoot(), nullptr);
  HWND tree = window->GetTree();
  ASSERT_NE(window->GetPimRoot(), nullptr);
  // First at the top level and without a sibling: the PIM node is the only root.
  EXPECT_EQ(TreeView_GetRoot(tree), window->GetPimRoot());
  EXPECT_EQ(TreeView_GetNextSibling(tree, window->GetPimRoot()), nullptr);
  // Contacts, Appointments, Tasks, Speed Dial and Call Log.
  EXPECT_EQ(ChildCount(tree, window->GetPimRoot()), 5);
  // The label stands with nothing after its space, as there is no backup date to show.
  EXPECT_EQ(Wide(window->GetSummary().GetLineText(1)), Wide(LoadLocalizedString(IDS_SUMMARY_DATE)) + L" ");
}

TEST_F(TreeListTest, ViewCommentShowsTheComment) {
  OpenSample(u"Before the trip");
  std::wstring shown;
  // The script has to be set before the command, because the send below returns only when the
  // dialog has closed. The step returns false until the dialog is up, which leaves it to be tried
  // again, and it copies the text before OK destroys the control.
  RunScript({[&] {
    HWND dialog = gui_test::FindDialogWithControl(IDC_COMMENT_TEXT);
    if (!dialog) return false;
    shown = Wide(GetWindowTextString(GetDlgItem(dialog, IDC_COMMENT_TEXT)));
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  }});
  SendMessageW(window->GetHwnd(), WM_COMMAND, ID_VIEW_COMMENT, 0);
  EXPECT_TRUE(gui_test::ScriptDone());
  EXPECT_EQ(shown, L"Before the trip");
}

TEST_F(TreeListTest, ViewCommentTellsADamagedCommentInsteadOfShowingItEmpty) {
  OpenSample(u"Before the trip", true);
  ASSERT_TRUE(IsWindowVisible(window->GetCommentButton()));
  // Opening the sample may already have recorded messages; the count below is to cover the command
  // alone.
  gui_test::Prompts().Reset();
  bool dialogShown = false;
  // This step is expected not to find its dialog. It is there so that a dialog shown by mistake
  // gets closed and the test fails instead of hanging.
  RunScript({[&] {
    HWND dialog = gui_test::FindDialogWithControl(IDC_COMMENT_TEXT);
    if (!dialog) return false;
    dialogShown = true;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  }});
  SendMessageW(window->GetHwnd(), WM_COMMAND, ID_VIEW_COMMENT, 0);
  // The step is still waiting when all goes well, and it refers to dialogShown, so it is dropped
  // before that variable goes out of scope.
  RunScript({});
  EXPECT_FALSE(dialogShown);
  ASSERT_EQ(gui_test::Prompts().messages.size(), 1u);
  EXPECT_EQ(gui_test::Prompts().messages[0], std::u16string(LoadLocalizedString(IDS_COMMENT_UNREADABLE).GetString()));
  // Owned by the main window, so that the message box blocks it and stays in front of it.
  EXPECT_EQ(gui_test::Prompts().messageOwners[0], window->GetHwnd());
}

}  // namespace
