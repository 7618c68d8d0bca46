// The main frame: creation, size, visibility, and the messages.

#include "sync/win32/main_frame.h"

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/instance.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/localizer.h"
#include "resources/sync/resource.h"
#include "resources/sync/strings.h"
#include "sync/shell_rules.h"
#include "sync/win32/program_instance.h"
#include "sync/win32/window_wait.h"

namespace {

// Runs the frame window behind the tray icon: WindowProc hands each message to a handler, and the
// handlers share m_visible, m_detailsShown and m_reallyClose. Engine state changes arrive through
// OnStateChanged, are posted as WM_SYNC_NOTIFY and end in OnSyncNotify, which renews the tray tip
// and may bring the window up. WM_CLOSE destroys the window only once m_reallyClose is set; until
// then it toggles visibility. OnCreate sets up view, icon data and engine callback in an order
// that matters, and OnDestroy takes callback and icon away again.
constexpr DWORD kFrameStyle =
    WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

// One class object shared by all frames, so Create registers it only the first time.
CJyxWnd::CClass& FrameClass() {
  static CJyxWnd::CClass frameClass;
  return frameClass;
}

// The registered ids are taken before WinMain runs.
const UINT g_activateMessage = RegisterWindowMessageW(kActivateMessageName);
const UINT g_quitMessage = RegisterWindowMessageW(kQuitMessageName);

}  // namespace

// RegisterWindowMessageW gives the same id for the same name to all programs in a session, which
// is how two instances agree on it. A failed registration gives 0, which OnRegisteredMessage
// refuses to match.
UINT GetActivateMessage() {
  return g_activateMessage;
}

UINT GetQuitMessage() {
  return g_quitMessage;
}

CMainFrame::CMainFrame(SSyncShell& shell) : m_shell(shell), m_view(shell) {}

CMainFrame::~CMainFrame() {
  // Done here and not left to the base class: during this destructor WM_DESTROY still reaches this
  // class's WindowProc, and m_view and m_trayIcon still exist for OnDestroy.
  if (hwnd) DestroyWindow(hwnd);
}

bool CMainFrame::Create() {
  CJyxWnd::CClass& frameClass = FrameClass();
  if (!frameClass.IsRegistered() &&
      !frameClass.Register(kSyncFrameClassName, HBRUSH(GetStockObject(WHITE_BRUSH)), true,
                           LoadCursorW(nullptr, IDC_ARROW))) {
    return false;
  }
  const CString title = LoadLocalizedString(IDS_APP_TITLE);
  // kFrameStyle has no WS_VISIBLE, so the window starts hidden, matching m_visible. The default
  // size is replaced in OnCreate.
  return CJyxWnd::Create(&frameClass, 0, W(title), kFrameStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, nullptr, nullptr, GetProgramInstance());
}

LRESULT CMainFrame::OnCreate() {
  HMENU menu = LoadMenuW(GetProgramInstance(), MAKEINTRESOURCEW(IDR_MAIN_MENU));
  if (menu) {
    GetLocalizer().TranslateMenu(menu);
    SetMenu(hwnd, menu);
  }
  m_icon = LoadIconW(GetProgramInstance(), MAKEINTRESOURCEW(IDI_MAIN));
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, LPARAM(m_icon));
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, LPARAM(m_icon));
  // Made with no size; PlaceView, called on WM_SIZE, fits it to the client area.
  m_view.Create(nullptr, 0, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, hwnd,
                nullptr, GetProgramInstance());
  m_visible = false;
  // The shell broadcasts this message when it has made the taskbar anew and the icons are gone;
  // OnRegisteredMessage then adds ours again.
  m_taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
  // The tray's callbacks can arrive inside NIM_ADD (a menu even runs nested
  // in it): everything they use is in place before the icon is added.
  m_reallyClose = false;
  m_trayIcon.cbSize = NOTIFYICONDATAW_V2_SIZE;
  m_trayIcon.hWnd = hwnd;
  m_trayIcon.uID = kTrayIconId;
  // NIF_TIP is missing until SetTrayTip adds it. The flag and text then stay in m_trayIcon, so an
  // icon added again later brings its tip along.
  m_trayIcon.uFlags = NIF_MESSAGE | NIF_ICON;
  m_trayIcon.uCallbackMessage = WM_TRAY_NOTIFY;
  m_trayIconHandle = HICON(LoadImageW(GetProgramInstance(), MAKEINTRESOURCEW(IDI_TRAY), IMAGE_ICON, 16, 16, 0));
  m_trayIcon.hIcon = m_trayIconHandle;
  m_shell.engine.AddSyncCallBack(this);
  // Measured after SetMenu and m_view.Create, because GetFrameSize counts the menu bar and the
  // view's own borders.
  const SIZE size = GetFrameSize();
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  AddTrayIcon();
  PostToEngine(WM_SYNC_SETTINGS_CHANGED);
  return 0;
}

