// What a user does with the mouse and the menus under Wine: a double click
// on the rows of every list that opens something, a right click in the tree
// on an item that is not selected, the toolbar's Extract button pressed,
// extraction through the tree menu of a backup without an item index, and
// the About box.

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/sys/file.h"
#include "foundation/sys/temp.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/reg_key.h"
#include "resources/viewer/resource.h"
#include "testkit/sample_backup.h"
#include "testkit/win32/gui_test_util.h"
#include "viewer/list_modes.h"
#include "viewer/win32/main_wnd.h"

namespace {

using gui_test::Prompts;
using gui_test::PumpUntil;
using gui_test::RunScript;
using gui_test::Wide;

std::wstring CellText(HWND list, int row, int column) {
  wchar_t buffer[512] = {};
  ListView_GetItemText(list, row, column, buffer, 512);
  return buffer;
}

int FindRow(HWND list, const std::wstring& text) {
  for (int row = 0; row < ListView_GetItemCount(list); ++row)
    if (CellText(list, row, 0) == text) return row;
  return -1;
}

LPARAM Centre(const RECT& rc) {
  return MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

// A double click on a row as the mouse makes it: the row is selected by the
// first click, the second one activates it.
void DoubleClickRow(HWND list, int row) {
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  RECT rc{};
  ListView_GetItemRect(list, row, &rc, LVIR_LABEL);
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, Centre(rc));
}

std::string ReadText(const std::u16string& path) {
  CJyxFile file;
  uint64_t size = 0;
  if (!file.OpenRead(path.c_str()) || !file.GetSize(&size)) return {};
  std::string bytes(size_t(size), '\0');
  uint32_t done = 0;
  if (size > 0 && !file.Read(bytes.data(), uint32_t(size), &done)) return {};
  return bytes;
}

void ForgetLastExtractDir() {
  CJyxRegKey key;
  if (key.OpenForWriting(HKEY_LOCAL_MACHINE, kUnpackSettingsKey))
    RegDeleteValueW(key.GetHandle(), L"LastExtractDir");
}

// A window with the sample backup (standard PIM data and messages) open.
class UserFlowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_test::InstallPromptHooks();
    Prompts().Reset();
    ASSERT_TRUE(JyxCreateTempFolder(folder));
    window = new CMainWnd();
    ASSERT_TRUE(window->Create());
  }
  void TearDown() override {
    RunScript({});
    if (window->GetHwnd()) DestroyWindow(window->GetHwnd());
    gui_test::DrainMessages();
    delete window;
    JyxRemoveTree(folder.c_str());
    ForgetLastExtractDir();
  }
  void Open(const testkit::SSampleBackupOptions& options) {
    const std::u16string backup = folder + u"\\flows.qorbkp";
    const std::vector<uint8_t> bytes = testkit::BuildSampleBackup(options);
    CJyxFile file;
    ASSERT_TRUE(file.Create(backup.c_str()) && file.Write(bytes.data(), uint32_t(bytes.size())) && file.Close());
    window->SetFileToOpen(CString(backup.c_str()));
    ASSERT_TRUE(PumpUntil([this] { return window->GetDocument().IsOpen(); }));
    gui_test::DrainMessages();
  }
  void OpenStandard() {
    testkit::SSampleBackupOptions options;
    testkit::UseStandardPimAndMessages(options);
    Open(options);
    // The standard volumes hold damaged records on purpose, which the open
    // tells (failure_report_test.cpp); what a flow tells comes after it.
    ASSERT_EQ(Prompts().messages.size(), 1u);
    Prompts().messages.clear();
    Prompts().messageOwners.clear();
    Prompts().messageCaptions.clear();
  }
  HTREEITEM SelectPath(const std::vector<std::wstring>& texts) {
    return gui_test::SelectTreePath(window->GetTree(), texts);
  }


  CMainWnd* window = nullptr;
  std::u16string folder;
};

// One row whose double click opens a view: where it is, the dialog that
// opens (by its caption) and one row of it (label and value; for the
// message view the address).
struct SViewCase {
  std::vector<std::wstring> treePath;
  std::wstring row;
  int mode;
  std::wstring caption;
  std::wstring label;
  std::wstring value;
};

