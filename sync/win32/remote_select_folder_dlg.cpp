// The device-folder dialog.

#include "sync/win32/remote_select_folder_dlg.h"

#include <vector>

#include "foundation/sys/localized_string.h"
#include "foundation/sys/wait_cursor.h"
#include "foundation/sys/win32/instance.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/localizer.h"
#include "foundation/win32/ui_hooks.h"
#include "foundation/win32/window_placement.h"
#include "resources/sync/resource.h"
#include "resources/sync/strings.h"
#include "sync/device_folders.h"
#include "sync/sync_reasons.h"
#include "sync/win32/window_wait.h"

namespace {

// Shows the device's folders as a tree in which the user picks, creates or renames one. Folders
// are read when opened: a placeholder child gives an unread item its expand button, and
// FillChildren swaps it for the device's list. The dialog can be closed while a device call waits,
// so the methods that list, create or rename test hwnd before touching the window again. Messages
// to the user are posted and shown later, and the selecting flag marks expansions that must not
// read the device again.
constexpr int kTreePictureSize = 16;
constexpr int kMinItemHeight = 18;
// Pixels of this colour in the tree bitmap become transparent.
constexpr COLORREF kPictureMask = RGB(255, 0, 255);
// Posted to show the warning about a refused folder name.
constexpr UINT kShowNameWarning = WM_APP + 1;
// Posted to show the errors told for later.
constexpr UINT kShowToldLater = WM_APP + 2;

}  // namespace

// An empty folder means that none was set, and reads as the device's root.
CString CRemoteSelectFolderDlg::GetFolder() const {
  return folder.IsEmpty() ? CString(u"\\") : folder;
}

INT_PTR CRemoteSelectFolderDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case WM_COMMAND:
      // A command can arrive while a device call of this thread still waits; when
      // DeferDuringDeviceWait answers true, OnCommand is not run for it here.
      if (!DeferDuringDeviceWait(hwnd, message, wParam, lParam)) OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      // A dialog procedure's return value only says that the message was handled; the answer meant
      // for the tree has to go through the message result.
      SetMessageResult(OnNotify(reinterpret_cast<const NMHDR*>(lParam)));
      return TRUE;
    case kShowNameWarning:
      // Cleared before the box opens, because the box runs its own message loop and a name refused
      // meanwhile must be able to post a new warning.
      m_nameWarningPending = false;
      ShowMessageBox(hwnd, LoadLocalizedString(IDS_INVALID_FOLDER_NAME), LoadLocalizedString(IDS_APP_TITLE),
                     MB_OK | MB_ICONWARNING);
      return TRUE;
    case kShowToldLater:
      ShowToldLater();
      return TRUE;
    case WM_DESTROY:
      // A tree control does not destroy the image list it was given, so the dialog does.
      if (imageList) ImageList_Destroy(imageList);
      imageList = nullptr;
      return TRUE;
    default:
      return FALSE;
  }
}

void CRemoteSelectFolderDlg::OnInitDialog() {
  tree = GetDlgItem(hwnd, IDC_FOLDER_TREE);
  GetLocalizer().TranslateDialog(hwnd);
  CenterWindow(hwnd);

  imageList = ImageList_Create(kTreePictureSize, kTreePictureSize, ILC_COLORDDB | ILC_MASK, 1, 1);
  if (imageList) {
    if (HBITMAP pictures = LoadBitmapW(GetProgramInstance(), MAKEINTRESOURCEW(IDB_FOLDER_TREE))) {
      ImageList_AddMasked(imageList, pictures, kPictureMask);
      // The image list keeps its own copy of the pixels, so the bitmap can go at once.
      DeleteObject(pictures);
    }
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(imageList));
  }
  // The height is only raised: 16 becomes 18, while 20 stays 20.
  if (SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0) < kMinItemHeight) {
    SendMessageW(tree, TVM_SETITEMHEIGHT, kMinItemHeight, 0);
  }

  HTREEITEM root = InsertFolderItem(TVI_ROOT, LoadLocalizedString(IDS_DEVICE_ROOT), TVI_LAST, true);
  // The expansion sends TVN_ITEMEXPANDINGW, through which OnItemExpanding reads the first level.
  // This must come before SelectPath, which looks for its first part among the root's children
  // without reading them.
  if (root) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  if (!folder.IsEmpty()) SelectPath(folder);
}

