// The main window's panes.

#include "viewer/win32/panes.h"

#include <commctrl.h>
#include <windowsx.h>

#include "foundation/sys/date_text.h"
#include "foundation/sys/localized_string.h"
#include "foundation/sys/time.h"
#include "foundation/sys/win32/instance.h"
#include "foundation/sys/win32/wide.h"
#include "resources/viewer/strings.h"
#include "viewer/size_text.h"
#include "viewer/time_text.h"

namespace {

// Implements the child panes of the main window. Each Create registers its window class on first
// use through EnsureClass and then makes the child window. The setters only store their text and
// invalidate the window, so they may run before Create; painting reads the stored text later. In
// the summary pane, MeasureLines lays out the lines for both Paint and GetLineRect, so a reported
// rectangle matches the drawn one.
CJyxWnd::CClass g_toolbarHostClass;
CJyxWnd::CClass g_infoTextClass;
CJyxWnd::CClass g_summaryClass;

// The order must match the indexes that the setters use in values, from 0 for the file to 4 for
// the platform, since GetLineText pairs label and value by index.
const uint32_t kSummaryLabels[CFileSummaryWnd::kLineCount] = {
    IDS_SUMMARY_FILE, IDS_SUMMARY_DATE, IDS_SUMMARY_SIZE, IDS_SUMMARY_DEVICE, IDS_SUMMARY_PLATFORM};

// A positive height asks for the cell height, here 16 pixels at 96 DPI. The caller owns the font;
// both panes keep it in a scoped object.
HFONT MakePaneFont() {
  return CreateFontW(ScaleForDpiY(16), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Shell Dlg");
}

// The class objects outlive the windows, so a second pane of the same kind finds its class
// registered and skips that step.
bool EnsureClass(CJyxWnd::CClass& cls, const wchar_t* name, HBRUSH background, bool redraw) {
  return cls.IsRegistered() || cls.Register(name, background, redraw, LoadCursorW(nullptr, IDC_ARROW));
}

constexpr DWORD kChildStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// One line each, cut with an ellipsis where it does not fit.
constexpr UINT kSummaryLineFormat = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
// Pixels between a line's end and a control that covers the pane.
constexpr int kCoveredGap = 5;

// For a child window, the menu argument of window creation carries the child id.
HMENU ChildId(int id) {
  return reinterpret_cast<HMENU>(INT_PTR(id));
}

}  // namespace

int ScaleForDpiY(int value) {
  // 0 means not read yet. If the screen cannot be asked, 96 is stored, which leaves values
  // unscaled.
  static int dpi = 0;
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    if (dpi <= 0) dpi = 96;
  }
  // Adding 48, half of 96, rounds to the nearest pixel: 15 at 120 DPI is 18.75, computed as (1800
  // + 48) / 96 = 19. The 64-bit product cannot overflow.
  return int((int64_t(value) * dpi + 48) / 96);
}

bool CToolbarParentWnd::Create(int width, HWND parent) {
  if (!EnsureClass(g_toolbarHostClass, L"{F67FFEB9-AA3C-4DA2-ABE8-212F8C8B3A97}",
                   GetSysColorBrush(COLOR_BTNFACE), false))
    return false;
  return CJyxWnd::Create(&g_toolbarHostClass, 0, L"", kChildStyle | WS_VISIBLE, 0, 0, width, 0, parent,
                         ChildId(kToolbarHostId), GetProgramInstance());
}

LRESULT CToolbarParentWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // The toolbar sends its commands to its parent, which is this host; they go on unchanged, so
    // the main window handles them like its own.
    SendMessageW(GetParent(hwnd), WM_COMMAND, wParam, lParam);
    return 0;
  }
  return CJyxWnd::WindowProc(message, wParam, lParam);
}

CInfoTextWnd::CInfoTextWnd() : font(MakePaneFont()) {}

CInfoTextWnd::~CInfoTextWnd() {
  // IsWindow covers a window that is already gone, for example because its parent was destroyed
  // first.
  if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
}

bool CInfoTextWnd::Create(HWND parent) {
  if (!EnsureClass(g_infoTextClass, L"{F9C8BFFC-2FEA-4323-AAF7-CB712C7ED565}",
                   reinterpret_cast<HBRUSH>(INT_PTR(COLOR_WINDOW + 1)), false))
    return false;
  return CJyxWnd::Create(&g_infoTextClass, 0, L"", kChildStyle, 0, 0, 0, 0, parent, ChildId(kInfoTextId),
                         GetProgramInstance());
}