TEST_F(UserFlowsTest, DoubleClickOnARowOfEveryItemListOpensItsView) {
  OpenStandard();
  const SViewCase cases[] = {
      {{L"Text Messages", L"Inbox"}, L"Hello  World", LIST_MODE_SMS, L"View Sms", L"", L"+4930111"},
      {{L"PIM Data", L"Speed Dial"}, L"Home", LIST_MODE_SPEED_DIAL, L"View Speed Dial", L"Name:", L"Home"},
      {{L"PIM Data", L"Contacts"}, L"Berg, Anna", LIST_MODE_CONTACTS, L"View Contact", L"File as:", L"Berg, Anna"},
      {{L"PIM Data", L"Tasks"}, L"File taxes", LIST_MODE_TASKS, L"View Task", L"Subject:", L"File taxes"},
      {{L"PIM Data", L"Call Log"}, L"+4930111", LIST_MODE_CALL_LOG, L"View Call Log Entry", L"Name:", L"Home"},
      {{L"PIM Data", L"Appointments"}, L"Team meeting", LIST_MODE_APPOINTMENTS, L"View Appointment", L"Location:",
       L"Room 4"},
  };
  for (const SViewCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode);
    ASSERT_NE(SelectPath(c.treePath), nullptr);
    ASSERT_EQ(window->GetListMode(), c.mode);
    const int row = FindRow(window->GetList(), c.row);
    ASSERT_GE(row, 0);
    std::wstring caption, value;
    bool found = false;
    RunScript({[&] {
      // The details list and the message text share their id.
      HWND dialog = gui_test::FindDialogWithControl(IDC_DETAILS_LIST);
      if (!dialog) return false;
      EXPECT_EQ(GetWindow(dialog, GW_OWNER), window->GetHwnd());
      caption = Wide(GetWindowTextString(dialog));
      if (HWND address = GetDlgItem(dialog, IDC_SMS_ADDRESS)) {
        value = Wide(GetWindowTextString(address));
        found = c.label.empty();
      } else if (HWND list = GetDlgItem(dialog, IDC_DETAILS_LIST)) {
        const int at = FindRow(list, c.label);
        found = at >= 0;
        if (found) value = CellText(list, at, 1);
      }
      PostMessageW(dialog, WM_CLOSE, 0, 0);
      return true;
    }});
    DoubleClickRow(window->GetList(), row);
    EXPECT_TRUE(gui_test::ScriptDone());
    EXPECT_EQ(caption, c.caption);
    EXPECT_TRUE(found);
    EXPECT_EQ(value, c.value);
    RunScript({});
  }
}

TEST_F(UserFlowsTest, DoubleClickOnARegistryFolderRowOpensItInTheTree) {
  OpenStandard();
  HWND tree = window->GetTree();
  ASSERT_NE(SelectPath({L"Registry", L"HKEY_LOCAL_MACHINE", L"Software"}), nullptr);
  const int row = FindRow(window->GetList(), L"Velmora");
  ASSERT_GE(row, 0);
  DoubleClickRow(window->GetList(), row);
  HTREEITEM selected = TreeView_GetSelection(tree);
  EXPECT_EQ(Wide(GetTreeItemText(tree, selected)), L"Velmora");
  EXPECT_EQ(Wide(GetTreeItemText(tree, TreeView_GetParent(tree, selected))), L"Software");
  EXPECT_EQ(window->GetListMode(), LIST_MODE_REGISTRY);
  EXPECT_GE(FindRow(window->GetList(), L"Language"), 0);
  // A value row does nothing.
  DoubleClickRow(window->GetList(), FindRow(window->GetList(), L"Language"));
  EXPECT_EQ(TreeView_GetSelection(tree), selected);
  EXPECT_TRUE(Prompts().messages.empty());
}

TEST_F(UserFlowsTest, RightClickInTheTreeSelectsTheItemUnderTheMouse) {
  OpenStandard();
  HWND tree = window->GetTree();
  TreeView_SelectItem(tree, window->GetFilesRoot());
  RECT rc{};
  ASSERT_TRUE(TreeView_GetItemRect(tree, window->GetRegistryRoot(), &rc, TRUE));
  // The control's handling of the press waits, in a loop of its own, for
  // the release as the next message in the queue, before it looks at the
  // capture: both are posted, so that nothing can come between them.
  PostMessageW(tree, WM_RBUTTONDOWN, MK_RBUTTON, Centre(rc));
  PostMessageW(tree, WM_RBUTTONUP, 0, Centre(rc));
  ASSERT_TRUE(PumpUntil([] { return !Prompts().menus.empty(); }));
  EXPECT_EQ(TreeView_GetSelection(tree), window->GetRegistryRoot());
  EXPECT_EQ(window->GetListMode(), LIST_MODE_REGISTRY);  // the list followed
  EXPECT_EQ(Prompts().menus, std::vector<UINT>{IDR_MENU_TREE_REGISTRY});
}