HTREEITEM CRemoteSelectFolderDlg::InsertFolderItem(HTREEITEM parent, const CString& name, HTREEITEM after,
                                                   bool placeholder) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  // The zeroed structure leaves both picture indexes at 0, so an item looks the same whether
  // selected or not.
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<wchar_t*>(W(name));
  HTREEITEM item =
      reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (item && placeholder) {
    insert.hParent = item;
    insert.hInsertAfter = TVI_LAST;
    insert.item.pszText = const_cast<wchar_t*>(kTreePlaceholderText);
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
  }
  return item;
}

bool CRemoteSelectFolderDlg::IsRootItem(HTREEITEM item) const {
  return item && item == TreeView_GetRoot(tree);
}

// Builds the path by climbing to the root, whose localized text never enters it. For "Music" under
// "My Documents" the parent call gives the path of "My Documents", and "Music" is joined to that.
// A null item, such as no selection, counts as the root.
CString CRemoteSelectFolderDlg::GetItemPath(HTREEITEM item) const {
  if (!item || IsRootItem(item)) return CString(u"\\");
  const CString name = GetTreeItemText(tree, item);
  if (name.IsEmpty()) return CString(u"\\");
  return JoinDevicePath(GetItemPath(TreeView_GetParent(tree, item)), name);
}

EDeviceAnswer CRemoteSelectFolderDlg::FillChildren(HTREEITEM item) {
  std::vector<CString> names;
  SDeviceRefusal refusal;
  // The whole list is fetched before the tree is changed, so a failure leaves the old children or
  // the placeholder in place and the item can be tried again.
  const EDeviceAnswer answer = ListDeviceFolders(m_link, GetItemPath(item), names, &refusal);
  // Gone during the wait: nothing of it is touched, nothing is told.
  if (!hwnd) return EDeviceAnswer::NoAnswer;
  if (answer != EDeviceAnswer::Done) {
    TellDeviceFailure(answer, IDS_FOLDERS_NOT_READ, refusal);
    return answer;
  }
  while (HTREEITEM child = TreeView_GetChild(tree, item)) {
    // Without the break, a child that cannot be deleted would be found again forever.
    if (!TreeView_DeleteItem(tree, child)) break;
  }
  // Each folder gets a placeholder, even one that has no subfolders; it loses its button once it
  // is read.
  for (const CString& name : names) InsertFolderItem(item, name, TVI_SORT, true);
  return answer;
}

// Done passes through without a word, so callers may hand over their answer unchecked.
void CRemoteSelectFolderDlg::TellDeviceFailure(EDeviceAnswer answer, uint32_t failedId,
                                               const SDeviceRefusal& refusal) {
  if (answer == EDeviceAnswer::NoAnswer) {
    TellLater(LoadLocalizedString(IDS_DEVICE_NO_ANSWER));
  } else if (answer == EDeviceAnswer::Failed && m_link.HoldsAnotherDevice()) {
    // Opened for another phone than the one connected now: nothing was
    // done on this one.
    TellLater(LoadLocalizedString(IDS_DIALOG_OTHER_DEVICE));
  } else if (answer == EDeviceAnswer::Failed) {
    TellLater(DescribeWithReason(failedId, DescribeDeviceRefusal(m_link, refusal)));
  }
}

