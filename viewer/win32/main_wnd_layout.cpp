// The main window's layout and the states of its status bar and buttons.

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/reg_key.h"
#include "foundation/win32/screen_dpi.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "viewer/actions.h"
#include "viewer/main_layout.h"
#include "viewer/win32/main_wnd.h"

namespace {

// MapWindowPoints treats the RECT as two points. With the parent's client origin at screen (100,
// 50), a child at (110, 80)-(210, 120) becomes (10, 30)-(110, 70).
RECT WindowRectIn(HWND child, HWND parent) {
  RECT rc{};
  GetWindowRect(child, &rc);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

void Place(HWND window, const SPaneRect& r) {
  MoveWindow(window, r.x, r.y, r.width, r.height, TRUE);
}

}  // namespace

// The area between toolbar and status bar. It depends on where toolbarHost stands now, so OnSize
// must move that first; of the status bar only the height counts. With a client height of 600, a
// host bottom of 41 and a status bar of 20, it runs from 41 to 580.
RECT CMainWnd::GetContentRect() const {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  rc.top = WindowRectIn(toolbarHost.GetHwnd(), hwnd).bottom;
  RECT status{};
  GetWindowRect(statusBar, &status);
  rc.bottom -= status.bottom - status.top;
  return rc;
}

void CMainWnd::OnSize() {
  // A size message can arrive before the child windows exist.
  if (!splitter.GetHwnd()) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  if (client.right < 16 || client.bottom < 16) return;
  SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  RECT bar{};
  GetWindowRect(toolbar, &bar);
  // The host's bottom becomes the top of the content: a bar 30 high gives 9 + 30 + 2 = 41.
  MoveWindow(toolbarHost.GetHwnd(), 4, 9, client.right - 4, bar.bottom - bar.top + 2, TRUE);
  MoveWindow(toolbar, 0, 0, client.right - 4, bar.bottom - bar.top, TRUE);
  const RECT content = GetContentRect();
  MoveWindow(separatorLine, 0, 0, client.right, 3, TRUE);
  MoveWindow(statusBar, 0, content.bottom, client.right, client.bottom - content.bottom, TRUE);
  const RECT split = WindowRectIn(splitter.GetHwnd(), hwnd);
  // The splitter keeps its x and takes the new height. It must be in place before LayoutPanes,
  // which reads its position.
  MoveWindow(splitter.GetHwnd(), split.left, content.top, kSplitterWidth, content.bottom - content.top, TRUE);
  LayoutPanes();
}

void CMainWnd::LayoutPanes() {
  const RECT content = GetContentRect();
  const RECT split = WindowRectIn(splitter.GetHwnd(), hwnd);
  const SPaneLayout layout =
      ComputePaneLayout(content.top, content.bottom, content.right, split.left, split.right, ScaleForDpiY(16),
                        ScaleForDpi(120), ScaleForDpiY(25), ScaleForDpi(5));
  Place(GetTree(), layout.tree);
  Place(listView, layout.list);
  Place(summary.GetHwnd(), layout.summary);
  Place(commentButton, layout.commentButton);
  // The covered area follows from the button's new position, so this comes after Place.
  UpdateSummaryCoveredRect();
  RECT listClient{};
  // The hint covers the list's client area, leaving its borders visible.
  GetClientRect(listView, &listClient);
  MapWindowPoints(listView, hwnd, reinterpret_cast<POINT*>(&listClient), 2);
  MoveWindow(infoText.GetHwnd(), listClient.left, listClient.top, listClient.right - listClient.left,
             listClient.bottom - listClient.top, TRUE);
}

void CMainWnd::OnSplitterMoved(int distance) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const RECT split = WindowRectIn(splitter.GetHwnd(), hwnd);
  // distance is relative to the splitter's present left edge.
  const int x = ClampSplitterX(split.left, distance, client.right);
  const RECT content = GetContentRect();
  MoveWindow(splitter.GetHwnd(), x, content.top, kSplitterWidth, content.bottom - content.top, TRUE);
  LayoutPanes();
}

void CMainWnd::ShowInfoText() {
  infoText.SetText(LoadLocalizedString(IDS_HINT_OPEN));
  ShowWindow(infoText.GetHwnd(), SW_SHOW);
  // The hint shares its area with the list, so it must be raised above it; position and size stay.
  SetWindowPos(infoText.GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CMainWnd::UpdateStatusBar(HTREEITEM item) {
  // Callers pass the node while a selection change is under way; null means the current selection.
  if (!item) item = TreeView_GetSelection(GetTree());
  CString text;
  HTREEITEM root = GetTreeRoot(item);
  if (item && item == filesRoot) {
    text = LoadLocalizedString(IDS_STATUS_FILES);
  } else if (item && item == registryRoot) {
    text = LoadLocalizedString(IDS_STATUS_REGISTRY);
  } else if (item && (root == filesRoot || root == registryRoot) && root) {
    text = StatusTextForFolder(
        reinterpret_cast<const CItemsList::CTreeItem*>(GetTreeItemParam(GetTree(), item)));
  }
  SendMessageW(statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(W(text)));
}

void CMainWnd::UpdateExtractButton() {
  // Enabled exactly where Extract has something to do.
  const bool enabled = GetFocusAction(GetActionContext(GetFocus())).command != 0;
  SendMessageW(toolbar, TB_ENABLEBUTTON, ID_EXTRACT, MAKELPARAM(enabled ? TRUE : FALSE, 0));
}

void CMainWnd::UpdateCommentButton() {
  SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  const bool show = document.IsOpen() && document.metainformation.HasContent(CONTENT_COMMENT);
  ShowWindow(commentButton, show ? SW_SHOW : SW_HIDE);
  SetWindowPos(commentButton, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The rectangle depends on the button's visible style, so it is updated after ShowWindow.
  UpdateSummaryCoveredRect();
}

void CMainWnd::UpdateSummaryCoveredRect() {
  RECT covered{};
  // The button's own style bit is read because IsWindowVisible would also be false while a parent
  // is hidden. A hidden button gives an empty rectangle.
  if (GetWindowLongPtrW(commentButton, GWL_STYLE) & WS_VISIBLE) {
    GetWindowRect(commentButton, &covered);
    MapWindowPoints(nullptr, summary.GetHwnd(), reinterpret_cast<POINT*>(&covered), 2);
  }
  summary.SetCoveredRect(covered);
}

void CMainWnd::LoadLastExtractDir() {
  // Reading needs read access only, so a standard user gets the folder too.
  CJyxRegKey key;
  // Emptied first, so a key that cannot be opened leaves no folder, and BrowseForFolder then
  // starts in the documents folder.
  lastExtractDir.Empty();
  if (key.Open(HKEY_LOCAL_MACHINE, kUnpackSettingsKey)) lastExtractDir = key.GetString(L"LastExtractDir");
}

void CMainWnd::SaveLastExtractDir() {
  CJyxRegKey key(true);
  // If the key cannot be created, the folder is still remembered in lastExtractDir for this run.
  if (key.Create(HKEY_LOCAL_MACHINE, kUnpackSettingsKey)) key.SetString(L"LastExtractDir", W(lastExtractDir));
  key.Close();
}
