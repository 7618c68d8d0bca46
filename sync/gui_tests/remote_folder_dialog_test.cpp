// The device-folder dialog run modally under Wine over the simulated device:
// the tree read on demand (folders only, sorted, placeholders, read again on
// every expansion), the start folder selected only by its exact names, OK
// with the root, New Folder's names and label editing, and the renames it
// refuses before the device is asked.

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <string>
#include <vector>

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "resources/sync/resource.h"
#include "sync/device_folders.h"
#include "sync/gui_tests/dialog_test_util.h"
#include "sync/win32/remote_select_folder_dlg.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using gui_test::RunScript;
using gui_test::Wide;

class RemoteFolderDialogTest : public DialogTestBase {
 protected:
  void SetUp() override {
    DialogTestBase::SetUp();
    Fixture(
        "folder \"\\Storage Card\\Backup\"\n"
        "folder \"\\Storage Card\\Archive\"\n"
        "folder \"\\My Documents\"\n"
        "file \"\\Storage Card\\Backup_1.exe\" size=10\n"
        "file \\readme.txt text=x");
  }

  using Step = std::function<void(HWND dialog, HWND tree)>;

  // Runs the dialog with start folder; once it is open, each step runs on a
  // tick of its own (so that what a step posts is handled before the next),
  // then Cancel closes the dialog unless a step ended it. The dialog's
  // result.
  INT_PTR RunDialog(const CString& start, const std::vector<Step>& steps,
                    CRemoteSelectFolderDlg* out = nullptr) {
    CRemoteSelectFolderDlg local(*m_link);
    CRemoteSelectFolderDlg& dialog = out ? *out : local;
    dialog.SetFolder(start);
    HWND window = nullptr;
    std::vector<std::function<bool()>> script{FindDialog(IDC_NEW_FOLDER, &window)};
    for (const Step& step : steps) {
      script.push_back([&window, step] {
        step(window, GetDlgItem(window, IDC_FOLDER_TREE));
        return true;
      });
    }
    script.push_back([&window] {
      if (IsWindowVisible(window)) Press(window, IDCANCEL);
      return true;
    });
    RunScript(script);
    return dialog.DoModal(IDD_REMOTE_SELECT_FOLDER, nullptr);
  }
  INT_PTR RunDialog(const CString& start, const Step& check, CRemoteSelectFolderDlg* out = nullptr) {
    return RunDialog(start, std::vector<Step>{check}, out);
  }

  // Edits item's label to text as the user would, ending with Enter.
  static void Rename(HWND tree, HTREEITEM item, const wchar_t* text) {
    HWND edit = reinterpret_cast<HWND>(SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item)));
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, text);
    TreeView_EndEditLabelNow(tree, FALSE);
  }
};

TEST_F(RemoteFolderDialogTest, TreeIsReadFromTheDeviceOnDemand) {
  std::wstring caption, rootText, top, card, backupChildren, afterNewDeviceFolder;
  bool collapsedKept = false;
  RunDialog(u"", [&](HWND dialog, HWND tree) {
    caption = Wide(GetWindowTextString(dialog));
    HTREEITEM root = TreeView_GetRoot(tree);
    rootText = Wide(GetTreeItemText(tree, root));
    top = ChildTexts(tree, root);
    HTREEITEM storage = ChildNamed(tree, root, L"Storage Card");
    card = ChildTexts(tree, storage);
    TreeView_Expand(tree, storage, TVE_EXPAND);
    card += L"/" + ChildTexts(tree, storage);
    backupChildren = ChildTexts(tree, ChildNamed(tree, storage, L"Backup"));
    // A folder made on the device meanwhile shows on the next expansion.
    Fixture("folder \"\\Storage Card\\Added\"");
    // As the user does it: the tree tells TVM_EXPAND only the first time.
    TreeView_SelectItem(tree, storage);
    SendMessageW(tree, WM_KEYDOWN, VK_LEFT, 0);
    collapsedKept = ChildTexts(tree, storage) == L"Archive|Backup" &&
                    (TreeView_GetItemState(tree, storage, TVIS_EXPANDED) & TVIS_EXPANDED) == 0;
    SendMessageW(tree, WM_KEYDOWN, VK_RIGHT, 0);
    afterNewDeviceFolder = ChildTexts(tree, storage);
  });
  EXPECT_EQ(caption, L"Browse for Remote Folder");
  EXPECT_EQ(rootText, L"Windows Mobile Device");
  EXPECT_EQ(top, L"My Documents|Storage Card|Temp");
  EXPECT_EQ(card, L"__TEMP__/Archive|Backup");
  EXPECT_EQ(backupChildren, L"__TEMP__");
  EXPECT_TRUE(collapsedKept);
  EXPECT_EQ(afterNewDeviceFolder, L"Added|Archive|Backup");
}

