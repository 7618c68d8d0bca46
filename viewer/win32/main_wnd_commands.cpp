// The main window's command table, the tree and list notifications it
// handles, the Extract command and the context menus (one decision table,
// viewer/actions.h), the open commands and the opening of a list row.

#include "content/index_records.h"
#include "foundation/sys/localized_string.h"
#include "foundation/sys/wait_cursor.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/popup_menu.h"
#include "foundation/win32/ui_hooks.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "viewer/actions.h"
#include "viewer/reader_refill.h"
#include "viewer/win32/about_dialog.h"
#include "viewer/win32/main_wnd.h"
#include "viewer/win32/view_dialogs.h"
#include "viewer/win32/viewer_message.h"

namespace {

// The item behind a row of the files or registry list; null otherwise.
const CItemsList::CItem* FileListItem(HWND list, int mode, int row) {
  // Rows of the other list modes carry pointers to messages, contacts and the like, so the mode
  // test must come before the cast. A negative row, which ListView_GetNextItem gives without a
  // selection, also ends as null.
  if (row < 0 || (mode != LIST_MODE_FILES && mode != LIST_MODE_REGISTRY)) return nullptr;
  return reinterpret_cast<const CItemsList::CItem*>(GetListItemParam(list, row));
}

// Describes one list row for GetFocusAction. The row is a parameter so that a right click can ask
// about the clicked row and GetActionContext about the selected one. rowItemType is 0 outside the
// files and registry lists.
SActionContext ListRowContext(HWND list, int mode, int row) {
  SActionContext context;
  context.focus = EActionFocus::List;
  context.listMode = mode;
  // A row whose LPARAM is 0 has no object behind it and counts as no row.
  context.hasRow = row >= 0 && GetListItemParam(list, row) != 0;
  const CItemsList::CItem* item = FileListItem(list, mode, row);
  context.rowItemType = item ? item->GetType() : 0;
  return context;
}

// Runs a view dialog for the LPARAM of a list row; nothing for a NULL item.
template <class TDialog, class TItem>
void RunViewDialog(HWND list, int row, HWND owner) {
  // The cast is unchecked: TItem must be the type that the current list mode stores in its rows.
  // OnListItemActivate keeps to this by choosing the View method from listMode.
  const auto* item = reinterpret_cast<const TItem*>(row < 0 ? 0 : GetListItemParam(list, row));
  if (!item) return;
  TDialog dialog(item);
  dialog.Run(owner);
}

}  // namespace

// Ids without a case of their own are looked up in the export command table, and an id found in
// neither place does nothing. OnExtract calls back into this method with the command it has
// resolved.
void CMainWnd::OnCommand(UINT id) {
  // A document job owns the document: nothing that reads or changes it may
  // run from the wait dialog's message loop.
  if (document.IsJobRunning()) return;
  switch (id) {
    case ID_FILE_EXIT: DestroyWindow(hwnd); break;
    case ID_FILE_OPEN: OnFileOpen(); break;
    case ID_EXTRACT: OnExtract(); break;
    case ID_TREE_EXTRACT: OnTreeExtract(); break;
    case ID_TREE_EXPORT: OnTreeExport(); break;
    case ID_LIST_EXTRACT: OnListExtract(); break;
    case ID_LIST_EXPORT: OnListExport(); break;
    case ID_HELP_ABOUT: OnAbout(); break;
    case ID_VIEW_COMMENT: OnViewComment(); break;
    case ID_EXTRACT_ALL: OnExtractAll(); break;
    case ID_FILE_OPEN_PIM_VOL: OnFileOpenPimVol(); break;
    case ID_FILE_OPEN_CEMAIL_VOL: OnFileOpenCemailVol(); break;
    default:
      if (const SExportCommand* exportCommand = FindExportCommand(id)) RunExportCommand(*exportCommand);
      break;
  }
}

// Returns true when a notification was handled. *result is then the 0 set here, which lets an
// expansion or a selection change in the tree go ahead. While a document job runs, nothing is
// handled and *result is left as it was.
bool CMainWnd::OnNotify(const NMHDR* header, LRESULT* result) {
  if (!header || document.IsJobRunning()) return false;
  *result = 0;
  if (header->hwndFrom == GetTree()) return OnTreeNotify(header);
  if (header->hwndFrom == listView) return OnListNotify(header);
  return false;
}

