// The main window: creation, the window procedure and the end of the window.

#include "viewer/win32/main_wnd.h"

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/instance.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/localizer.h"
#include "foundation/win32/system_paths.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "viewer/main_layout.h"
#include "viewer/view_temp_folder.h"

namespace {

// Builds the main window, routes its messages and takes it down again. Create registers the class
// once and makes the window; during that call WM_CREATE reaches OnCreate, which makes the panes,
// image lists and toolbar and posts the first Open command. Later messages pass through WindowProc
// to their handlers. A close request goes to OnClose, which puts it off while a job runs;
// OnDestroy then stops the worker, closes the file and posts the quit message that ends the
// message loop.
CJyxWnd::CClass g_mainClass;

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr COLORREF kMaskColour = RGB(255, 0, 255);

HMENU ChildId(int id) {
  return reinterpret_cast<HMENU>(INT_PTR(id));
}

HIMAGELIST LoadImageStrip(int bitmapId, int size) {
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLORDDB | ILC_MASK, 1, 1);
  const CScopedGdiObject<HBITMAP> bitmap(LoadBitmapW(GetProgramInstance(), MAKEINTRESOURCEW(bitmapId)));
  // The control cuts the bitmap into images by its width: a strip 64 pixels wide gives four at
  // size 16. Pixels in the mask colour become transparent. If the bitmap fails to load, the list
  // is returned empty.
  if (list && bitmap) ImageList_AddMasked(list, bitmap.Get(), kMaskColour);
  return list;
}

}  // namespace

CMainWnd::CMainWnd() {
  viewTempFolder = MakeViewTempFolderPath(GetTempFolder(), GetCurrentProcessId());
}

CMainWnd::~CMainWnd() {
  document.StopJob();
  // Needed when the window outlives the message loop. It must happen in this body, while virtual
  // calls still reach this class: later, WM_DESTROY would no longer come to this WindowProc and
  // OnDestroy would not run.
  if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
  document.Close();
  DeleteViewTempFolder(viewTempFolder);
}

bool CMainWnd::Create() {
  if (hwnd) return false;
  if (!g_mainClass.IsRegistered() &&
      !g_mainClass.Register(L"QorBackupUnpack_{5B86509D-86AD-43F2-84C1-7D2E42BC3C6E}",
                            GetSysColorBrush(COLOR_BTNFACE), false, LoadCursorW(nullptr, IDC_ARROW)))
    return false;
  CScopedMenu menu(LoadMenuW(GetProgramInstance(), MAKEINTRESOURCEW(IDR_MAIN_MENU)));
  if (!menu) return false;
  const DWORD style = WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_SYSMENU | WS_THICKFRAME |
                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CAPTION;
  const CString title = LoadLocalizedString(IDS_APP_TITLE);
  const bool created = CJyxWnd::Create(&g_mainClass, 0, W(title), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                       CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu.Get(), GetProgramInstance());
  // The window destroys its menu with itself, also when it was destroyed
  // during a failed creation.
  if (created || !IsMenu(menu.Get())) menu.Release();
  return created;
}

bool CMainWnd::CreateChildren(int w, int h) {
  // The left edge of the splitter; the list begins kSplitterWidth to its right and takes the rest.
  // With w = 800, s = 300 and a splitter 4 wide, the list would start at 304 and be 496 wide.
  const int s = InitialSplitterX(w);
  HINSTANCE instance = GetProgramInstance();
  HWND tree =
      CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                      kChildStyle | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 0,
                      w / 2, h, hwnd, ChildId(kTreeId), instance, nullptr);
  if (!tree || !treeView.Subclass(tree)) return false;
  // LVS_SHAREIMAGELISTS stops the control from destroying its image list with itself; listImages
  // owns one, and the system's may be shown in its place.
  listView = CreateWindowExW(
      WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
      kChildStyle | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_NOSORTHEADER,
      s + kSplitterWidth, 0, w - s - kSplitterWidth, h, hwnd, ChildId(kListId), instance, nullptr);
  if (!listView || !splitter.Create(s, h, hwnd)) return false;
  statusBar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", kChildStyle | CCS_BOTTOM | SBARS_SIZEGRIP, 0, 0, 0, 0,
                              hwnd, ChildId(kStatusBarId), instance, nullptr);
  separatorLine = CreateWindowExW(0, L"Static", L"", kChildStyle | SS_SUNKEN, 0, 0, w, 0, hwnd,
                                  ChildId(kSeparatorId), instance, nullptr);
  if (!statusBar || !separatorLine || !toolbarHost.Create(w, hwnd)) return false;
  // The toolbar is a child of toolbarHost, so its notifications go to that window first and not
  // straight to this one.
  toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                            kChildStyle | CCS_TOP | CCS_NODIVIDER | TBSTYLE_FLAT | TBSTYLE_LIST, 0, 0, w, 0,
                            toolbarHost.GetHwnd(), ChildId(kToolbarId), instance, nullptr);
  if (!toolbar || !infoText.Create(hwnd) || !summary.Create(hwnd)) return false;
  // Spelled out instead of kChildStyle to leave out WS_VISIBLE: the button starts hidden.
  commentButton = CreateWindowExW(0, L"BUTTON", W(LoadLocalizedString(IDS_VIEW_COMMENT)),
                                  WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | BS_PUSHBUTTON, 0, 0, 0, 0,
                                  hwnd, ChildId(kCommentButtonId), instance, nullptr);
  return commentButton != nullptr;
}

