// The main window's commands and the tree and list notifications it handles.

#include "foundation/localized_string.h"
#include "foundation/wait_cursor.h"
#include "foundation/win32/wide.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "viewer/win32/about_dialog.h"
#include "viewer/win32/main_wnd.h"
#include "viewer/win32/ui_hooks.h"

void CMainWnd::OnCommand(UINT id) {
  // A document job owns the document: nothing that reads or changes it may
  // run from the wait dialog's message loop.
  if (document.IsJobRunning()) return;
  switch (id) {
    case ID_FILE_EXIT:
      DestroyWindow(hwnd);
      break;
    case ID_FILE_OPEN:
      OnFileOpen();
      break;
    case ID_FILE_OPEN_PIM_VOL:
      OnFileOpenPimVol();
      break;
    case ID_FILE_OPEN_CEMAIL_VOL:
      OnFileOpenCemailVol();
      break;
    case ID_HELP_ABOUT:
      OnAbout();
      break;
    default:
      break;
  }
}

bool CMainWnd::OnNotify(const NMHDR* header, LRESULT* result) {
  if (!header || document.IsJobRunning()) return false;
  *result = 0;
  if (header->hwndFrom == GetTree()) {
    switch (header->code) {
      case TVN_ITEMEXPANDINGW: {
        const NMTREEVIEWW* tv = reinterpret_cast<const NMTREEVIEWW*>(header);
        if (tv->action & TVE_EXPAND) ExpandTreeFolder(tv->itemNew.hItem);
        return true;
      }
      case TVN_SELCHANGINGW:
        UpdateStatusBar(reinterpret_cast<const NMTREEVIEWW*>(header)->itemNew.hItem);
        return true;
      case TVN_SELCHANGEDW:
      case NM_KILLFOCUS:
        UpdateExtractButton();
        return true;
      case NM_SETFOCUS:
        lastFocus = GetTree();
        UpdateExtractButton();
        return true;
      default:
        return false;
    }
  }
  if (header->hwndFrom == listView) {
    switch (header->code) {
      case LVN_ITEMCHANGED:
      case NM_KILLFOCUS:
        UpdateExtractButton();
        return true;
      case NM_SETFOCUS:
        lastFocus = listView;
        UpdateExtractButton();
        return true;
      default:
        return false;
    }
  }
  return false;
}

void CMainWnd::OnFileOpen() {
  CString filePath;
  if (!fileToOpen.IsEmpty()) {
    filePath = fileToOpen;
    fileToOpen.Empty();
  } else {
    filePath = AskViewerOpenFileName(hwnd, LoadLocalizedString(IDS_FILTER_ALL_FILES),
                                     LoadLocalizedString(IDS_OPEN_BACKUP_TITLE));
    if (filePath.IsEmpty()) return;
  }
  CloseFile();
  OpenBackupFile(filePath);
}

void CMainWnd::OnFileOpenPimVol() {
  const CString filePath = AskViewerOpenFileName(hwnd, LoadLocalizedString(IDS_FILTER_VOLUMES),
                                                 LoadLocalizedString(IDS_OPEN_PIM_VOL_TITLE));
  if (filePath.IsEmpty()) return;
  CloseFile();
  OpenPimVolFile(filePath);
}

void CMainWnd::OnFileOpenCemailVol() {
  const CString filePath = AskViewerOpenFileName(hwnd, LoadLocalizedString(IDS_FILTER_VOLUMES),
                                                 LoadLocalizedString(IDS_OPEN_CEMAIL_VOL_TITLE));
  if (filePath.IsEmpty()) return;
  CloseFile();
  OpenCemailVolFile(filePath);
}

void CMainWnd::OnAbout() {
  CAboutDialog about;
  about.Run(hwnd);
}

void CMainWnd::ShowSummary(bool backup) {
  summary.Clear();
  summary.SetFile(document.path);
  summary.SetSize(document.fileSize);
  if (!backup) return;
  summary.SetDate(document.metainformation.backupTime);
  SDeviceInfo device;
  if (!document.metainformation.GetDeviceInfo(device)) return;
  CString text;
  text.Format(u"\"%s\"", device.deviceName.GetString());
  summary.SetDevice(text);
  text.Format(u"\"%s\", %s, %lu.%lu.%lu", device.platform.GetString(), device.platformInfo.GetString(),
              static_cast<unsigned long>(device.osMajor), static_cast<unsigned long>(device.osMinor),
              static_cast<unsigned long>(device.osBuild));
  summary.SetPlatform(text);
}

void CMainWnd::RefillReaders(bool messages, bool pim) {
  smsReader.ClearMessages();
  smsReader.ClearFolders();
  pimReader.ClearAll();
  // Reader failures are silent: a volume that cannot be read simply shows
  // no messages or PIM entries.
  if (messages) {
    const uint32_t account = smsReader.FindSmsFolderId(document.cedbVolume);
    if (account != 0) {
      smsReader.LoadFolders(document.cedbVolume, account);
      smsReader.LinkFolders();
      smsReader.LoadMessages(document.cedbVolume, account);
    }
  }
  if (pim) {
    pimReader.LoadSpeedDial(document.edbVolume);
    pimReader.LoadContacts(document.edbVolume);
    pimReader.LoadTasks(document.edbVolume);
    pimReader.LoadCallLog(document.edbVolume);
    pimReader.LoadAppointments(document.edbVolume);
  }
}

// The panes after an open: readers refilled, summary and Extract All only for
// a whole backup, the tree filled.
void CMainWnd::ShowOpenedDocument(bool sms, bool pim, bool backup) {
  RefillReaders(sms, pim);
  ShowWindow(infoText.GetHwnd(), SW_HIDE);
  UpdateCommentButton();
  SendMessageW(toolbar, TB_ENABLEBUTTON, ID_EXTRACT_ALL, MAKELPARAM(backup ? TRUE : FALSE, 0));
  ShowSummary(backup);
  FillTree();
}

bool CMainWnd::OpenBackupFile(const CString& filePath) {
  CWaitCursor wait;
  CloseFile();
  if (!document.Open(filePath, hwnd)) return false;
  // The window may have been destroyed while the load ran.
  if (!hwnd) return false;
  ShowOpenedDocument(true, true, true);
  return true;
}

bool CMainWnd::OpenPimVolFile(const CString& filePath) {
  CWaitCursor wait;
  CloseFile();
  if (!document.OpenEdbVolumeFile(filePath, hwnd) || !hwnd) return false;
  ShowOpenedDocument(false, true, false);
  return true;
}

bool CMainWnd::OpenCemailVolFile(const CString& filePath) {
  CWaitCursor wait;
  CloseFile();
  if (!document.OpenCeDbVolumeFile(filePath, hwnd) || !hwnd) return false;
  ShowOpenedDocument(true, false, false);
  return true;
}