TEST_F(UserFlowsTest, ToolbarExtractButtonExportsWhatHasTheFocus) {
  OpenStandard();
  ASSERT_NE(SelectPath({L"Text Messages", L"Inbox"}), nullptr);
  SetFocus(window->GetTree());
  const std::u16string csv = folder + u"\\inbox.csv";
  Prompts().saveAnswers = {csv};
  HWND toolbar = window->GetToolbar();
  ASSERT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_EXTRACT, 0));
  RECT rc{};
  ASSERT_TRUE(SendMessageW(toolbar, TB_GETRECT, ID_EXTRACT, reinterpret_cast<LPARAM>(&rc)));
  // Press and release both sent, right after the focus was given: the
  // button pairs them through the capture it takes on the press, and from
  // the focus to the command no message is dispatched that could take the
  // capture, or the activation and with it the focus the button acts on
  // (another program on the display may take it at any time).
  SendMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, Centre(rc));
  SendMessageW(toolbar, WM_LBUTTONUP, 0, Centre(rc));
  ASSERT_EQ(Prompts().saveDialogs.size(), 1u);
  gui_test::DrainMessages();
  EXPECT_EQ(Prompts().saveDialogs[0].title, u"Export Sms");
  EXPECT_EQ(Prompts().saveDialogs[0].defaultExtension, u"csv");
  const std::string text = ReadText(csv);
  EXPECT_NE(text.find("Hello"), std::string::npos);
  EXPECT_TRUE(Prompts().messages.empty());
}

TEST_F(UserFlowsTest, TreeMenuExtractsABackupWithoutAnItemIndex) {
  testkit::SSampleBackupOptions options;
  options.itemIndex = false;
  Open(options);
  HWND tree = window->GetTree();
  ASSERT_NE(window->GetFilesRoot(), nullptr);
  EXPECT_EQ(TreeView_GetChild(tree, window->GetFilesRoot()), nullptr);  // nothing to browse
  TreeView_SelectItem(tree, window->GetFilesRoot());
  const std::u16string out = folder + u"\\out";
  ASSERT_TRUE(JyxCreateFolder(out.c_str()));
  Prompts().browseAnswers = {out};
  NMHDR click{};
  click.hwndFrom = tree;
  click.idFrom = UINT_PTR(GetDlgCtrlID(tree));
  click.code = NM_RCLICK;
  SendMessageW(window->GetHwnd(), WM_NOTIFY, click.idFrom, reinterpret_cast<LPARAM>(&click));
  gui_test::DrainMessages();
  EXPECT_EQ(Prompts().menus, std::vector<UINT>{IDR_MENU_TREE_FILES});
  // The menu's item, as the menu sends it.
  SendMessageW(window->GetHwnd(), WM_COMMAND, MAKEWPARAM(ID_TREE_EXTRACT, 0), 0);
  EXPECT_EQ(Prompts().browseStarts.size(), 1u);
  EXPECT_EQ(ReadText(out + u"\\My Documents\\notes.txt"), "Shopping: milk, bread, coffee.\r\n");
  EXPECT_EQ(ReadText(out + u"\\Windows\\startup.ini"), "[Startup]\r\nRun=1\r\n");
  EXPECT_TRUE(Prompts().messages.empty());
}

TEST_F(UserFlowsTest, AboutBoxShowsTheVersionAndCloses) {
  gui_test::DrainMessages();  // the Open command of the creation (cancelled)
  std::wstring caption, version;
  RunScript({[&] {
    HWND about = gui_test::FindDialogWithControl(IDC_ABOUT_VERSION);
    if (!about) return false;
    caption = Wide(GetWindowTextString(about));
    version = Wide(GetWindowTextString(GetDlgItem(about, IDC_ABOUT_VERSION)));
    SendMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  }});
  SendMessageW(window->GetHwnd(), WM_COMMAND, MAKEWPARAM(ID_HELP_ABOUT, 0), 0);
  EXPECT_TRUE(gui_test::ScriptDone());
  EXPECT_EQ(caption, L"About QOR Backup Unpack");
  EXPECT_EQ(version, L"Version 2.1.0, Build 3536");
  EXPECT_EQ(gui_test::FindDialogWithControl(IDC_ABOUT_VERSION), nullptr);
}

}  // namespace
