// Column widths per list mode.

#include "viewer/win32/column_sizes.h"

#include <commctrl.h>

// Keeps one list of column widths per list mode: Save reads them from the control, Restore writes
// them back, and both look up the mode's entry through this linear search.
CColumnSizes::SInfo* CColumnSizes::Find(int mode) const {
  for (int i = 0; i < entries.count; ++i)
    if (entries.data[i]->mode == mode) return entries.data[i];
  return nullptr;
}

void CColumnSizes::Save(int mode, HWND list) {
  HWND header = ListView_GetHeader(list);
  if (!header) return;
  SInfo* info = Find(mode);
  if (!info) {
    if (!entries.SetSize(entries.count + 1)) return;
    info = entries.data[entries.count - 1];
  }
  info->mode = mode;
  // Without this a second save of three columns would leave six widths.
  info->widths.RemoveAll();
  const int columns = Header_GetItemCount(header);
  for (int i = 0; i < columns; ++i)
    if (info->widths.Add(ListView_GetColumnWidth(list, i)) < 0) return;
}

bool CColumnSizes::Restore(int mode, HWND list) const {
  const SInfo* info = Find(mode);
  HWND header = ListView_GetHeader(list);
  if (!info || !header) return false;
  const int columns = Header_GetItemCount(header);
  // The smaller count wins: five stored widths on a three-column list set three.
  for (int i = 0; i < info->widths.count && i < columns; ++i)
    ListView_SetColumnWidth(list, i, info->widths.data[i]);
  return true;
}