void CRemoteSelectFolderDlg::TellLater(const CString& text) {
  for (const CString& waiting : m_toldLater) {
    // A text already waiting is not queued twice.
    if (waiting == text) return;
  }
  // One message serves the whole batch, so only the first text posts it. If posting fails the text
  // is dropped: a filled list with no message under way would keep later texts from ever being
  // shown.
  if (m_toldLater.empty() && !PostMessageW(hwnd, kShowToldLater, 0, 0)) return;
  m_toldLater.push_back(text);
}

void CRemoteSelectFolderDlg::ShowToldLater() {
  // Taken first: a text told while a box is up waits for a message of its own.
  const std::vector<CString> texts = std::move(m_toldLater);
  // TellLater takes an empty list as the sign that no message is on its way.
  m_toldLater.clear();
  for (const CString& text : texts) {
    ShowMessageBox(hwnd, text, LoadLocalizedString(IDS_APP_TITLE), MB_OK | MB_ICONERROR);
  }
}

HTREEITEM CRemoteSelectFolderDlg::FindChild(HTREEITEM parent, const CString& name) const {
  for (HTREEITEM child = TreeView_GetChild(tree, parent); child;
       child = TreeView_GetNextSibling(tree, child)) {
    // The comparison heeds case, and only children already in the tree are searched.
    if (GetTreeItemText(tree, child).Compare(name) == 0) return child;
  }
  return nullptr;
}

void CRemoteSelectFolderDlg::SelectPath(const CString& path) {
  std::vector<CString> parts;
  if (!SplitDevicePath(path, parts)) return;
  HTREEITEM item = TreeView_GetRoot(tree);
  for (const CString& part : parts) {
    item = part.IsEmpty() ? nullptr : FindChild(item, part);
    if (!item) break;
    // Each found item is read so that the next part can be looked up below it; the last one is
    // read as well. A missing part or a failed read leaves item null, which clears the selection
    // instead of stopping at the nearest parent.
    if (FillChildren(item) != EDeviceAnswer::Done) {
      item = nullptr;
      break;
    }
  }
  // Selecting a nested item makes the tree expand its parents. Without the flag OnItemExpanding
  // would refill them and delete the very item being selected.
  selecting = true;
  TreeView_SelectItem(tree, item);
  selecting = false;
}

LRESULT CRemoteSelectFolderDlg::OnNotify(const NMHDR* header) {
  if (!header || header->idFrom != IDC_FOLDER_TREE) return 0;
  switch (header->code) {
    case TVN_ITEMEXPANDINGW:
      return OnItemExpanding(reinterpret_cast<const NMTREEVIEWW*>(header));
    case TVN_BEGINLABELEDITW:
      return OnBeginLabelEdit(reinterpret_cast<const NMTVDISPINFOW*>(header));
    case TVN_ENDLABELEDITW:
      return OnEndLabelEdit(reinterpret_cast<const NMTVDISPINFOW*>(header));
    default:
      return 0;
  }
}

LRESULT CRemoteSelectFolderDlg::OnItemExpanding(const NMTREEVIEWW* notice) {
  CWaitCursor wait;
  // An expansion asked for from elsewhere while a device call of this
  // thread waits is refused: the item stays closed, to be opened again.
  if (IsDeviceWaitRunning()) return TRUE;
  // The partial flag is masked off so that the comparison below sees the plain action. Each
  // opening the tree announces reads the folder afresh, not just the first.
  const UINT action = notice->action & ~TVE_EXPANDPARTIAL;
  if (action != TVE_COLLAPSE && (notice->action & TVE_COLLAPSERESET) == 0 && !selecting) {
    // Not read: the item stays closed, to be tried again.
    if (FillChildren(notice->itemNew.hItem) != EDeviceAnswer::Done) return TRUE;
  }
  return 0;
}

LRESULT CRemoteSelectFolderDlg::OnBeginLabelEdit(const NMTVDISPINFOW* notice) const {
  const HTREEITEM item = notice->item.hItem;
  // TRUE forbids the editing: the root's text is a label, not a folder name on the device.
  return (!item || item == TVI_ROOT || IsRootItem(item)) ? TRUE : FALSE;
}

