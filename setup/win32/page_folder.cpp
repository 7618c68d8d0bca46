// The installation-folder page.

#include "setup/win32/page_folder.h"

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/folder_browser.h"
#include "platform/wizard/controls.h"
#include "resources/setup/resource.h"
#include "setup/setup_state.h"
#include "setup/setup_text.h"
#include "setup/win32/setup_resources.h"

namespace {

// The folder field's length, as the installer's folder takes it.
constexpr UINT kFolderChars = 260;

constexpr int kDesktopPartControls[] = {IDC_FOLDER_LABEL, IDC_FOLDER_BROWSE, IDC_FOLDER_EDIT, IDC_FOLDER_SHORTCUT,
                                        IDC_FOLDER_START_MENU};

}  // namespace

bool BrowseForFolder(HWND owner) {
  SSetupState& state = GetSetupState();
  SFolderBrowser browser;
  browser.title = CString(TranslateSetupText(u"Change current destination folder"));
  browser.flags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  browser.startFolder = CString(state.DesktopInstallFolder.c_str());
  browser.showSelection = true;
  const CString chosen = BrowseForFolderPath(owner, browser);
  if (chosen.IsEmpty()) return false;
  state.DesktopInstallFolder = chosen.GetString();
  return true;
}

CPropPageStep7::CPropPageStep7() : CSetupPage(IDD_FOLDER) {}

void CPropPageStep7::OnInitPage() {
  const SSetupState& state = GetSetupState();
  wizard::CEdit edit(GetDlgItem(IDC_FOLDER_EDIT));
  edit.SetLimitText(kFolderChars);
  edit.SetWindowText(W(state.DesktopInstallFolder.c_str()));
  wizard::CButton(GetDlgItem(IDC_FOLDER_SHORTCUT)).SetCheck(BST_CHECKED);
  wizard::CButton(GetDlgItem(IDC_FOLDER_START_MENU)).SetCheck(BST_CHECKED);
  wizard::CButton install(GetDlgItem(IDC_FOLDER_INSTALL));
  const std::u16string label =
      FormatText(Utf16(install.GetWindowText()).c_str(), state.config.DesktopPartName.c_str());
  install.SetWindowText(W(label.c_str()));
  install.SetCheck(BST_CHECKED);
  install.EnableWindow(state.config.DesktopPartSelectable);
  if (!state.config.ShowShortcutOptions) {
    HideControl(m_hWnd, IDC_FOLDER_SHORTCUT);
    HideControl(m_hWnd, IDC_FOLDER_START_MENU);
  }
}

bool CPropPageStep7::OnPageMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
  if (LOWORD(wParam) == IDC_FOLDER_BROWSE) {
    Browse();
  } else if (LOWORD(wParam) == IDC_FOLDER_INSTALL) {
    OnInstallToggled();
  } else {
    return false;
  }
  result = 0;
  return true;
}

void CPropPageStep7::Browse() {
  BrowseForFolder(m_hWnd);
  SetDlgItemText(IDC_FOLDER_EDIT, W(GetSetupState().DesktopInstallFolder.c_str()));
}

void CPropPageStep7::OnInstallToggled() {
  const bool install = wizard::CButton(GetDlgItem(IDC_FOLDER_INSTALL)).IsChecked();
  GetSetupState().DesktopPartSkipped = !install;
  for (int id : kDesktopPartControls) ::EnableWindow(GetDlgItem(id), install ? TRUE : FALSE);
}

LRESULT CPropPageStep7::OnSetActive() {
  ShowHeaderPage(PSWIZB_BACK | PSWIZB_NEXT);
  return 0;
}

LRESULT CPropPageStep7::OnWizardNext() {
  SSetupState& state = GetSetupState();
  state.DesktopShortcut = wizard::CButton(GetDlgItem(IDC_FOLDER_SHORTCUT)).IsChecked();
  state.StartMenuFolder = wizard::CButton(GetDlgItem(IDC_FOLDER_START_MENU)).IsChecked();
  state.DesktopInstallFolder = Utf16(GetDlgItemText(IDC_FOLDER_EDIT).substr(0, kFolderChars));
  return 0;
}
