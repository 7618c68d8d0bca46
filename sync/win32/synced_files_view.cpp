// The file list.

#include "sync/win32/synced_files_view.h"

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/instance.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/popup_menu.h"
#include "foundation/win32/ui_hooks.h"
#include "resources/sync/resource.h"
#include "resources/sync/strings.h"
#include "sync/file_copier.h"
#include "sync/shell_rules.h"
#include "sync/win32/known_device_registry.h"
#include "sync/win32/main_frame.h"

// Shows the engine's synced files in a list view that keeps no texts of its own. The engine's
// notices are only turned into a posted WM_SYNC_NOTIFY; the window's thread then matches the
// number of rows to the engine's list and repaints. While painting, the list asks for its cells
// through LVN_GETDISPINFOW, and the answers are read from the engine under its lock. The window
// listens from its creation until WM_DESTROY, so the engine must outlive it.
void CSyncedFilesView::OnStateChanged(int) {
  if (hwnd) PostMessageW(hwnd, WM_SYNC_NOTIFY, 0, 0);
}

void CSyncedFilesView::OnFilesChanged() {
  if (hwnd) PostMessageW(hwnd, WM_SYNC_NOTIFY, 0, 0);
}

LRESULT CSyncedFilesView::OnCreate() {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | LVS_REPORT | LVS_SINGLESEL |
                      LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_OWNERDATA;
  m_list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", style, 0, 0, 0, 0, hwnd,
                           HMENU(UINT_PTR(IDC_SYNCED_FILES_LIST)), GetProgramInstance(), nullptr);
  // Answering -1 to WM_CREATE makes the creation of the window fail.
  if (!m_list) return -1;
  SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
  SendMessageW(m_list, CCM_SETVERSION, 5, 0);
  struct SColumn {
    UINT stringId;
    int width;
    int format;
  };
  const SColumn columns[] = {{IDS_COL_NAME, 155, LVCFMT_LEFT}, {IDS_COL_SIZE, 85, LVCFMT_RIGHT},
                             {IDS_COL_STATUS, 100, LVCFMT_LEFT}};
  for (int i = 0; i < 3; ++i) {
    CString title = LoadLocalizedString(columns[i].stringId);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = columns[i].format;
    column.cx = columns[i].width;
    column.pszText = const_cast<wchar_t*>(W(title));
    column.iSubItem = i;
    SendMessageW(m_list, LVM_INSERTCOLUMNW, WPARAM(i), LPARAM(&column));
  }
  m_nextDisplayText = 0;
  // Listening starts before the first count, so a change that falls between the two still posts a
  // refresh.
  m_shell.engine.AddSyncCallBack(this);
  RefreshItemCount();
  return 0;
}

void CSyncedFilesView::OnDestroy() {
  m_shell.engine.RemoveSyncCallBack(this);
}

// Holds the lock only to read the count. Rows are added or removed at the end: with 5 rows and a
// count of 3, rows 4 and 3 go.
void CSyncedFilesView::RefreshItemCount() {
  int count = 0;
  {
    CJyxLockGuard guard(m_shell.engine.GetLock());
    count = m_shell.engine.GetSyncedFiles().GetCount();
  }
  SendMessageW(m_list, WM_SETREDRAW, FALSE, 0);
  int rows = int(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0));
  while (rows < count) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = rows;
    item.pszText = LPSTR_TEXTCALLBACKW;
    // A refused insert ends the loop, which would otherwise never finish; the next notice tries
    // again.
    if (SendMessageW(m_list, LVM_INSERTITEMW, 0, LPARAM(&item)) < 0) break;
    ++rows;
  }
  while (rows > count) SendMessageW(m_list, LVM_DELETEITEM, WPARAM(--rows), 0);
  SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
  // Repaints even when the count is unchanged, because status texts and copy percentages may
  // differ.
  InvalidateRect(m_list, nullptr, TRUE);
  UpdateWindow(m_list);
}

// False means that the row is gone and the cell is left unanswered; a row that has neither file
// gives true with an empty text.
bool CSyncedFilesView::GetItemText(int index, int column, CString* text) {
  CJyxLockGuard guard(m_shell.engine.GetLock());
  CSyncedFilesList& items = m_shell.engine.GetSyncedFiles();
  if (index < 0 || index >= items.GetCount()) return false;
  const CSyncedFile* item = items[index];
  *text = CString();
  if (!item || (!item->local && !item->remote)) return true;
  if (column == 0) {
    *text = GetSyncedName(item);
  } else if (column == 1) {
    // The device file's size wins when both files exist; the test above ensures that one of them
    // does.
    const SFileFindData& data = item->remote ? item->remote->findData : item->local->findData;
    *text = FormatSyncedFileSize(data.size);
  } else if (column == 2) {
    *text = GetSyncedItemStatusText(item);
    if (item->copier) {
      CString percent;
      // At 45 percent this adds " 45 %" to the status text.
      percent.Format(u" %d %%", item->copier->GetPercent());
      *text += percent;
    }
  }
  return true;
}

void CSyncedFilesView::OnGetDispInfo(NMLVDISPINFOW* info) {
  if (!(info->item.mask & LVIF_TEXT)) return;
  CString text;
  if (!GetItemText(info->item.iItem, info->item.iSubItem, &text)) return;
  // Three buffers serve in turn, so a text stays valid through the next two requests; the fourth
  // request overwrites the first buffer.
  CString& slot = m_displayTexts[m_nextDisplayText];
  // The list reads the text after this returns: a locked copy of its own.
  slot = text;
  info->item.pszText = W(slot.LockBuffer());
  m_nextDisplayText = (m_nextDisplayText + 1) % 3;
}

LRESULT CSyncedFilesView::OnNotify(const NMHDR* header) {
  if (!header) return 0;
  if (header->code == LVN_GETDISPINFOW) {
    OnGetDispInfo(reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(header)));
    return 0;
  }
  // NM_* codes are shared by many controls, so the sender is checked before the header is read as
  // an NMITEMACTIVATE.
  if (header->idFrom != IDC_SYNCED_FILES_LIST) return 0;
  const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(header);
  if (header->code == NM_DBLCLK) OpenInUnpacker(activate->iItem);
  if (header->code == NM_RCLICK) OnContextMenu(activate->iItem);
  return 0;
}

LRESULT CSyncedFilesView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_SIZE:
      MoveWindow(m_list, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<const NMHDR*>(lParam));
    case WM_SYNC_NOTIFY:
      RefreshItemCount();
      return 0;
    default:
      return CJyxWnd::WindowProc(message, wParam, lParam);
  }
}
