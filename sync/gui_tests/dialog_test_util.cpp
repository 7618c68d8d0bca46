#include "sync/gui_tests/dialog_test_util.h"

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/ui_hooks.h"
#include "testkit/win32/gui_test_util.h"

std::function<bool()> FindDialog(int controlId, HWND* dialog) {
  return [=] { return (*dialog = gui_test::FindDialogWithControl(controlId)) != nullptr; };
}

void Press(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::wstring SelectedPath(HWND tree) {
  std::wstring path;
  for (HTREEITEM item = TreeView_GetSelection(tree); item; item = TreeView_GetParent(tree, item)) {
    path = gui_test::Wide(GetTreeItemText(tree, item)) + (path.empty() ? L"" : L"|") + path;
  }
  return path;
}

std::wstring ChildTexts(HWND tree, HTREEITEM item) {
  std::wstring texts;
  for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetNextSibling(tree, child)) {
    texts += (texts.empty() ? L"" : L"|") + gui_test::Wide(GetTreeItemText(tree, child));
  }
  return texts;
}

HTREEITEM ChildNamed(HWND tree, HTREEITEM item, const wchar_t* text) {
  for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetNextSibling(tree, child)) {
    if (gui_test::Wide(GetTreeItemText(tree, child)) == text) return child;
  }
  return nullptr;
}

void DialogTestBase::SetUp() {
  SimLinkTest::SetUp();
  gui_test::InstallPromptHooks();
  gui_test::Prompts().Reset();
}

void DialogTestBase::TearDown() {
  gui_test::StopScript();
  gui_test::DrainMessages();
  SetMessageBoxHook(nullptr);
  SimLinkTest::TearDown();
}