bool CMainWnd::OnTreeNotify(const NMHDR* header) {
  switch (header->code) {
    case TVN_ITEMEXPANDINGW:
      OnTreeItemExpanding(reinterpret_cast<const NMTREEVIEWW*>(header));
      return true;
    case TVN_SELCHANGINGW: {
      // The selection has not moved yet, so TreeView_GetSelection would still give the old node.
      // The new one is taken from itemNew and handed on to both calls.
      HTREEITEM item = reinterpret_cast<const NMTREEVIEWW*>(header)->itemNew.hItem;
      FillList(item);
      UpdateStatusBar(item);
      return true;
    }
    case TVN_SELCHANGEDW:
    case NM_KILLFOCUS:
      // After TVN_SELCHANGEDW the tree reports the new selection, which GetActionContext reads.
      // During TVN_SELCHANGINGW the button would be judged by the old node.
      UpdateExtractButton();
      return true;
    case NM_SETFOCUS:
      lastFocus = GetTree();
      UpdateExtractButton();
      return true;
    case NM_RCLICK:
      ShowTreeContextMenu();
      return true;
    default:
      return false;
  }
}

bool CMainWnd::OnListNotify(const NMHDR* header) {
  switch (header->code) {
    case LVN_ITEMACTIVATE:
      OnListItemActivate();
      return true;
    case LVN_ITEMCHANGED:
    case NM_KILLFOCUS:
      // Moving the selection from one row to another sends LVN_ITEMCHANGED for both rows. The
      // state is worked out afresh on each call, so repeats do no harm.
      UpdateExtractButton();
      return true;
    case NM_SETFOCUS:
      lastFocus = listView;
      UpdateExtractButton();
      return true;
    case NM_RCLICK:
      ShowListContextMenu(reinterpret_cast<const NMITEMACTIVATE*>(header));
      return true;
    default:
      return false;
  }
}

// Collects what the decision table needs to know about the focused pane. A window other than the
// list or the tree gives a default context, and a tree without a selection gives one with just its
// focus set. OnExtract and UpdateExtractButton pass the real focus, while the tree's context menu
// passes the tree itself.
SActionContext CMainWnd::GetActionContext(HWND focus) const {
  // GetFocus returns null when no window of this thread has the focus. Without the first test that
  // null would match a null listView.
  if (focus && focus == listView)
    return ListRowContext(listView, listMode, ListView_GetNextItem(listView, -1, LVNI_SELECTED));
  SActionContext context;
  if (!focus || focus != GetTree()) return context;
  context.focus = EActionFocus::Tree;
  HTREEITEM selected = TreeView_GetSelection(GetTree());
  HTREEITEM root = GetTreeRoot(selected);
  // The root members can be null, so a null root must not reach the comparisons below, where it
  // would match the first null member.
  if (!selected || !root) return context;
  context.treeRoot = root == filesRoot      ? ETreeRootKind::Files
                     : root == registryRoot ? ETreeRootKind::Registry
                     : root == messagesRoot ? ETreeRootKind::Messages
                     : root == pimRoot      ? ETreeRootKind::Pim
                                            : ETreeRootKind::None;
  context.treeParam = GetTreeItemParam(GetTree(), selected);
  context.hasItemIndex = document.metainformation.HasContent(CONTENT_ITEM_INDEX);
  return context;
}

void CMainWnd::OnExtract() {
  const SAction action = GetFocusAction(GetActionContext(GetFocus()));
  // Command 0 means that nothing can be extracted here. ID_EXTRACT is kept out because OnCommand
  // would lead straight back to this method without end.
  if (action.command != 0 && action.command != ID_EXTRACT) OnCommand(action.command);
}

void CMainWnd::OnTreeItemExpanding(const NMTREEVIEWW* notify) {
  // The expansion is never refused; only a waiting folder is filled.
  if (notify && (notify->action & TVE_EXPAND)) ExpandTreeFolder(notify->itemNew.hItem);
}

void CMainWnd::ShowTreeContextMenu() {
  // The menu is chosen by the tree's selected node, whichever window has the focus.
  const SAction action = GetFocusAction(GetActionContext(GetTree()));
  if (action.menu == 0) return;
  POINT point{treeView.rightClickX, treeView.rightClickY};
  // Mapping to a null window turns the tree's client coordinates into screen coordinates.
  MapWindowPoints(GetTree(), nullptr, &point, 1);
  ShowPopupMenu(hwnd, action.menu, point);
}

