// The list: the columns of each mode and its rows for the selected tree
// item. What the rows are comes from viewer/list_model.h; this file only
// copies them into the control.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "viewer/list_model.h"
#include "viewer/win32/main_wnd.h"

namespace {

// Fills the list control from row content that the list model builds. FillList climbs from the
// selected tree item to its root, then either hands over to FillSmsList or FillPimList or asks the
// model itself. Content to be shown goes through ShowListContent, which empties the rows, has
// SetListMode rebuild the columns, picks the image list and appends the rows. listMode must name
// the columns now in the control, because SetListMode saves their widths under it before it
// removes them.
constexpr UINT kShellIconFlags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;

// The system's small-icon image list (not owned; shared by the list).
HIMAGELIST SystemImageList() {
  // SHGFI_SYSICONINDEX makes the call return the image list itself, so the icon details in info go
  // unused here.
  SHFILEINFOW info{};
  return reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L".", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info), kShellIconFlags));
}

// The system icon index for a name and attributes; -2 (no image) on failure.
int SystemIconIndex(const CString& name, uint32_t attributes) {
  // SHGFI_USEFILEATTRIBUTES makes the shell go by the name and attributes passed in, so the file
  // need not exist on this computer.
  SHFILEINFOW info{};
  if (!SHGetFileInfoW(W(name), attributes, &info, sizeof(info), kShellIconFlags)) return -2;
  return info.iIcon;
}

// Room around a cell's text in the control, and the small image before the
// text of column 0.
constexpr int kCellTextMargin = 16;
constexpr int kRowImageWidth = 20;

// The width that shows the widest fixed text of a column whole.
int FixedTextWidth(HWND list, int mode, int column) {
  int widest = 0;
  for (const CString& text : GetColumnFixedTexts(mode, column)) {
    const int width = ListView_GetStringWidth(list, W(text));
    if (width > widest) widest = width;
  }
  // A widest text of 60 pixels gives 60 + 16 + 20 = 96 in column 0 and 76 in another column.
  return widest + kCellTextMargin + (column == 0 ? kRowImageWidth : 0);
}

void AppendRow(HWND list, const SListRow& row, bool systemIcons) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = ListView_GetItemCount(list);
  item.pszText = const_cast<wchar_t*>(W(row.text));
  item.iImage = systemIcons ? SystemIconIndex(row.iconName, row.iconAttributes) : row.image;
  item.lParam = row.param;
  const int index = ListView_InsertItem(list, &item);
  // Without an item there is nothing to attach the cells to, so the row is left out.
  if (index < 0) return;
  for (size_t i = 0; i < row.cells.size(); ++i) {
    LVITEMW cell{};
    cell.mask = LVIF_TEXT;
    cell.iItem = index;
    // Subitem 0 is the row's own text, so cells[0] belongs to column 1.
    cell.iSubItem = int(i) + 1;
    cell.pszText = const_cast<wchar_t*>(W(row.cells[i]));
    SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&cell));
  }
}

}  // namespace

void CMainWnd::SetListMode(int mode) {
  // Must come first: the widths can be read only while the old columns still exist.
  if (listMode != LIST_MODE_NONE) columnSizes.Save(listMode, listView);
  // Stays so if the new mode has no columns; the next call then saves no widths.
  listMode = LIST_MODE_NONE;
  // Column 0 is deleted each time because the remaining columns move down by one.
  for (int n = Header_GetItemCount(ListView_GetHeader(listView)); n > 0; --n) ListView_DeleteColumn(listView, 0);
  int count = 0;
  const SListColumn* columns = GetListColumns(mode, &count);
  ListView_SetExtendedListViewStyleEx(listView, LVS_EX_GRIDLINES, ListModeHasGridLines(mode) ? LVS_EX_GRIDLINES : 0);
  if (!columns) return;
  listMode = mode;
  for (int i = 0; i < count; ++i) {
    const CString header = LoadLocalizedString(columns[i].headerId);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = columns[i].alignRight ? LVCFMT_RIGHT : LVCFMT_LEFT;
    // A provisional width; the saved sizes or the loop at the end replace it.
    column.cx = 1;
    column.pszText = const_cast<wchar_t*>(W(header));
    ListView_InsertColumn(listView, i, &column);
  }
  // Widths the user chose come back as they were.
  if (columnSizes.Restore(mode, listView)) return;
  RECT client{};
  GetClientRect(listView, &client);
  for (int i = 0; i < count; ++i) {
    // With a weight of 30 and a client width of 500 the share is 150; if the fixed texts need 170,
    // the column gets 170. The columns together can therefore be wider than the control.
    const int share = columns[i].weight * client.right / 100;
    const int least = FixedTextWidth(listView, mode, i);
    ListView_SetColumnWidth(listView, i, share > least ? share : least);
  }
}