void CMainWnd::CreateImageLists() {
  if (!treeImages) treeImages.Reset(LoadImageStrip(IDB_TREE_IMAGES, 16));
  TreeView_SetImageList(GetTree(), treeImages.Get(), TVSIL_NORMAL);
  // Rows are at least 18 pixels high, which leaves room around the 16-pixel images; a taller
  // height chosen by the control is kept.
  if (TreeView_GetItemHeight(GetTree()) < 18) TreeView_SetItemHeight(GetTree(), 18);
  ListView_SetExtendedListViewStyle(listView, LVS_EX_FULLROWSELECT);
  if (!listImages) listImages.Reset(LoadImageStrip(IDB_LIST_IMAGES, 16));
  ListView_SetImageList(listView, listImages.Get(), LVSIL_SMALL);
  currentListImages = listImages.Get();
}

void CMainWnd::CreateToolbar() {
  if (!toolbarImages) toolbarImages.Reset(LoadImageStrip(IDB_TOOLBAR, 32));
  if (!toolbarDisabledImages) toolbarDisabledImages.Reset(LoadImageStrip(IDB_TOOLBAR_DISABLED, 32));
  // The control needs the structure size before buttons are added, since it uses it to tell which
  // version of TBBUTTON it is given.
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbarImages.Get()));
  SendMessageW(toolbar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbarDisabledImages.Get()));
  // One image index serves both strips, so the normal and the disabled bitmap must keep the same
  // order. Only Open starts enabled, as no document is open yet.
  const struct {
    int image;
    int command;
    bool enabled;
    uint32_t text;
  } buttons[3] = {{0, ID_FILE_OPEN, true, IDS_TOOLBAR_OPEN},
                  {1, ID_EXTRACT, false, IDS_TOOLBAR_EXTRACT},
                  {3, ID_EXTRACT_ALL, false, IDS_TOOLBAR_EXTRACT_ALL}};
  TBBUTTON tb[3] = {};
  for (int i = 0; i < 3; ++i) {
    // Kept in members because tb holds only an address for each text; a string local to the loop
    // body would be gone when TB_ADDBUTTONSW reads it.
    toolbarTexts[i] = LoadLocalizedString(buttons[i].text);
    tb[i].iBitmap = buttons[i].image;
    tb[i].idCommand = buttons[i].command;
    tb[i].fsState = buttons[i].enabled ? TBSTATE_ENABLED : 0;
    tb[i].fsStyle = BTNS_AUTOSIZE;
    tb[i].iString = reinterpret_cast<INT_PTR>(W(toolbarTexts[i]));
  }
  SendMessageW(toolbar, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(tb));
  SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
}

bool CMainWnd::OnCreate() {
  icon.Reset(LoadIconW(GetProgramInstance(), MAKEINTRESOURCEW(IDI_MAIN)));
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon.Get()));
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon.Get()));
  GetLocalizer().TranslateMenu(GetMenu(hwnd));
  RECT rc{};
  GetClientRect(hwnd, &rc);
  // The steps below send messages to these children and take the summary's font, so they must all
  // exist first.
  if (!CreateChildren(rc.right, rc.bottom)) return false;
  CreateImageLists();
  splitter.SetNotify(hwnd, WM_SPLITTER_NOTIFY);
  SendMessageW(commentButton, WM_SETFONT, reinterpret_cast<WPARAM>(summary.GetFont()), FALSE);
  CreateToolbar();
  LoadLastExtractDir();
  ShowInfoText();
  OnSize();
  // Posted, so it waits for the message loop; by then RunMainWindow has stored the file named on
  // the command line.
  PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(ID_FILE_OPEN, 0), 0);
  lastFocus = GetTree();
  SetFocus(GetTree());
  return true;
}

void CMainWnd::OnDestroy() {
  // The worker may still hold the document: it is stopped and joined before
  // anything it uses is closed.
  document.StopJob();
  // WM_DESTROY arrives before the child windows are destroyed, so the tree and the list still
  // exist while the file is closed.
  CloseFile();
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, 0);
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, 0);
  icon.Reset();
  PostQuitMessage(0);
}

bool CMainWnd::OnClose() {
  if (!document.IsJobRunning()) {
    DestroyWindow(hwnd);
    return true;
  }
  // A job runs: it is cancelled (through its wait dialog, or before that is
  // up), and the close comes back once the worker has been joined.
  document.CloseWindowAfterJob(hwnd);
  return false;
}

LRESULT CMainWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // -1 makes the window's creation fail, so Create returns false and RunMainWindow never
      // enters its loop.
      return OnCreate() ? 0 : -1;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_SIZE:
      OnSize();
      return 0;
    case WM_SETFOCUS:
      // The frame passes the keyboard focus on to a pane; OnCreate sets the tree as the first one.
      if (lastFocus) SetFocus(lastFocus);
      return 1;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // Only the minimum is changed; the other limits stay as Windows filled them in.
      info->ptMinTrackSize.x = kMinTrackWidth;
      info->ptMinTrackSize.y = kMinTrackHeight;
      return 0;
    }
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (OnNotify(reinterpret_cast<const NMHDR*>(lParam), &result)) return result;
      return CJyxWnd::WindowProc(message, wParam, lParam);
    }
    case WM_COMMAND:
      // Only the id in the low word is looked at, so a menu choice and a button with the same id
      // run the same command.
      if (LOWORD(wParam) >= ID_FIRST_COMMAND && LOWORD(wParam) <= ID_LAST_COMMAND) OnCommand(LOWORD(wParam));
      return 0;
    case WM_SPLITTER_NOTIFY:
      // The distance is signed, but LOWORD gives an unsigned value: a drag of -20 arrives as
      // 65516, and the cast to short turns it back into -20.
      if (wParam == kSplitterDragDone) OnSplitterMoved(short(LOWORD(lParam)));
      return 0;
    default:
      return CJyxWnd::WindowProc(message, wParam, lParam);
  }
}