void CMainWnd::ShowListContextMenu(const NMITEMACTIVATE* notify) {
  // iItem is -1 when the click hits no row, and then no menu appears.
  if (!notify || notify->iItem < 0) return;
  const SAction action = GetFocusAction(ListRowContext(listView, listMode, notify->iItem));
  if (action.menu == 0) return;
  POINT point = notify->ptAction;
  MapWindowPoints(listView, nullptr, &point, 1);
  ShowPopupMenu(hwnd, action.menu, point);
}

// Opens the first selected row: a folder is selected in the tree, a file or volume is extracted
// and opened, and an entry of the other modes gets its view dialog.
void CMainWnd::OnListItemActivate() {
  const int row = ListView_GetNextItem(listView, -1, LVNI_SELECTED);
  if (row < 0) return;
  switch (listMode) {
    case LIST_MODE_FILES:
    case LIST_MODE_REGISTRY: {
      const CItemsList::CItem* item = FileListItem(listView, listMode, row);
      if (!item) return;
      // The type is a single value read once, so at most one of the three tests below succeeds.
      // Items of other types do nothing.
      const uint32_t type = item->GetType();
      if (type == ITEM_FOLDER) SelectTreeFolder(filesRoot, static_cast<const CItemsList::CTreeItem*>(item));
      if (type == ITEM_REG_FOLDER) SelectTreeFolder(registryRoot, static_cast<const CItemsList::CTreeItem*>(item));
      if (type == ITEM_FILE || type == ITEM_VOLUME)
        OpenFileFromBackup(static_cast<const CItemsList::CTreeEntryItem*>(item)->GetFullPath());
      return;
    }
    case LIST_MODE_SMS: return ViewSms(row);
    case LIST_MODE_SPEED_DIAL: return ViewSpeedDial(row);
    case LIST_MODE_CONTACTS: return ViewContact(row);
    case LIST_MODE_TASKS: return ViewTask(row);
    case LIST_MODE_CALL_LOG: return ViewCallLogItem(row);
    case LIST_MODE_APPOINTMENTS: return ViewAppointment(row);
    default: return;
  }
}

void CMainWnd::ViewSms(int row) { RunViewDialog<CSmsViewDialog, CSmsReader::CSmsMsg>(listView, row, hwnd); }
void CMainWnd::ViewContact(int row) {
  RunViewDialog<CViewContactDialog, CPimReader::CContact>(listView, row, hwnd);
}
void CMainWnd::ViewAppointment(int row) {
  RunViewDialog<CViewAppointmentDialog, CPimReader::CAppointment>(listView, row, hwnd);
}
void CMainWnd::ViewTask(int row) { RunViewDialog<CViewTaskDialog, CPimReader::CTask>(listView, row, hwnd); }
void CMainWnd::ViewCallLogItem(int row) {
  RunViewDialog<CViewCallLogItemDialog, CPimReader::CCallLogItem>(listView, row, hwnd);
}
void CMainWnd::ViewSpeedDial(int row) {
  RunViewDialog<CViewSpeedDialDialog, CPimReader::CSpeedDial>(listView, row, hwnd);
}

void CMainWnd::OnViewComment() {
  // The same condition decides in UpdateCommentButton whether the button is shown.
  if (!document.IsOpen() || !document.metainformation.HasContent(CONTENT_COMMENT)) return;
  CViewCommentDialog dialog;
  dialog.Run(document.GetComment(), hwnd);
}

void CMainWnd::OnFileOpen() {
  CString filePath;
  // A path waiting in fileToOpen is used once without asking. It is emptied at once, so the next
  // Open shows the dialog again.
  if (!fileToOpen.IsEmpty()) {
    filePath = fileToOpen;
    fileToOpen.Empty();
  } else {
    filePath = AskOpenFilePath(hwnd, LoadLocalizedString(IDS_FILTER_ALL_FILES),
                               LoadLocalizedString(IDS_OPEN_BACKUP_TITLE));
    if (filePath.IsEmpty()) return;
  }
  // Closing comes after the dialog, so a cancelled choice leaves the current document open.
  CloseFile();
  OpenBackupFile(filePath);
}

