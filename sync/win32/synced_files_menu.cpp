// The file list's context menu and its commands.

#include "foundation/sys/localized_string.h"
#include "foundation/win32/popup_menu.h"
#include "foundation/win32/ui_hooks.h"
#include "resources/sync/resource.h"
#include "resources/sync/strings.h"
#include "sync/shell_rules.h"
#include "sync/win32/known_device_registry.h"
#include "sync/win32/synced_files_view.h"

namespace {

void EnableItem(HMENU menu, UINT id, bool enabled) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

}  // namespace

int CSyncedFilesView::Ask(UINT stringId, UINT type) {
  return ShowMessageBox(hwnd, LoadLocalizedString(stringId), LoadLocalizedString(IDS_APP_TITLE), type);
}

void CSyncedFilesView::OnContextMenu(int index) {
  if (index < 0) return;
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(m_list, LVM_SETITEMSTATE, WPARAM(index), LPARAM(&state));
  SendMessageW(m_list, LVM_ENSUREVISIBLE, WPARAM(index), FALSE);
  CPopupMenu menu(IDR_SYNCED_FILE_MENU);
  const HMENU popup = menu.GetPopup();
  if (!popup) return;
  SSyncedItemFacts facts;
  {
    CJyxLockGuard guard(m_shell.engine.GetLock());
    CSyncedFilesList& items = m_shell.engine.GetSyncedFiles();
    if (index >= items.GetCount() || !items[index]) return;
    facts.hasDesktopFile = items[index]->local != nullptr;
    facts.hasDeviceFile = items[index]->remote != nullptr;
    facts.copying = items[index]->copier != nullptr;
  }
  const SSyncedItemMenu offered = GetSyncedItemMenu(facts, m_shell.engine.GetState());
  EnableItem(popup, ID_UNPACK, offered.unpack);
  EnableItem(popup, ID_RESTORE, offered.restore);
  EnableItem(popup, ID_DELETE, offered.deleteBoth);
  EnableItem(popup, ID_DELETE_FROM_DEVICE, offered.deleteFromDevice);
  POINT cursor{};
  GetCursorPos(&cursor);
  const UINT command = menu.Track(hwnd, cursor, TPM_RETURNCMD | TPM_LEFTBUTTON);
  // A grey item cannot be chosen; an answer for one (from a hook) is not acted on.
  if (command == ID_UNPACK && offered.unpack) OpenInUnpacker(index);
  if (command == ID_RESTORE && offered.restore) OnRestore(index);
  if (command == ID_DELETE_FROM_DEVICE && offered.deleteFromDevice) OnDeleteFromDevice(index);
  if (command == ID_DELETE && offered.deleteBoth) OnDelete(index);
}

void CSyncedFilesView::OpenInUnpacker(int index) {
  const CString program = GetDesktopInstallDir() + u"\\QorBackupUnpack.exe";
  CString parameters;
  {
    CJyxLockGuard guard(m_shell.engine.GetLock());
    CSyncedFilesList& items = m_shell.engine.GetSyncedFiles();
    if (index >= 0 && index < items.GetCount() && items[index] && items[index]->local) {
      parameters = u"\"" + items[index]->local->GetFullPath() + u"\"";
    }
  }
  if (!parameters.IsEmpty()) StartProgram(program, parameters);
}

void CSyncedFilesView::OnRestore(int index) {
  if (Ask(IDS_RESTORE_NOW, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
  CJyxLockGuard guard(m_shell.engine.GetLock());
  CSyncedFilesList& items = m_shell.engine.GetSyncedFiles();
  if (index >= 0 && index < items.GetCount()) m_shell.engine.RequestRestore(items[index]);
}

void CSyncedFilesView::OnDelete(int index) {
  if (Ask(IDS_DELETE_BACKUP, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
  if (!m_shell.engine.DeleteSyncedFiles(index)) Ask(IDS_DELETE_FAILED, MB_ICONWARNING);
}

void CSyncedFilesView::OnDeleteFromDevice(int index) {
  if (Ask(IDS_DELETE_BACKUP, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
  if (!m_shell.engine.DeleteFromDevice(index)) Ask(IDS_DELETE_FAILED, MB_ICONWARNING);
}
