// The status panel.

#include "sync/win32/status_wnd.h"

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/instance.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/ui_hooks.h"
#include "resources/sync/resource.h"
#include "resources/sync/strings.h"
#include "sync/shell_rules.h"
#include "sync/win32/configure_dlg.h"
#include "sync/win32/main_frame.h"
#include "sync/win32/sync_view.h"
#include "sync/win32/window_wait.h"

namespace {

// Colours and sizes shared by the children made below. The links have one colour, so a new link
// belongs with kLinkColor and kTextFontSize to match the others.
constexpr COLORREF kLinkColor = RGB(0, 0, 255);
constexpr COLORREF kDeviceNameColor = RGB(0, 163, 232);
constexpr COLORREF kHeaderColor = RGB(0, 161, 231);
constexpr COLORREF kButtonTextColor = RGB(255, 255, 255);
constexpr COLORREF kDisabledButtonTextColor = RGB(98, 98, 98);
constexpr int kTextFontSize = 15;
constexpr int kDeviceNameFontSize = 20;

// Makes one child of the panel. The id goes in the menu argument, which for a child window is its
// control id and comes back in the low word of WM_COMMAND. A child with visible false is still
// created, so UpdateState can simply show it later.
bool CreateChild(CJyxWnd& child, HWND parent, UINT id, const CString& text, bool visible, DWORD extraStyle,
                 int x, int y, int width, int height) {
  const DWORD style = WS_CHILD | (visible ? WS_VISIBLE : 0) | extraStyle;
  return child.Create(nullptr, 0, W(text), style, x, y, width, height, parent, HMENU(UINT_PTR(id)),
                      GetProgramInstance());
}

// The whole window is invalidated with erasing, so that the new text is drawn on fresh background
// and nothing of a longer old text stays.
void SetText(CJyxWnd& window, const CString& text) {
  SetWindowTextW(window.GetHwnd(), W(text));
  InvalidateRect(window.GetHwnd(), nullptr, TRUE);
}

}  // namespace

// May run on an engine thread, so it touches no child window. Posting rather than sending keeps
// the engine from waiting for the user-interface thread. The state passed in is dropped on
// purpose: UpdateState reads the current one when the message is handled, so a late message still
// shows the latest state.
void CStatusWnd::OnStateChanged(int) {
  if (hwnd) PostMessageW(hwnd, WM_SYNC_NOTIFY, 0, 0);
}

HWND CStatusWnd::GetFrame() const {
  return GetTopLevelWindow(hwnd);
}

// The buttons adjoin: the first spans x 5 to 155 and the second starts at 155. Both end at y 43,
// inside the header's height of 50.
void CStatusWnd::CreateButtons() {
  CreateChild(m_syncButton, hwnd, IDC_SYNC_BUTTON, LoadUntranslatedString(IDS_SYNC_BUTTON), true, 0, 5, 6, 150, 37);
  m_syncButton.SetBitmaps(IDB_SYNC_NORMAL, IDB_SYNC_PRESSED, IDB_SYNC_DISABLED);
  CreateChild(m_backupButton, hwnd, IDC_BACKUP_BUTTON, LoadUntranslatedString(IDS_BACKUP_BUTTON), true, 0, 155, 6,
              150, 37);
  m_backupButton.SetBitmaps(IDB_BACKUP_NORMAL, IDB_BACKUP_PRESSED, IDB_BACKUP_DISABLED);
  for (CButtonWnd* button : {&m_syncButton, &m_backupButton}) {
    button->SetColors(kButtonTextColor, kButtonTextColor, kDisabledButtonTextColor);
    button->MakeCaptionFont();
  }
}