// The tray icon is removed before its handle is destroyed, and PostQuitMessage makes the thread's
// message loop end.
void CMainFrame::OnDestroy() {
  m_shell.engine.RemoveSyncCallBack(this);
  NotifyTrayIcon(NIM_DELETE, &m_trayIcon);
  if (m_icon) DestroyIcon(m_icon);
  if (m_trayIconHandle) DestroyIcon(m_trayIconHandle);
  m_icon = nullptr;
  m_trayIconHandle = nullptr;
  PostQuitMessage(0);
}

void CMainFrame::AddTrayIcon() {
  NotifyTrayIcon(NIM_ADD, &m_trayIcon);
  // The version must be set again after each NIM_ADD; it makes the shell report a keyboard choice
  // as NIN_KEYSELECT, which OnTrayNotify handles.
  m_trayIcon.uVersion = NOTIFYICON_VERSION;
  NotifyTrayIcon(NIM_SETVERSION, &m_trayIcon);
  // uVersion shares its storage with uTimeout, so it is cleared before m_trayIcon is used for
  // other calls.
  m_trayIcon.uVersion = 0;
}

void CMainFrame::SetTrayTip(const CString& tip) {
  const size_t capacity = sizeof(m_trayIcon.szTip) / sizeof(m_trayIcon.szTip[0]);
  const CString cut = MakeTrayTip(CString(), tip, capacity);
  // Zeroing the whole field first supplies the NUL after the copied text, since the copy takes
  // only the characters themselves.
  ZeroMemory(m_trayIcon.szTip, sizeof(m_trayIcon.szTip));
  CopyMemory(m_trayIcon.szTip, W(cut), size_t(cut.GetLength()) * sizeof(wchar_t));
  m_trayIcon.uFlags |= NIF_TIP;
  NotifyTrayIcon(NIM_MODIFY, &m_trayIcon);
}

