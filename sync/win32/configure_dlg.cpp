// The settings dialog.

#include "sync/win32/configure_dlg.h"

// After windows.h, which it needs: BIF_*.
#include <shlobj.h>

#include "foundation/path.h"
#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/folder_browser.h"
#include "foundation/win32/localizer.h"
#include "foundation/win32/ui_hooks.h"
#include "foundation/win32/window_placement.h"
#include "resources/sync/resource.h"
#include "resources/sync/strings.h"
#include "sync/device_folders.h"
#include "sync/sync_reasons.h"
#include "sync/win32/remote_select_folder_dlg.h"
#include "sync/win32/window_wait.h"

namespace {

// The checks of OK against the device, the PC's folders and the user, with
// the settings dialog as the owner of every message.
class CDialogSettingsChecks : public ISettingsChecks {
 public:
  CDialogSettingsChecks(HWND dialog, CDeviceLink& link) : m_dialog(dialog), m_link(link) {}

  EDeviceAnswer CheckRemoteDirectory(const CString& path) override {
    const EDeviceAnswer answer = ::CheckRemoteDirectory(m_link, path);
    // Gone during the wait: the checks stop, and nothing is shown over it.
    if (!IsWindow(m_dialog)) {
      m_gone = true;
      return EDeviceAnswer::NoAnswer;
    }
    // Another phone than the dialog's: its folders say nothing of the
    // dialog's device. The checks stop with this word alone.
    if (answer == EDeviceAnswer::Failed && m_link.HoldsAnotherDevice()) {
      ShowMessageBox(m_dialog, LoadLocalizedString(IDS_DIALOG_OTHER_DEVICE),
                     LoadLocalizedString(IDS_APP_TITLE), MB_OK | MB_ICONERROR);
      m_gone = true;
      return EDeviceAnswer::NoAnswer;
    }
    return answer;
  }
  bool LocalExists(const CString& path, bool* isFolder) override {
    const DWORD attributes = GetFileAttributesW(W(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    *isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
  }
  bool CreateLocalFolder(const CString& path) override { return CreateDirectoryW(W(path), nullptr) != FALSE; }
  void Tell(uint32_t stringId, bool error) override {
    if (m_gone) return;
    ShowMessageBox(m_dialog, LoadLocalizedString(stringId), LoadLocalizedString(IDS_APP_TITLE),
                   MB_OK | (error ? MB_ICONERROR : MB_ICONWARNING));
  }
  bool Ask(uint32_t stringId) override {
    return ShowMessageBox(m_dialog, LoadLocalizedString(stringId), LoadLocalizedString(IDS_APP_TITLE),
                          MB_YESNO | MB_ICONQUESTION) == IDYES;
  }

 private:
  HWND m_dialog;
  CDeviceLink& m_link;
  bool m_gone = false;
};

void SetChecked(HWND button, bool checked) {
  SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace

CString PrepareDefaultLocalFolder(const CString& documents, const CString& deviceName) {
  if (documents.IsEmpty()) return CString();
  // A folder name, shown as stored in every language.
  const CString backupsFolder = LoadUntranslatedString(IDS_MY_MOBILE_BACKUPS);
  CreateDirectoryW(W(AddBackslash(documents) + backupsFolder), nullptr);
  return MakeDefaultLocalFolder(documents, backupsFolder, deviceName,
                                LoadUntranslatedString(IDS_ITEM_DEVICE));
}

INT_PTR CConfigureDlg::Run(HWND owner) {
  return DoModal(IDD_CONFIGURE, owner);
}

INT_PTR CConfigureDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case WM_COMMAND:
      // OK sent from elsewhere during OK's own device wait waits its turn.
      if (DeferDuringDeviceWait(hwnd, message, wParam, lParam)) return TRUE;
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return FALSE;
    default:
      return FALSE;
  }
}

void CConfigureDlg::OnInitDialog() {
  ignoreRadio = GetDlgItem(hwnd, IDC_IGNORE_DEVICE);
  autoCopyRadio = GetDlgItem(hwnd, IDC_AUTO_COPY);
  remoteEdit = GetDlgItem(hwnd, IDC_REMOTE_FOLDER);
  localEdit = GetDlgItem(hwnd, IDC_LOCAL_FOLDER);
  GetLocalizer().TranslateDialog(hwnd);
  CenterWindow(hwnd);

  m_opened = ReadDeviceSettings(m_host);
  // Of no device (a zero identifier) when opened without one.
  m_device = std::make_unique<CDeviceOf>(m_link, m_opened.hasDevice ? m_opened.device.DeviceId : SJyxGuid());
  if (m_opened.hasDevice) {
    if (m_opened.localFolder.IsEmpty())
      m_opened.localFolder = PrepareDefaultLocalFolder(m_documents, m_opened.device.Name);
    SetWindowTextW(localEdit, W(m_opened.localFolder));
    SetWindowTextW(remoteEdit, W(m_opened.remoteFolder));
    SetChecked(ignoreRadio, m_opened.ignored);
    SetChecked(autoCopyRadio, !m_opened.ignored);
  } else {
    SetChecked(ignoreRadio, true);
    SetChecked(autoCopyRadio, false);
    EnableWindow(ignoreRadio, FALSE);
    EnableWindow(autoCopyRadio, FALSE);
  }
  UpdateControls();
}

void CConfigureDlg::OnCommand(UINT id, UINT code) {
  if (id == IDOK || id == IDCANCEL) {
    OnOK(id);
  } else if (code == BN_CLICKED) {
    if (id == IDC_BROWSE_LOCAL) OnBrowseLocal();
    if (id == IDC_BROWSE_REMOTE) OnBrowseRemote();
    if (id == IDC_AUTO_COPY || id == IDC_IGNORE_DEVICE) UpdateControls();
  }
}

void CConfigureDlg::UpdateControls() {
  const BOOL enable = SendMessageW(autoCopyRadio, BM_GETCHECK, 0, 0) == BST_CHECKED;
  for (int id : {IDC_LOCAL_FOLDER, IDC_REMOTE_FOLDER, IDC_BROWSE_LOCAL, IDC_BROWSE_REMOTE}) {
    EnableWindow(GetDlgItem(hwnd, id), enable);
  }
}

void CConfigureDlg::OnOK(UINT id) {
  if (id == IDCANCEL) {
    EndDialog(hwnd, IDCANCEL);
    return;
  }
  const CString remote = GetWindowTextString(remoteEdit);
  const CString local = GetWindowTextString(localEdit);
  const bool autoCopy = SendMessageW(autoCopyRadio, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (autoCopy) {
    CDialogSettingsChecks checks(hwnd, *m_device);
    if (!CheckAutoCopySettings(remote, local, checks)) return;
    // The check of the device folder waited: a dialog gone meanwhile stores
    // nothing.
    if (!hwnd) return;
  }
  const SKnownDeviceWrite saved = StoreDeviceSettings(m_host, m_opened, autoCopy, remote, local);
  if (!saved.ok) {
    // Nothing was changed: the user may try again or cancel.
    ShowMessageBox(hwnd, DescribeWithReason(IDS_SETTINGS_NOT_SAVED, saved.reason), LoadLocalizedString(IDS_APP_TITLE),
                   MB_OK | MB_ICONERROR);
    return;
  }
  EndDialog(hwnd, IDOK);
}

void CConfigureDlg::OnBrowseLocal() {
  browseStartFolder = GetWindowTextString(localEdit);
  SFolderBrowser browser;
  browser.title = LoadLocalizedString(IDS_BROWSE_LOCAL_TITLE);
  browser.flags = BIF_RETURNONLYFSDIRS | BIF_VALIDATE | BIF_NEWDIALOGSTYLE;
  browser.startFolder = browseStartFolder;
  browser.expandStart = true;
  browser.captionId = IDS_APP_TITLE;
  browser.outOfMemoryId = IDS_OUT_OF_MEMORY;
  browser.invalidFolderId = IDS_INVALID_FOLDER;
  browser.folderMissingId = IDS_FOLDER_NOT_EXIST;
  // Cancelled, or a warning told why there is no folder: the text the user
  // had stays.
  const CString folder = BrowseForFolderPath(hwnd, browser);
  if (!folder.IsEmpty()) SetWindowTextW(localEdit, W(folder));
}

void CConfigureDlg::OnBrowseRemote() {
  // Browsed on the dialog's device only.
  CRemoteSelectFolderDlg dialog(*m_device);
  dialog.SetFolder(GetWindowTextString(remoteEdit));
  if (dialog.DoModal(IDD_REMOTE_SELECT_FOLDER, hwnd) == IDOK)
    SetWindowTextW(remoteEdit, W(dialog.GetFolder()));
}