void CStatusWnd::CreateTexts() {
  struct SText {
    CTextWnd& window;
    UINT id;
    UINT stringId;
    bool visible;
    // Right and bottom hold a width and a height, not edges: {240, 160, 140, 20} ends at x 380 and
    // y 180.
    RECT place;  // x, y, width, height
    COLORREF color;
    int fontSize;
    bool link;
  };
  // The configure, install and error links share the place at (10, 130) and start hidden;
  // UpdateState shows or hides each one. The table's order is the order of creation, and so the
  // stacking order too.
  const SText texts[] = {
      {m_deviceName, IDC_DEVICE_NAME, IDS_NOT_CONNECTED, true, {10, 52, 220, 25}, kDeviceNameColor,
       kDeviceNameFontSize, false},
      {m_stateText, IDC_STATE_TEXT, 0, true, {10, 90, 360, 40}, RGB(0, 0, 0), kTextFontSize, false},
      {m_detailsLink, IDC_DETAILS_LINK, IDS_SHOW_DETAILS, true, {240, 160, 140, 20}, kLinkColor, kTextFontSize, true},
      {m_configureLink, IDC_CONFIGURE_LINK, IDS_CONFIGURE, false, {10, 130, 360, 20}, kLinkColor, kTextFontSize,
       true},
      {m_installLink, IDC_INSTALL_LINK, IDS_INSTALL_DEVICE_PROGRAM, false, {10, 130, 360, 20}, kLinkColor,
       kTextFontSize, true},
      {m_errorLink, IDC_SYNC_ERROR_LINK, IDS_SHOW_SYNC_ERROR, false, {10, 130, 360, 20}, kLinkColor,
       kTextFontSize, true},
  };
  for (const SText& text : texts) {
    // The entry is recognised by the address of its window, since the table holds references to
    // the members. The separator is made here to take its turn between the device name, which ends
    // at y 77, and the state text, which starts at 90.
    if (&text.window == &m_stateText) {
      CreateChild(m_separator, hwnd, IDC_SEPARATOR, CString(), true, 0, 10, 80, 360, 2);
      m_separator.SetBitmap(IDB_SEPARATOR);
    }
    // A string id of 0 means no caption yet: the state text gets its words from UpdateState at the
    // end of OnCreate.
    const CString caption = text.stringId ? LoadLocalizedString(text.stringId) : CString();
    CreateChild(text.window, hwnd, text.id, caption, text.visible, 0, text.place.left, text.place.top,
                text.place.right, text.place.bottom);
    text.window.SetColors(text.color, CTextWnd::kNoBackground);
    // The texts have no background colour of their own; OnTextBackground handles this message and
    // paints the part of the panel's picture that lies behind them.
    text.window.SetBackgroundMessage(WM_TEXT_BACKGROUND);
    text.window.SetLink(text.link);
    text.window.SetMultiLine(&text.window == &m_stateText);
    text.window.MakeFonts(text.fontSize);
  }
}

// UpdateState comes last because it uses the children made before it. A state change reported in
// the meantime is only a posted message and is handled afterwards.
LRESULT CStatusWnd::OnCreate() {
  m_shell.engine.AddSyncCallBack(this);
  m_shell.engine.SetStatusWindow(hwnd, WM_SYNC_ERROR_TEXT, WM_SYNC_RESTORE_RESULT);
  // Each child made later lies below the earlier ones: the background last.
  CreateButtons();
  CreateTexts();
  // The header lies under the buttons, and WS_CLIPSIBLINGS keeps its painting off the windows
  // above it. The same holds for the background below.
  CreateChild(m_header, hwnd, IDC_STATUS_HEADER, CString(), true, WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 390, 50);
  m_header.SetColors(RGB(0, 0, 0), kHeaderColor);
  CreateChild(m_background, hwnd, IDC_STATUS_BACKGROUND, CString(), true, WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
              390, 190);
  m_background.SetBitmap(IDB_STATUS_BACKGROUND);
  UpdateState();
  return 0;
}

// Both ties to the engine are cut while the window still exists. CSyncManager clears the window
// under the lock it posts with, so no text or result is posted to this handle afterwards.
void CStatusWnd::OnDestroy() {
  m_shell.engine.RemoveSyncCallBack(this);
  m_shell.engine.ClearStatusWindow();
}