TEST_F(RemoteFolderDialogTest, StartFolderIsSelectedByItsExactNames) {
  struct SRow {
    const char16_t* start;
    const wchar_t* selected;
  };
  const SRow rows[] = {
      {u"\\Storage Card\\Backup", L"Windows Mobile Device|Storage Card|Backup"},
      {u"\\storage card\\Backup", L""},
      {u"\\Storage Card\\Backup\\", L""},
      {u"\\Storage Card\\Missing", L""},
      {u"Storage Card", L""},  // not a device path: the tree as it opened
      {u"\\", L"Windows Mobile Device"},
  };
  for (const SRow& row : rows) {
    std::wstring selected;
    bool expanded = false;
    RunDialog(row.start, [&](HWND, HWND tree) {
      selected = SelectedPath(tree);
      HTREEITEM storage = ChildNamed(tree, TreeView_GetRoot(tree), L"Storage Card");
      expanded = (TreeView_GetItemState(tree, storage, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    });
    // Where nothing was selected, the tree selects its first item itself
    // when it takes the focus.
    if (*row.selected) {
      EXPECT_EQ(selected, row.selected) << Wide(CString(row.start));
    } else {
      EXPECT_TRUE(selected.empty() || selected == L"Windows Mobile Device") << Wide(CString(row.start));
    }
    if (std::wstring(row.selected).find(L"Backup") != std::wstring::npos) {
      EXPECT_TRUE(expanded);
    }
  }
}

TEST_F(RemoteFolderDialogTest, OKGivesTheSelectedFolderAndTheRootAsBackslash) {
  CRemoteSelectFolderDlg dialog(*m_link);
  EXPECT_EQ(Wide(dialog.GetFolder()), L"\\");
  EXPECT_EQ(RunDialog(
                u"\\Storage Card\\Backup", [](HWND dialog, HWND) { Press(dialog, IDOK); }, &dialog),
            IDOK);
  EXPECT_EQ(Wide(dialog.GetFolder()), L"\\Storage Card\\Backup");
  EXPECT_EQ(RunDialog(
                u"\\Storage Card\\Backup",
                [](HWND dialog, HWND tree) {
                  TreeView_SelectItem(tree, TreeView_GetRoot(tree));
                  Press(dialog, IDOK);
                },
                &dialog),
            IDOK);
  EXPECT_EQ(Wide(dialog.GetFolder()), L"\\");
}

TEST_F(RemoteFolderDialogTest, NewFolderTakesTheNextNameAndOpensItForEditing) {
  Fixture("folder \"\\Storage Card\\Backup\\New Folder\"\nfolder \"\\Storage Card\\Backup\\New Folder (2)\"");
  std::wstring children, selected, editText;
  bool editing = false;
  RunDialog(u"\\Storage Card\\Backup", [&](HWND dialog, HWND tree) {
    Press(dialog, IDC_NEW_FOLDER);
    HWND edit = TreeView_GetEditControl(tree);
    editing = edit != nullptr;
    editText = Wide(GetWindowTextString(edit));
    selected = SelectedPath(tree);
    children = ChildTexts(
        tree, TreeView_GetSelection(tree) ? TreeView_GetParent(tree, TreeView_GetSelection(tree)) : nullptr);
    // Escape ends the editing, not the dialog.
    Press(dialog, IDCANCEL);
    editing = editing && !TreeView_GetEditControl(tree) && IsWindowVisible(dialog);
  });
  EXPECT_TRUE(IsRemoteDirectory(*m_link, u"\\Storage Card\\Backup\\New Folder (3)"));
  EXPECT_TRUE(editing);
  EXPECT_EQ(editText, L"New Folder (3)");
  EXPECT_EQ(selected, L"Windows Mobile Device|Storage Card|Backup|New Folder (3)");
  EXPECT_EQ(children, L"New Folder (3)|New Folder|New Folder (2)");
}

TEST_F(RemoteFolderDialogTest, RenamesRefusedLeaveTheLabelAndTheDevice) {
  Fixture("folder \"\\Storage Card\\Taken\"");
  std::vector<std::wstring> labels;
  std::wstring messages, rootEdit;
  std::vector<Step> steps;
  for (const wchar_t* name : {L"a\\b", L"..", L"backup", L"Taken", L"Kept"}) {
    steps.push_back([name](HWND, HWND tree) {
      gui_test::Prompts().ClearMessages();
      Rename(tree, TreeView_GetSelection(tree), name);
    });
    steps.push_back([&](HWND, HWND tree) {
      labels.push_back(Wide(GetTreeItemText(tree, TreeView_GetSelection(tree))));
      messages += gui_test::Prompts().JoinedMessages() + L";";
    });
  }
  steps.push_back([&](HWND, HWND tree) {
    HWND edit = reinterpret_cast<HWND>(
        SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(TreeView_GetRoot(tree))));
    rootEdit = edit ? L"editing" : L"refused";
  });
  RunDialog(u"\\Storage Card\\Backup", steps);
  EXPECT_EQ(labels, (std::vector<std::wstring>{L"Backup", L"Backup", L"Backup", L"Backup", L"Kept"}));
  const std::wstring refused =
      L"A folder name cannot be \".\" or \"..\" and cannot contain any of the following characters:\n\\ / : "
      L"* ? \" "
      L"< > |";
  // A name the device refuses (one that exists) is told with its error.
  EXPECT_EQ(messages, refused + L";" + refused + L";;" +
                          L"The folder could not be renamed on the device.\nThe device reported error 183.;;");
  EXPECT_EQ(rootEdit, L"refused");
  EXPECT_TRUE(IsRemoteDirectory(*m_link, u"\\Storage Card\\Kept"));
  EXPECT_FALSE(IsRemoteDirectory(*m_link, u"\\Storage Card\\Backup"));
  EXPECT_TRUE(IsRemoteDirectory(*m_link, u"\\Storage Card\\Taken"));
  EXPECT_FALSE(IsRemoteDirectory(*m_link, u"\\Storage Card\\a"));
}

// A device that hangs while a session is made, as the dialog opens, at New
// Folder and at a rename: each call gives up at the link's limit and the
// user is told; a folder not read stays closed and is read when opened
// again; the sessions that come late make and rename nothing.
TEST_F(RemoteFolderDialogTest, HangingDeviceIsToldAndALateAnswerChangesNothing) {
  const std::wstring noAnswer =
      L"The device did not answer in time. Nothing was changed on the device; please check its connection "
      L"and try again.";
  HangNextSession();
  std::wstring atOpen, toldAtOpen, reopened, toldAtNewFolder, toldAtRename, label;
  bool closedAtOpen = false;
  std::vector<Step> steps;
  steps.push_back([&](HWND, HWND tree) {
    HTREEITEM root = TreeView_GetRoot(tree);
    atOpen = ChildTexts(tree, root);
    closedAtOpen = (TreeView_GetItemState(tree, root, TVIS_EXPANDED) & TVIS_EXPANDED) == 0;
    toldAtOpen = gui_test::Prompts().JoinedMessages();
    AnswerAgain();
    TreeView_SelectItem(tree, root);
    SendMessageW(tree, WM_KEYDOWN, VK_RIGHT, 0);
    reopened = ChildTexts(tree, root);
    HTREEITEM storage = ChildNamed(tree, root, L"Storage Card");
    TreeView_SelectItem(tree, storage);
    SendMessageW(tree, WM_KEYDOWN, VK_RIGHT, 0);
    gui_test::Prompts().ClearMessages();
    HangNextSession();
  });
  steps.push_back([](HWND dialog, HWND) { Press(dialog, IDC_NEW_FOLDER); });
  steps.push_back([&](HWND, HWND tree) {
    toldAtNewFolder = gui_test::Prompts().JoinedMessages();
    AnswerAgain();
    gui_test::Prompts().ClearMessages();
    HangNextSession();
    HTREEITEM archive =
        ChildNamed(tree, ChildNamed(tree, TreeView_GetRoot(tree), L"Storage Card"), L"Archive");
    TreeView_SelectItem(tree, archive);
    Rename(tree, archive, L"Kept");
  });
  steps.push_back([&](HWND, HWND tree) {
    toldAtRename = gui_test::Prompts().JoinedMessages();
    label = Wide(GetTreeItemText(tree, TreeView_GetSelection(tree)));
    AnswerAgain();
  });
  RunDialog(u"", steps);
  EXPECT_FALSE(Froze()) << "the dialog waited for the hanging device";
  EXPECT_EQ(atOpen, L"__TEMP__");
  EXPECT_TRUE(closedAtOpen);
  EXPECT_EQ(toldAtOpen, noAnswer);
  EXPECT_EQ(reopened, L"My Documents|Storage Card|Temp");
  EXPECT_EQ(toldAtNewFolder, noAnswer);
  EXPECT_EQ(toldAtRename, noAnswer);
  EXPECT_EQ(label, L"Archive");
  EXPECT_FALSE(IsRemoteDirectory(*m_link, u"\\Storage Card\\New Folder"));
  EXPECT_FALSE(IsRemoteDirectory(*m_link, u"\\Storage Card\\Kept"));
  EXPECT_TRUE(IsRemoteDirectory(*m_link, u"\\Storage Card\\Archive"));
}

// Without a device nothing can be read: the user is told, at the opening
// and again at New Folder, and the root stays closed to be tried again.
TEST_F(RemoteFolderDialogTest, WithoutADeviceTheRootStaysClosedAndTheUserIsTold) {
  m_source.held = false;
  std::wstring top, toldAtOpen, afterNewFolder, toldAtNewFolder;
  std::vector<Step> steps;
  steps.push_back([&](HWND dialog, HWND tree) {
    top = ChildTexts(tree, TreeView_GetRoot(tree));
    toldAtOpen = gui_test::Prompts().JoinedMessages();
    gui_test::Prompts().ClearMessages();
    TreeView_SelectItem(tree, TreeView_GetRoot(tree));
    Press(dialog, IDC_NEW_FOLDER);
  });
  steps.push_back([&](HWND, HWND tree) {
    afterNewFolder = ChildTexts(tree, TreeView_GetRoot(tree));
    toldAtNewFolder = gui_test::Prompts().JoinedMessages();
  });
  RunDialog(u"\\Storage Card", steps);
  const std::wstring notRead =
      L"The folders on the device could not be read.\nThe device could not be reached. Please check its "
      L"connection and try again.";
  EXPECT_EQ(top, L"__TEMP__");
  EXPECT_EQ(toldAtOpen, notRead);
  EXPECT_EQ(afterNewFolder, L"__TEMP__");
  EXPECT_EQ(toldAtNewFolder, notRead);
}

// A new folder the device refuses (its parent went meanwhile) is told with
// the device's error, and no item is added.
TEST_F(RemoteFolderDialogTest, NewFolderTheDeviceRefusesIsTold) {
  std::wstring told, children;
  std::vector<Step> steps;
  steps.push_back([&](HWND dialog, HWND) {
    gui_test::Prompts().ClearMessages();
    ASSERT_EQ(RenameDeviceFolder(*m_link, u"\\Storage Card", u"Backup", u"Moved"), EDeviceAnswer::Done);
    Press(dialog, IDC_NEW_FOLDER);
  });
  steps.push_back([&](HWND, HWND tree) {
    told = gui_test::Prompts().JoinedMessages();
    children = ChildTexts(tree, TreeView_GetSelection(tree));
  });
  RunDialog(u"\\Storage Card\\Backup", steps);
  EXPECT_EQ(told, L"The new folder could not be made on the device.\nThe device reported error 3.");
  EXPECT_EQ(children, L"");
}

}  // namespace