void CInfoTextWnd::SetText(const CString& newText) {
  text = newText;
  if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

// Paints the whole pane, background included, so it works both inside WM_PAINT and on a plain
// window DC. The text is measured first, because DrawText centres vertically only for single
// lines.
void CInfoTextWnd::Draw(HDC dc) const {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
  rc.left += 32;
  rc.right -= 32;
  // With the two margins of 32, a pane narrower than 96 pixels shows only its background.
  if (rc.right - rc.left < 32) return;
  HGDIOBJ old = font ? SelectObject(dc, font.Get()) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  // DT_CALCRECT overwrites the rectangle it gets, so it works on a copy.
  RECT measure = rc;
  const UINT format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
  DrawTextW(dc, W(text), -1, &measure, format | DT_CALCRECT);
  const int height = measure.bottom - measure.top;
  RECT place = rc;
  // In a pane 200 high, a text 40 high runs from 80 to 120. A text taller than the pane gets a
  // negative top and is cut equally at both ends.
  place.top = (rc.bottom - height) / 2;
  place.bottom = place.top + height;
  DrawTextW(dc, W(text), -1, &place, format);
  // The font is taken out of the DC before the DC is given back, as a selected font must not be
  // deleted.
  if (old) SelectObject(dc, old);
}

LRESULT CInfoTextWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    Draw(dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  // A new size moves the centre, so the whole text is drawn again at once instead of only the
  // newly exposed part.
  if (message == WM_SIZE) {
    HDC dc = GetDC(hwnd);
    if (dc) {
      Draw(dc);
      ReleaseDC(hwnd, dc);
    }
    return 0;
  }
  return CJyxWnd::WindowProc(message, wParam, lParam);
}

CFileSummaryWnd::CFileSummaryWnd() : font(MakePaneFont()) {}

CFileSummaryWnd::~CFileSummaryWnd() {
  if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
}

bool CFileSummaryWnd::Create(HWND parent) {
  if (!EnsureClass(g_summaryClass, L"{B76C1560-7F50-43B9-A57A-005F9EEBCA5B}",
                   reinterpret_cast<HBRUSH>(INT_PTR(COLOR_BTNFACE + 1)), true))
    return false;
  return CJyxWnd::Create(&g_summaryClass, WS_EX_CLIENTEDGE, L"", kChildStyle | WS_VISIBLE, 0, 0, 0, 0, parent,
                         ChildId(kSummaryId), GetProgramInstance());
}

void CFileSummaryWnd::Changed() const {
  // No background erase is requested, because Paint fills the whole client area itself.
  if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

void CFileSummaryWnd::Clear() {
  for (CString& value : values) value.Empty();
  Changed();
}

void CFileSummaryWnd::SetFile(const CString& value) {
  values[0] = value;
  Changed();
}

void CFileSummaryWnd::SetDate(uint64_t fileTime) {
  // The backup time is UTC; the user reads it in local time.
  values[1] = FormatLocalFileTimeDateTime(fileTime);
  Changed();
}

void CFileSummaryWnd::SetSize(uint64_t size) {
  values[2] = FormatSummarySize(size);
  Changed();
}

void CFileSummaryWnd::SetDevice(const CString& value) {
  values[3] = value;
  Changed();
}

void CFileSummaryWnd::SetPlatform(const CString& value) {
  values[4] = value;
  Changed();
}

CString CFileSummaryWnd::GetLineText(int line) const {
  CString text;
  // A line outside 0 to 4 gives an empty text. A valid line whose value is empty still shows its
  // label.
  if (line < 0 || line >= kLineCount) return text;
  text.Format(u"%s %s", LoadLocalizedString(kSummaryLabels[line]).GetString(), values[line].GetString());
  return text;
}

void CFileSummaryWnd::SetCoveredRect(const RECT& covered) {
  // An unchanged rectangle causes no repaint, so the caller may pass it again freely.
  if (EqualRect(&covered, &coveredRect)) return;
  coveredRect = covered;
  Changed();
}

void CFileSummaryWnd::MeasureLines(HDC dc, RECT (&lines)[kLineCount]) const {
  RECT client{};
  GetClientRect(hwnd, &client);
  int y = 10;
  const int right = client.right - 10;
  for (int line = 0; line < kLineCount; ++line) {
    RECT rc{10, y, right, y};
    DrawTextW(dc, W(GetLineText(line)), -1, &rc, kSummaryLineFormat | DT_CALCRECT);
    // Measuring moved the right side to the end of the text; the line gets its full width back, so
    // that the ellipsis appears only at the real limit.
    rc.right = right;
    // Beside the covered part the line stops short of it, with a small gap.
    if (!IsRectEmpty(&coveredRect) && rc.top < coveredRect.bottom && rc.bottom > coveredRect.top &&
        coveredRect.left - kCoveredGap < rc.right)
      rc.right = coveredRect.left - kCoveredGap > rc.left ? coveredRect.left - kCoveredGap : rc.left;
    lines[line] = rc;
    y = rc.bottom + 5;
  }
}

RECT CFileSummaryWnd::GetLineRect(int line) const {
  RECT lines[kLineCount] = {};
  if (line < 0 || line >= kLineCount || !hwnd) return RECT{};
  HDC dc = GetDC(hwnd);
  if (!dc) return RECT{};
  // The line heights depend on the font, so the one that Paint uses must be selected before
  // measuring.
  HGDIOBJ old = font ? SelectObject(dc, font.Get()) : nullptr;
  MeasureLines(dc, lines);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return lines[line];
}

void CFileSummaryWnd::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = font ? SelectObject(dc, font.Get()) : nullptr;
  RECT lines[kLineCount] = {};
  MeasureLines(dc, lines);
  for (int line = 0; line < kLineCount; ++line)
    DrawTextW(dc, W(GetLineText(line)), -1, &lines[line], kSummaryLineFormat);
  if (old) SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

LRESULT CFileSummaryWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_CREATE:
    case WM_DESTROY:
      return 0;
    default:
      return CJyxWnd::WindowProc(message, wParam, lParam);
  }
}

LRESULT CFixedTreeView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_RBUTTONDOWN) {
    // The point is kept in client coordinates, also when no item was hit; in that case the
    // selection stays as it is.
    rightClickX = GET_X_LPARAM(lParam);
    rightClickY = GET_Y_LPARAM(lParam);
    TVHITTESTINFO hit{};
    hit.pt.x = rightClickX;
    hit.pt.y = rightClickY;
    HTREEITEM item = TreeView_HitTest(hwnd, &hit);
    if (item) TreeView_SelectItem(hwnd, item);
  }
  return CJyxWnd::WindowProc(message, wParam, lParam);
}