void CStatusWnd::UpdateState() {
  CString name = LoadLocalizedString(IDS_NOT_CONNECTED);
  {
    // The lock covers the use of the device pointer, and the name is copied out under it. The
    // window calls come after its release, so the engine is not held up by painting.
    CJyxLockGuard guard(m_shell.engine.GetLock());
    CKnownDevice* device = m_shell.engine.GetCurrentDevice();
    // A current device alone is not enough: without a connection the panel keeps the "not
    // connected" text.
    if (device && m_shell.link.IsDeviceConnected()) name = device->GetName();
  }
  SetText(m_deviceName, name);
  // Read once, so that the state text, the links and the buttons all follow from the same state.
  const int state = m_shell.engine.GetState();
  const SStatusPanelView view = GetStatusPanelView(state, !m_shell.engine.GetSyncErrorText().IsEmpty());
  ShowWindow(m_installLink.GetHwnd(), view.showInstallLink ? SW_SHOW : SW_HIDE);
  ShowWindow(m_configureLink.GetHwnd(), view.showConfigureLink ? SW_SHOW : SW_HIDE);
  ShowWindow(m_errorLink.GetHwnd(), view.showErrorLink ? SW_SHOW : SW_HIDE);
  SetText(m_stateText, CSyncEngine::GetStateText(state));
  EnableWindow(m_syncButton.GetHwnd(), view.buttonsEnabled);
  EnableWindow(m_backupButton.GetHwnd(), view.buttonsEnabled);
  InvalidateRect(m_syncButton.GetHwnd(), nullptr, TRUE);
  InvalidateRect(m_backupButton.GetHwnd(), nullptr, TRUE);
}

// Commands for the frame are sent, not posted, so this returns only after the frame has handled
// them.
void CStatusWnd::OnCommand(UINT id) {
  switch (id) {
    case IDC_SYNC_BUTTON:
      SendMessageW(GetFrame(), WM_COMMAND, ID_SYNC_NOW, 0);
      break;
    case IDC_BACKUP_BUTTON:
      SendMessageW(GetFrame(), WM_COMMAND, ID_BACKUP_NOW, 0);
      break;
    case IDC_DETAILS_LINK:
      OnToggleDetails();
      break;
    case IDC_CONFIGURE_LINK:
      OnConfigure();
      break;
    case IDC_INSTALL_LINK:
      SendMessageW(GetFrame(), WM_INSTALL_DEVICE_PROGRAM, 0, 0);
      break;
    case IDC_SYNC_ERROR_LINK:
      OnShowSyncError();
      break;
    default:
      break;
  }
}

// The frame's answer is the state after the switch: nonzero means the details are now shown, so
// the link offers to hide them. The panel keeps no flag of its own that could differ from the
// frame.
void CStatusWnd::OnToggleDetails() {
  const bool shown = SendMessageW(GetFrame(), WM_TOGGLE_DETAILS, 0, 0) != 0;
  SetText(m_detailsLink, LoadLocalizedString(shown ? IDS_HIDE_DETAILS : IDS_SHOW_DETAILS));
}

void CStatusWnd::OnConfigure() {
  CConfigureDlg dialog(m_shell.settings, m_shell.link);
  dialog.Run(hwnd);
  // Posted however the dialog was closed, as the result of Run is not looked at.
  m_shell.settings.PostSyncMessage(WM_SYNC_SETTINGS_CHANGED);
}

void CStatusWnd::OnShowSyncError() {
  // The reasons as they stand now: a later run may have changed them.
  const CString reasons = m_shell.engine.GetSyncErrorText();
  if (!reasons.IsEmpty()) ShowMessageBox(hwnd, reasons, LoadLocalizedString(IDS_APP_TITLE), MB_ICONWARNING);
}

void CStatusWnd::OnErrorText(WPARAM kind, LPARAM text) {
  // A null text can arrive, since PostBackupText also posts when it was given none; nothing is
  // shown then.
  if (!text) return;
  const CString words(U(reinterpret_cast<const wchar_t*>(text)));
  // The text was allocated with LocalAlloc by the sender and belongs to this window now. It is
  // copied and freed before a box opens, so every path below is free of it.
  LocalFree(HLOCAL(text));
  if (kind == BACKUP_TEXT_NOTICE) {
    ShowMessageBox(hwnd, words, LoadLocalizedString(IDS_APP_TITLE), MB_ICONINFORMATION);
    return;
  }
  CString message;
  message.Format(LoadLocalizedString(IDS_BACKUP_ERROR), words.GetString());
  ShowMessageBox(hwnd, message, LoadLocalizedString(IDS_APP_TITLE), MB_ICONERROR);
}

