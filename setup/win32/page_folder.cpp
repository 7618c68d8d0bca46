// The installation-folder page.

#include "setup/win32/page_folder.h"

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/folder_browser.h"
#include "platform/wizard/controls.h"
#include "resources/setup/resource.h"
#include "resources/setup/strings.h"
#include "setup/desktop_folder.h"
#include "setup/setup_state.h"
#include "setup/setup_text.h"
#include "setup/win32/setup_resources.h"

namespace {

// The folder field's length, as the installer's folder takes it.
constexpr UINT kFolderChars = 260;

constexpr int kDesktopPartControls[] = {IDC_FOLDER_LABEL, IDC_FOLDER_BROWSE, IDC_FOLDER_EDIT, IDC_FOLDER_SHORTCUT,
                                        IDC_FOLDER_START_MENU};

// The folder path without its final backslash (a drive's root keeps it).
std::wstring WithoutFinalBackslash(std::wstring path) {
  if (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

// Whether the desktop part's installer can make folder and write into it,
// as far as can be told before it runs: the folder, or the nearest folder
// above it that stands, must be a folder that takes a new file. ERROR_SUCCESS,
// or the system's reason.
DWORD CheckDesktopFolder(const std::u16string& folder) {
  if (!IsUsableDesktopFolder(folder)) return ERROR_INVALID_NAME;
  std::wstring path = WithoutFinalBackslash(W(folder.c_str()));
  DWORD attributes = GetFileAttributesW(path.c_str());
  while (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return error;
    const size_t cut = path.find_last_of(L'\\');
    // The drive or share itself is not there.
    if (cut == std::wstring::npos || cut + 1 >= path.size() || cut < 2) return ERROR_PATH_NOT_FOUND;
    path = WithoutFinalBackslash(path.substr(0, cut + 1));
    attributes = GetFileAttributesW(path.c_str());
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
  // A new file there, deleted at once.
  wchar_t probe[MAX_PATH + 1] = {};
  if (!GetTempFileNameW(path.c_str(), L"qor", 0, probe)) return GetLastError();
  DeleteFileW(probe);
  return ERROR_SUCCESS;
}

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
  if (state.DesktopPartSkipped) return 0;
  // Told now, while another folder can be chosen, not by the installer
  // once the installation has begun.
  const DWORD error = CheckDesktopFolder(state.DesktopInstallFolder);
  if (error == ERROR_SUCCESS) return 0;
  ShowSetupMessage(
      GetPropertySheet(),
      FormatText(LoadSetupString(IDS_DESKTOP_FOLDER_UNUSABLE).c_str(), state.config.DesktopPartName.c_str(),
                 state.DesktopInstallFolder.c_str(), unsigned(error)),
      MB_ICONERROR);
  return -1;
}