// Works outward from the client size: 390 x 190, or 390 x 490 with the file list, then the frame's
// borders, caption and one menu line, then the view's borders. AdjustWindowRectEx does not allow
// for a menu bar that wraps onto a second line.
SIZE CMainFrame::GetFrameSize() const {
  RECT rect{0, 0, kFrameClientWidth, kFrameClientHeight + (m_detailsShown ? kDetailsHeight : 0)};
  AdjustWindowRectEx(&rect, DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)), GetMenu(hwnd) != nullptr,
                     DWORD(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  const HWND view = m_view.GetHwnd();
  // The view may not exist yet, as WM_GETMINMAXINFO is sent before WM_CREATE.
  if (view) {
    AdjustWindowRectEx(&rect, DWORD(GetWindowLongPtrW(view, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrW(view, GWL_EXSTYLE)));
  }
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Equal minimum and maximum sizes keep the frame at exactly the size GetFrameSize gives for the
// current m_detailsShown.
void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info) const {
  const SIZE size = GetFrameSize();
  info->ptMaxSize = POINT{size.cx, size.cy};
  info->ptMinTrackSize = POINT{size.cx, size.cy};
  info->ptMaxTrackSize = POINT{size.cx, size.cy};
}

void CMainFrame::PlaceView() {
  RECT client{};
  GetClientRect(hwnd, &client);
  if (m_view.GetHwnd()) MoveWindow(m_view.GetHwnd(), 0, 0, client.right, client.bottom, TRUE);
}

void CMainFrame::OnSize() {
  PlaceView();
}

// Goes by m_visible, not by the window's real state. Callers that must end with the window shown,
// OnSyncNotify and OnRegisteredMessage, clear the flag first, which forces the showing branch even
// when the window is already up.
void CMainFrame::ToggleVisible() {
  if (m_visible) {
    ShowWindow(hwnd, SW_HIDE);
    m_visible = false;
    return;
  }
  // Minimizing and then restoring ends in the normal state whether the window was hidden,
  // minimized or shown.
  ShowWindow(hwnd, SW_SHOWMINIMIZED);
  ShowWindow(hwnd, SW_RESTORE);
  BringWindowToTop(hwnd);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(hwnd);
  PlaceView();
  if (m_view.GetHwnd()) {
    InvalidateRect(m_view.GetHwnd(), nullptr, TRUE);
    UpdateWindow(m_view.GetHwnd());
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  m_visible = true;
}

bool CMainFrame::ToggleDetails() {
  // Changed before SetWindowPos: resizing asks OnGetMinMaxInfo for the limits, and with the old
  // value they would hold the window at its old height.
  m_detailsShown = !m_detailsShown;
  const HWND list = m_view.GetFilesPanel().GetHwnd();
  if (list) ShowWindow(list, m_detailsShown ? SW_SHOW : SW_HIDE);
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  const int height = rect.bottom - rect.top + (m_detailsShown ? kDetailsHeight : -kDetailsHeight);
  SetWindowPos(hwnd, nullptr, 0, 0, rect.right - rect.left, height, SWP_NOMOVE | SWP_NOZORDER);
  PlaceView();
  return m_detailsShown;
}

void CMainFrame::OnStateChanged(int state) {
  // Posted, not sent, so that an engine thread does not wait for the user-interface thread, which
  // itself takes the engine's lock in OnBackupNow.
  if (hwnd) PostMessageW(hwnd, WM_SYNC_NOTIFY, WPARAM(state), 0);
}

void CMainFrame::OnSyncNotify(int state) {
  const CString prefix = LoadLocalizedString(IDS_APP_TITLE) + u": ";
  // The tip takes the engine's state of this moment, while the pop-up test uses the posted one; a
  // state that has already passed can still bring the window up.
  SetTrayTip(prefix + CSyncEngine::GetStateText(m_shell.engine.GetState()));
  if (IsPopUpState(state)) {
    m_visible = false;
    ToggleVisible();
  }
}

LRESULT CMainFrame::OnNcHitTest(WPARAM wParam, LPARAM lParam) {
  // WS_THICKFRAME makes the default answer with sizing codes. HTLEFT to HTBOTTOMRIGHT are the
  // consecutive values 10 to 17, and HTBORDER is a border that cannot be dragged.
  const LRESULT hit = DefWindowProcW(hwnd, WM_NCHITTEST, wParam, lParam);
  // The frame has a fixed size: its edges are no handles.
  if (hit == HTSIZE || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)) return HTBORDER;
  return hit;
}

LRESULT CMainFrame::OnSysCommand(WPARAM wParam, LPARAM lParam) {
  // The default runs first: on SC_MINIMIZE the window is minimized, then ToggleVisible hides it,
  // so no taskbar button stays. SC_CLOSE needs no case here, as the default turns it into
  // WM_CLOSE.
  const LRESULT result = DefWindowProcW(hwnd, WM_SYSCOMMAND, wParam, lParam);
  // The low four bits are the system's own.
  const WPARAM command = wParam & 0xFFF0;
  if (command == SC_MINIMIZE || command == SC_RESTORE) ToggleVisible();
  return result;
}

bool CMainFrame::OnRegisteredMessage(UINT message, WPARAM wParam) {
  if (message == 0) return false;
  if (message == m_taskbarCreatedMessage) {
    AddTrayIcon();
    return true;
  }
  const bool ours = message == GetActivateMessage() || message == GetQuitMessage();
  // Only another instance of this program may show or end this one; from
  // anyone else the two messages are dropped.
  if (ours && !IsAnotherInstanceOfThisProgram(DWORD(wParam))) return true;
  if (message == GetActivateMessage()) {
    m_visible = false;
    ToggleVisible();
    return true;
  }
  if (message == GetQuitMessage()) {
    m_reallyClose = true;
    // Posted so that the sender, waiting in SendMessageW, gets its answer before the window is
    // destroyed.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return true;
  }
  return false;
}

bool CMainFrame::IsPutOffDuringDeviceWait(UINT message) {
  switch (message) {
    case WM_CLOSE:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_TRAY_NOTIFY:
    case WM_INSTALL_DEVICE_PROGRAM:
      return true;
    default:
      return false;
  }
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Sent from other threads (the shell's tray callbacks among them) while a
  // device call of this thread waits: a menu, a box or Exit now would run
  // inside the wait, over windows that may go.
  if (IsPutOffDuringDeviceWait(message) && DeferDuringDeviceWait(hwnd, message, wParam, lParam)) return 0;
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_SIZE:
      OnSize();
      return 0;
    case WM_CLOSE:
      if (m_reallyClose) {
        DestroyWindow(hwnd);
      } else {
        ToggleVisible();
      }
      return 0;
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_NCHITTEST:
      return OnNcHitTest(wParam, lParam);
    case WM_COMMAND:
      if (LOWORD(wParam) >= ID_FIRST_COMMAND && LOWORD(wParam) <= ID_LAST_COMMAND) OnCommand(LOWORD(wParam));
      return 0;
    case WM_SYSCOMMAND:
      return OnSysCommand(wParam, lParam);
    case WM_INITMENUPOPUP:
      // A nonzero high word marks the window menu, which has none of the program's commands.
      if (HIWORD(lParam) == 0) OnInitMenuPopup(HMENU(wParam));
      return 0;
    case WM_SYNC_NOTIFY:
      OnSyncNotify(int(wParam));
      return 0;
    case WM_TRAY_NOTIFY:
      OnTrayNotify(lParam);
      return 0;
    case WM_TOGGLE_DETAILS:
      return ToggleDetails() ? 1 : 0;
    case WM_INSTALL_DEVICE_PROGRAM:
      OnInstallDeviceProgram();
      return 0;
    default:
      // Registered messages have ids from 0xC000 to 0xFFFF; one that is not handled goes on to the
      // base class.
      if (message >= 0xC000 && OnRegisteredMessage(message, wParam)) return 0;
      return CJyxWnd::WindowProc(message, wParam, lParam);
  }
}
