// The file list's context menu and its commands.

#include "foundation/sys/localized_string.h"
#include "foundation/win32/popup_menu.h"
#include "foundation/win32/ui_hooks.h"
#include "resources/sync/resource.h"
#include "resources/sync/strings.h"
#include "sync/shell_rules.h"
#include "sync/sync_reasons.h"
#include "sync/win32/device_wait_dlg.h"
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

// Turns a row number into an identity that stays meaningful when the list changes. A row outside
// the list gives a default identity instead of failing.
SSyncedItemIdentity CSyncedFilesView::IdentityOfRow(int index) {
  CJyxLockGuard guard(m_shell.engine.GetLock());
  CSyncedFilesList& items = m_shell.engine.GetSyncedFiles();
  if (index < 0 || index >= items.GetCount()) return SSyncedItemIdentity();
  return m_shell.engine.IdentityOf(items[index]);
}

// Copies the item's facts and identity under the lock, then lets the menu and the questions run
// with the lock released, so that the engine is not held up while the user decides. The commands
// get the identity instead of the row number, which may mean another item by then.
void CSyncedFilesView::OnContextMenu(int index) {
  // A click that misses the rows arrives with index -1.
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
  SSyncedItemIdentity chosen;
  {
    CJyxLockGuard guard(m_shell.engine.GetLock());
    CSyncedFilesList& items = m_shell.engine.GetSyncedFiles();
    // The rows follow the engine only after a posted message, so the clicked row may already lie
    // past the end of the engine's list.
    if (index >= items.GetCount() || !items[index]) return;
    facts.hasDesktopFile = items[index]->local != nullptr;
    facts.hasDeviceFile = items[index]->remote != nullptr;
    facts.copying = items[index]->copier != nullptr;
    facts.finishedDesktopCopy = HasFinishedDesktopCopy(items[index]);
    // What the user sees and chooses now; the list may change under the menu
    // and the questions.
    chosen = m_shell.engine.IdentityOf(items[index]);
  }
  const SSyncedItemMenu offered = GetSyncedItemMenu(facts, m_shell.engine.GetState());
  EnableItem(popup, ID_UNPACK, offered.unpack);
  EnableItem(popup, ID_RESTORE, offered.restore);
  EnableItem(popup, ID_DELETE, offered.deleteBoth);
  EnableItem(popup, ID_DELETE_FROM_DEVICE, offered.deleteFromDevice);
  POINT cursor{};
  GetCursorPos(&cursor);
  // TPM_RETURNCMD asks for the choice as a return value instead of a WM_COMMAND message, so the
  // command can run here with the identity at hand.
  const UINT command = menu.Track(hwnd, cursor, TPM_RETURNCMD | TPM_LEFTBUTTON);
  // A grey item cannot be chosen; an answer for one (from a hook) is not acted on.
  if (command == ID_UNPACK && offered.unpack) OpenBackup(chosen);
  if (command == ID_RESTORE && offered.restore) OnRestore(chosen);
  if (command == ID_DELETE_FROM_DEVICE && offered.deleteFromDevice) OnDeleteFromDevice(chosen);
  if (command == ID_DELETE && offered.deleteBoth) OnDelete(chosen);
}

// A double-click comes here without the menu's check of what is offered; an empty localPath ends
// it without a message.
void CSyncedFilesView::OpenInUnpacker(int index) {
  const SSyncedItemIdentity item = IdentityOfRow(index);
  if (!item.localPath.IsEmpty()) OpenBackup(item);
}

// Looks the item up again and copies its path under the lock, then starts the program with the
// lock released, since a failed start shows a message box. An item that is gone is reported as a
// changed list; one that is present without a desktop file does nothing.
void CSyncedFilesView::OpenBackup(const SSyncedItemIdentity& item) {
  const CString program = GetDesktopInstallDir() + u"\\QorBackupUnpack.exe";
  CString parameters;
  bool found = false;
  {
    CJyxLockGuard guard(m_shell.engine.GetLock());
    const CSyncedFile* now = FindSyncedItem(m_shell.engine.GetSyncedFiles(), item);
    found = now != nullptr;
    // The quotes keep a path with spaces in one piece: D:\My Files\a.bak would otherwise reach the
    // program as two arguments.
    if (now && now->local) parameters = u"\"" + now->local->GetFullPath() + u"\"";
  }
  if (!found) {
    TellResult(ESyncedItemResult::kListChanged);
    return;
  }
  if (!parameters.IsEmpty()) StartProgramOrTell(hwnd, program, parameters);
}

// Shows at most one box, as the results exclude each other; a result without a line here is passed
// over in silence. Only kNotCompared uses reason.
void CSyncedFilesView::TellResult(ESyncedItemResult result, const CString& reason) {
  // The deletes wait for the device: the window may have gone meanwhile.
  if (!hwnd) return;
  if (result == ESyncedItemResult::kFailed) Ask(IDS_DELETE_FAILED, MB_ICONWARNING);
  if (result == ESyncedItemResult::kListChanged) Ask(IDS_LIST_CHANGED, MB_ICONWARNING);
  if (result == ESyncedItemResult::kOtherDevice) Ask(IDS_ITEM_DEVICE_GONE, MB_ICONWARNING);
  if (result == ESyncedItemResult::kNoDesktopCopy) Ask(IDS_NO_DESKTOP_COPY, MB_ICONWARNING);
  if (result == ESyncedItemResult::kCopyDiffers) Ask(IDS_COPY_DIFFERS, MB_ICONWARNING);
  if (result == ESyncedItemResult::kCancelled) Ask(IDS_COMPARE_CANCELLED, MB_ICONINFORMATION);
  if (result == ESyncedItemResult::kNotCompared) {
    ShowMessageBox(hwnd, DescribeWithReason(IDS_NOT_COMPARED, reason), LoadLocalizedString(IDS_APP_TITLE),
                   MB_ICONWARNING);
  }
}

// The item may change while the question is open, so the engine is given the identity and its
// answer is shown afterwards.
void CSyncedFilesView::OnRestore(const SSyncedItemIdentity& item) {
  if (Ask(IDS_RESTORE_NOW, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
  TellResult(m_shell.engine.RequestRestore(item));
}

void CSyncedFilesView::OnDelete(const SSyncedItemIdentity& item) {
  // Only an explicit Yes goes on; any other answer leaves the files alone.
  if (Ask(IDS_DELETE_BACKUP, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
  TellResult(m_shell.engine.DeleteSyncedFiles(item));
}

void CSyncedFilesView::OnDeleteFromDevice(const SSyncedItemIdentity& item) {
  if (Ask(IDS_DELETE_BACKUP, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
  // The comparison reads the whole backup: on a thread of its own, behind
  // the wait dialog.
  ESyncedItemResult result = ESyncedItemResult::kFailed;
  CString reason;
  CSyncEngine& engine = m_shell.engine;
  CDeviceWaitDialog wait;
  // The callback writes result and reason by reference, so both must outlive it and may be read
  // only after Run has returned.
  const bool ran = wait.Run(hwnd, LoadLocalizedString(IDS_COMPARING), [&](IDeviceCompareProgress& progress) {
    result = engine.DeleteFromDevice(item, &progress, &reason);
  });
  if (!ran) {
    // No thread: nothing was compared, nothing deleted.
    result = ESyncedItemResult::kNotCompared;
    reason = LoadLocalizedString(IDS_OUT_OF_MEMORY);
  }
  TellResult(result, reason);
}