// Turns a result into a text and an icon. Only a started restore is information, the others are
// warnings: RESTORE_RESULT_BUSY gives IDS_RESTORE_BUSY with the warning icon. A result not listed
// leaves text at 0 and shows nothing, so a new code needs a branch here.
void CStatusWnd::OnRestoreResult(WPARAM result) {
  UINT text = 0;
  UINT icon = MB_ICONWARNING;
  if (result == RESTORE_RESULT_STARTED) {
    text = IDS_RESTORE_STARTED;
    icon = MB_ICONINFORMATION;
  } else if (result == RESTORE_RESULT_NOT_STARTED) {
    text = IDS_RESTORE_FAILED;
  } else if (result == RESTORE_RESULT_UPLOAD_FAILED) {
    text = IDS_UPLOAD_FAILED;
  } else if (result == RESTORE_RESULT_BUSY) {
    text = IDS_RESTORE_BUSY;
  } else if (result == RESTORE_RESULT_OTHER_DEVICE) {
    text = IDS_ITEM_DEVICE_GONE;
  } else if (result == RESTORE_RESULT_NO_ANSWER) {
    text = IDS_RESTORE_NO_ANSWER;
  }
  if (!text) return;
  CString message = LoadLocalizedString(text);
  // Why the upload failed, on a line of its own.
  const CString reason =
      result == RESTORE_RESULT_UPLOAD_FAILED ? m_shell.engine.GetRestoreFailureText() : CString();
  if (!reason.IsEmpty()) message += u"\n" + reason;
  ShowMessageBox(hwnd, message, LoadLocalizedString(IDS_APP_TITLE), icon);
}

// Paints the piece of the background picture that lies behind a text window. It relies on the
// background child being at (0, 0), so that panel and picture coordinates agree. The device name
// at (10, 52) gets the 220 x 25 pixels found at (10, 52) in the bitmap, drawn at (0, 0) of its own
// dc.
void CStatusWnd::OnTextBackground(HWND text, HDC dc) {
  const HBITMAP bitmap = m_background.GetBitmap();
  if (!bitmap || !text || !dc) return;
  RECT rect{};
  GetWindowRect(text, &rect);
  // The rectangle is passed as two points, which turns both corners from screen into panel
  // coordinates.
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rect), 2);
  const HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  const HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, 0, 0, rect.right - rect.left, rect.bottom - rect.top, memory, rect.left, rect.top, SRCCOPY);
  // The bitmap belongs to m_background and can be selected into only one memory dc at a time, so
  // it is released before the dc is deleted.
  SelectObject(memory, old);
  DeleteDC(memory);
}

LRESULT CStatusWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_COMMAND:
      // Not in the middle of a device wait: it may open a dialog or a box.
      if (DeferDuringDeviceWait(hwnd, message, wParam, lParam)) return 0;
      // The test relies on the panel's control ids lying between these two in resource.h. A
      // control with an id outside them would never reach OnCommand.
      if (LOWORD(wParam) >= IDC_SYNC_BUTTON && LOWORD(wParam) <= IDC_SYNC_ERROR_LINK)
        OnCommand(LOWORD(wParam));
      return 0;
    case WM_SYNC_NOTIFY:
      UpdateState();
      return 0;
    case WM_SYNC_ERROR_TEXT:
      OnErrorText(wParam, lParam);
      return 0;
    case WM_SYNC_RESTORE_RESULT:
      OnRestoreResult(wParam);
      return 0;
    case WM_TEXT_BACKGROUND:
      OnTextBackground(HWND(wParam), HDC(lParam));
      return 0;
    default:
      return CJyxWnd::WindowProc(message, wParam, lParam);
  }
}