LRESULT CRemoteSelectFolderDlg::OnEndLabelEdit(const NMTVDISPINFOW* notice) {
  const HTREEITEM item = notice->item.hItem;
  // The text is null when the editing was cancelled.
  if (!item || item == TVI_ROOT || IsRootItem(item) || !notice->item.pszText) return FALSE;
  const CString oldName = GetTreeItemText(tree, item);
  const CString newName = U(notice->item.pszText);
  // A change of case alone, "music" to "Music", counts as no change: the device is not asked and
  // the old text stays.
  if (newName.CompareNoCase(oldName) == 0) return FALSE;
  if (!IsValidDeviceFolderName(newName)) {
    // Told once the tree has closed its edit box: a message box now would
    // take the focus from the box that is being closed.
    if (!m_nameWarningPending) m_nameWarningPending = PostMessageW(hwnd, kShowNameWarning, 0, 0) != FALSE;
    return FALSE;
  }
  SDeviceRefusal refusal;
  const EDeviceAnswer answer =
      RenameDeviceFolder(m_link, GetItemPath(TreeView_GetParent(tree, item)), oldName, newName, &refusal);
  if (!hwnd) return FALSE;
  TellDeviceFailure(answer, IDS_RENAME_REFUSED, refusal);
  // TRUE lets the tree take the new text, FALSE restores the old one. Paths are built from item
  // texts, so the tree may change only after the device has renamed the folder.
  return answer == EDeviceAnswer::Done ? TRUE : FALSE;
}

void CRemoteSelectFolderDlg::OnCommand(UINT id, UINT code) {
  if (id == IDOK || id == IDCANCEL) {
    // Enter and Escape while a name is edited end the editing (keeping or
    // dropping the name), not the dialog.
    if (TreeView_GetEditControl(tree)) {
      TreeView_EndEditLabelNow(tree, id == IDCANCEL);
      return;
    }
    // Only OK changes folder; Cancel leaves the earlier choice.
    if (id == IDOK) folder = GetItemPath(TreeView_GetSelection(tree));
    EndDialog(hwnd, id);
  } else if (id == IDC_NEW_FOLDER && code == BN_CLICKED) {
    OnNewFolder();
  }
}

void CRemoteSelectFolderDlg::OnNewFolder() {
  const HTREEITEM selected = TreeView_GetSelection(tree);
  if (!selected) return;
  const CString parent = GetItemPath(selected);
  if ((TreeView_GetItemState(tree, selected, TVIS_EXPANDED) & TVIS_EXPANDED) == 0) {
    // Read here: the tree tells an expansion by TVM_EXPAND only the first
    // time an item is expanded.
    if (FillChildren(selected) != EDeviceAnswer::Done) return;
    // The children were read just above; the flag keeps the expansion from reading them a second
    // time.
    selecting = true;
    TreeView_Expand(tree, selected, TVE_EXPAND);
    selecting = false;
  }
  CString name;
  SDeviceRefusal refusal;
  // Created only after a closed parent was read: a list fetched afterwards would already hold the
  // new folder, and the insertion below would show it twice.
  const EDeviceAnswer answer = CreateNewDeviceFolder(m_link, parent, name, &refusal);
  if (!hwnd) return;
  TellDeviceFailure(answer, IDS_NEW_FOLDER_REFUSED, refusal);
  if (answer != EDeviceAnswer::Done) return;
  // Put first and without a placeholder, as a new folder has nothing to expand.
  HTREEITEM item = InsertFolderItem(selected, name, TVI_FIRST, false);
  if (!item) return;
  TreeView_EnsureVisible(tree, item);
  TreeView_SelectItem(tree, item);
  // The tree needs the focus before it accepts a label edit.
  SetFocus(tree);
  // The folder already exists under its given name; the name typed now reaches the device as a
  // rename through OnEndLabelEdit, and Escape keeps the given one.
  SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item));
}