void CMainWnd::OnFileOpenPimVol() {
  const CString filePath = AskOpenFilePath(hwnd, LoadLocalizedString(IDS_FILTER_VOLUMES),
                                           LoadLocalizedString(IDS_OPEN_PIM_VOL_TITLE));
  if (filePath.IsEmpty()) return;
  CloseFile();
  OpenPimVolFile(filePath);
}

void CMainWnd::OnFileOpenCemailVol() {
  const CString filePath = AskOpenFilePath(hwnd, LoadLocalizedString(IDS_FILTER_VOLUMES),
                                           LoadLocalizedString(IDS_OPEN_CEMAIL_VOL_TITLE));
  if (filePath.IsEmpty()) return;
  CloseFile();
  OpenCemailVolFile(filePath);
}

void CMainWnd::OnAbout() {
  CAboutDialog about;
  about.Run(hwnd);
}

// Without a whole backup just the file path and size are filled in, because the date and device
// come from the backup's metainformation.
void CMainWnd::ShowSummary(bool backup) {
  summary.Clear();
  summary.SetFile(document.path);
  summary.SetSize(document.fileSize);
  if (!backup) return;
  summary.SetDate(document.metainformation.backupTime);
  SDeviceInfo device;
  // Without device information the date stays, and the device and platform remain cleared.
  if (!document.metainformation.GetDeviceInfo(device)) return;
  CString text;
  text.Format(u"\"%s\"", device.deviceName.GetString());
  summary.SetDevice(text);
  // The casts match the arguments to %lu. Version numbers 5, 2 and 1235 end the text as 5.2.1235.
  text.Format(u"\"%s\", %s, %lu.%lu.%lu", device.platform.GetString(), device.platformInfo.GetString(),
              static_cast<unsigned long>(device.osMajor), static_cast<unsigned long>(device.osMinor),
              static_cast<unsigned long>(device.osBuild));
  summary.SetPlatform(text);
}

// The panes after an open: readers refilled, summary and Extract All only for
// a whole backup, the tree filled.
bool CMainWnd::ShowOpenedDocument(bool sms, bool pim, bool backup) {
  SVolumeProblems problems;
  // A failed refill closes the document again, so no half-filled readers stay behind an open
  // window.
  if (!RefillReaders(document, sms, pim, smsReader, pimReader, problems)) {
    CloseFile();
    ShowViewerMessageId(hwnd, IDS_OUT_OF_MEMORY);
    return false;
  }
  ShowWindow(infoText.GetHwnd(), SW_HIDE);
  UpdateCommentButton();
  SendMessageW(toolbar, TB_ENABLEBUTTON, ID_EXTRACT_ALL, MAKELPARAM(backup ? TRUE : FALSE, 0));
  ShowSummary(backup);
  FillTree();
  FillList(nullptr);
  // This must follow FillTree, since the button's state depends on the tree's roots and selection.
  UpdateExtractButton();
  // The backup is open; what of it cannot be shown is told, so that missing
  // messages or PIM entries do not pass for never backed up.
  const CString warning = DescribeVolumeProblems(problems);
  if (!warning.IsEmpty()) ShowViewerMessage(hwnd, warning);
  return true;
}

// The old document is closed before the load, so a failed load does not bring it back. The caller
// gets true only once the panes are filled, even if some volumes had problems.
bool CMainWnd::OpenBackupFile(const CString& filePath) {
  CWaitCursor wait;
  CloseFile();
  if (!document.Open(filePath, hwnd)) return false;
  // The window may have been destroyed while the load ran.
  if (!hwnd) return false;
  // The flags are sms, pim and backup: a whole backup asks for both readers, a PIM volume for
  // pimReader alone and a message volume for smsReader alone.
  return ShowOpenedDocument(true, true, true);
}

bool CMainWnd::OpenPimVolFile(const CString& filePath) {
  CWaitCursor wait;
  CloseFile();
  // hwnd is tested after the load, as the right side of || runs last, because the window can be
  // destroyed meanwhile.
  if (!document.OpenEdbVolumeFile(filePath, hwnd) || !hwnd) return false;
  return ShowOpenedDocument(false, true, false);
}

bool CMainWnd::OpenCemailVolFile(const CString& filePath) {
  CWaitCursor wait;
  CloseFile();
  if (!document.OpenCeDbVolumeFile(filePath, hwnd) || !hwnd) return false;
  return ShowOpenedDocument(true, false, false);
}