void CMainWnd::ShowListContent(const SListContent& content) {
  // Drawing is off during the rebuild, so the user does not see rows and columns come and go.
  SendMessageW(listView, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(listView);
  SetListMode(content.mode);
  const bool systemIcons = content.mode == LIST_MODE_FILES;
  HIMAGELIST images = systemIcons ? SystemImageList() : listImages.Get();
  if (images != currentListImages) {
    ListView_SetImageList(listView, images, LVSIL_SMALL);
    currentListImages = images;
  }
  for (const SListRow& row : content.rows) AppendRow(listView, row, systemIcons);
  // Has to follow the rows, whose text it measures; it replaces the width that SetListMode gave
  // this column.
  if (content.autosizeColumn1) ListView_SetColumnWidth(listView, 1, LVSCW_AUTOSIZE);
  SendMessageW(listView, WM_SETREDRAW, TRUE, 0);
  // Turning redraw back on does not repaint what changed meanwhile, so the whole list is
  // invalidated.
  InvalidateRect(listView, nullptr, TRUE);
}

void CMainWnd::FillList(HTREEITEM item) {
  HWND tree = GetTree();
  // A null item stands for the current selection; with no selection either, the list is left
  // without rows and columns.
  if (!item) item = TreeView_GetSelection(tree);
  if (!item) {
    ListView_DeleteAllItems(listView);
    SetListMode(LIST_MODE_NONE);
    return;
  }
  HTREEITEM root = GetTreeRoot(item);
  // The test for null keeps a missing messages root, which is also null, from matching.
  if (root && root == messagesRoot) return FillSmsList(item);
  if (root && root == pimRoot) return FillPimList(item);
  STreeItemRef ref;
  ref.root = !root                   ? ETreeRootKind::None
             : root == filesRoot     ? ETreeRootKind::Files
             : root == registryRoot  ? ETreeRootKind::Registry
                                     : ETreeRootKind::None;
  ref.isTopLevel = item == root;
  ref.param = GetTreeItemParam(tree, item);
  const SListContent content = BuildListFor(ref, document.items, document.registryTree, pimReader);
  if (content.mode == LIST_MODE_NONE) {
    ListView_DeleteAllItems(listView);
    SetListMode(LIST_MODE_NONE);
    return;
  }
  ShowListContent(content);
}

void CMainWnd::FillSmsList(HTREEITEM item) {
  // The root node was inserted with parameter 0, so only the nodes below it carry a folder
  // pointer.
  const bool folder = item && item != messagesRoot;
  ShowListContent(BuildSmsList(
      folder ? reinterpret_cast<const CSmsReader::CSmsFolder*>(GetTreeItemParam(GetTree(), item)) : nullptr));
}

void CMainWnd::FillPimList(HTREEITEM item) {
  // The nodes below the root carry their category number as parameter; the root itself, or no
  // item, gives 0 and ends in the default case.
  const int category = item && item != pimRoot ? int(GetTreeItemParam(GetTree(), item)) : 0;
  switch (category) {
    case PIM_CATEGORY_SPEED_DIAL:
      return FillSpeedDialList();
    case PIM_CATEGORY_CONTACTS:
      return FillContactsList();
    case PIM_CATEGORY_TASKS:
      return FillTasksList();
    case PIM_CATEGORY_CALL_LOG:
      return FillCallLogList();
    case PIM_CATEGORY_APPOINTMENTS:
      return FillAppointmentsList();
    default:
      ShowListContent(BuildPimList(0, pimReader));
  }
}

void CMainWnd::FillSpeedDialList() { ShowListContent(BuildPimList(PIM_CATEGORY_SPEED_DIAL, pimReader)); }
void CMainWnd::FillContactsList() { ShowListContent(BuildPimList(PIM_CATEGORY_CONTACTS, pimReader)); }
void CMainWnd::FillTasksList() { ShowListContent(BuildPimList(PIM_CATEGORY_TASKS, pimReader)); }
void CMainWnd::FillCallLogList() { ShowListContent(BuildPimList(PIM_CATEGORY_CALL_LOG, pimReader)); }
void CMainWnd::FillAppointmentsList() { ShowListContent(BuildPimList(PIM_CATEGORY_APPOINTMENTS, pimReader)); }
