// The pages' shared layout, fonts and base class.

#include "setup/win32/page_layout.h"

#include <string>
#include <utility>

#include "foundation/sys/win32/wide.h"
#include "platform/wizard/module.h"
#include "platform/wizard/property_sheet.h"
#include "resources/setup/resource.h"
#include "setup/setup_state.h"
#include "setup/win32/device_calls.h"
#include "setup/win32/setup_resources.h"

namespace {

// Gives the wizard's pages a common geometry and a common message path. On WM_INITDIALOG,
// CSetupPage::ProcessWindowMessage records the resize map, prepares the page, sets the title font
// and then calls OnInitPage. Later messages pass through the resize map, then the page's
// OnPageMessage, and last the header colouring. On activation a page calls ShowHeaderPage, which
// fits it to the sheet before placing the header line. The title font is a function-local static
// shared by the pages and filled from the first title that asks for it.
wizard::CFont& TitleFont() {
  static wizard::CFont font;
  return font;
}

// The rectangle of control id of window in window's client coordinates.
RECT ChildRect(HWND window, int id) {
  return wizard::CWindow(window).GetChildRect(id);
}

}  // namespace

bool ArePagesTranslated() {
  const SSetupConfig& config = GetSetupState().config;
  return config.UseSingleLocalization || config.MultiLanguage;
}

void PreparePage(HWND page) {
  if (ArePagesTranslated()) GetSetupLocalizer().TranslateDialog(page);
  // The rectangle is in screen coordinates, but only its height is used, and SWP_NOMOVE makes the
  // zero position ignored.
  const RECT rect = wizard::CWindow(page).GetWindowRect();
  SetWindowPos(page, nullptr, 0, 0, kPageWidth, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FitPageAboveButtons(HWND page) {
  const wizard::CWindow sheet(GetParent(page));
  const RECT client = sheet.GetClientRect();
  const RECT line = ChildRect(sheet, wizard::kSheetSeparatorLine);
  // A separator at y 314 gives a page 313 pixels high, so row 313 stays free between them. A top
  // of 1 or less leaves no usable height, and the page then takes the whole client area.
  const int height = line.top > 1 ? line.top - 1 : client.bottom;
  MoveWindow(page, 0, 0, client.right - client.left, height, TRUE);
  // Read after MoveWindow, because both pictures below are placed against the page's new size.
  const RECT pageClient = wizard::CWindow(page).GetClientRect();
  if (HWND bitmap = GetDlgItem(page, IDC_HEADER_BITMAP)) {
    const RECT picture = ChildRect(page, IDC_HEADER_BITMAP);
    // With a client 500 wide and a picture 120 wide, x becomes 380.
    SetWindowPos(bitmap, nullptr, pageClient.right - (picture.right - picture.left), 0, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The side picture takes its bitmap's size, which need not be the page's.
  if (HWND side = GetDlgItem(page, IDC_SIDE_PICTURE)) {
    const RECT picture = ChildRect(page, IDC_SIDE_PICTURE);
    SetWindowPos(side, nullptr, 0, 0, picture.right - picture.left, pageClient.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void PlaceHeaderSeparator(HWND page) {
  HWND line = GetDlgItem(page, IDC_HEADER_LINE);
  if (!line || !GetDlgItem(page, IDC_HEADER_BAND)) return;
  const RECT band = ChildRect(page, IDC_HEADER_BAND);
  const RECT current = ChildRect(page, IDC_HEADER_LINE);
  const RECT client = wizard::CWindow(page).GetClientRect();
  // Starting at x 2 and 4 pixels narrower than the client, the line keeps 2 pixels free at each
  // end: in a client 500 wide it runs from 2 to 498.
  SetWindowPos(line, nullptr, 2, band.bottom, client.right - 4, current.bottom - current.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShrinkSheetToPage(HWND sheet, HWND page) {
  const RECT line = ChildRect(sheet, wizard::kSheetSeparatorLine);
  const RECT pageClient = wizard::CWindow(page).GetClientRect();
  // With the line at y 320 and a page 280 high the gap is 40: the controls move up by 40 and the
  // sheet loses 40. A repeat call with the same page height then finds a gap of 0 and changes
  // nothing.
  const int gap = line.top - (pageClient.bottom - pageClient.top);
  if (gap <= 0) return;
  for (int id : {IDCANCEL, wizard::kSheetBackButton, wizard::kSheetNextButton, wizard::kSheetFinishButton,
                 wizard::kSheetSeparatorLine}) {
    HWND control = GetDlgItem(sheet, id);
    if (!control) continue;
    const RECT rect = ChildRect(sheet, id);
    SetWindowPos(control, nullptr, rect.left, rect.top - gap, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // This is the outer frame, caption and borders included. Taking the gap off it shortens the
  // client area by the same amount.
  const RECT frame = wizard::CWindow(sheet).GetWindowRect();
  SetWindowPos(sheet, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top - gap,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DisableSheetCancel(HWND page) {
  EnableWindow(GetDlgItem(GetParent(page), IDCANCEL), FALSE);
}

void HideControl(HWND window, int id) {
  HWND control = GetDlgItem(window, id);
  if (control) ShowWindow(control, SW_HIDE);
}

bool IsCurrentPage(HWND page) {
  HWND sheet = GetParent(page);
  return sheet && reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) == page;
}

bool CreateSetupFont(wizard::CFont& font, int heightTenths, bool bold) {
  return font.CreatePointFont(heightTenths, L"Microsoft Sans Serif", bold);
}

HFONT GetTitleFont(HWND title) {
  wizard::CFont& font = TitleFont();
  // Later titles get this same font whatever their own font is. While the font is still null, each
  // call tries again to make it.
  if (font.IsNull()) font.CreateVariant(wizard::CWindow(title).GetFont(), FW_BOLD, false);
  return font;
}

bool OnTitleColor(WPARAM dc, LPARAM control, LRESULT& result) {
  HWND window = reinterpret_cast<HWND>(control);
  const int id = GetDlgCtrlID(window);
  if (id != IDC_HEADER_TITLE && id != IDC_HEADER_SUBTITLE) return false;
  HDC context = reinterpret_cast<HDC>(dc);
  if (id == IDC_HEADER_TITLE) SelectObject(context, GetTitleFont(window));
  SetBkMode(context, TRANSPARENT);
  // The null brush leaves the control's background unpainted, so the band shows through. It is a
  // stock object and needs no deletion.
  result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  return true;
}

// The items are kept in the page, not just handed to the map, because ResetResizeLayout builds the
// map from them again.
CSetupPage::CSetupPage(UINT templateId, std::vector<wizard::SResizeItem> resize)
    : CPropertyPage(templateId), m_resizeItems(std::move(resize)) {
  std::wstring caption;
  if (ArePagesTranslated() &&
      wizard::LoadDialogCaption(wizard::GetModule().GetResourceInstance(), templateId, caption))
    SetTitle(W(TranslateSetupText(U(caption.c_str()))));
}

bool CSetupPage::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
  if (message == WM_INITDIALOG) {
    m_resize.Init(m_hWnd, m_resizeItems);
    PreparePage(m_hWnd);
    HWND title = GetDlgItem(IDC_HEADER_TITLE);
    if (title) wizard::CWindow(title).SetFont(GetTitleFont(title));
    // Runs last, so the page's own set-up finds the template texts already translated and the page
    // at its set width. Texts it sets itself must be translated by the page.
    OnInitPage();
    result = TRUE;
    return true;
  }
  // A result of 0 accepts the activation, and returning here keeps the page's OnSetActive from
  // running.
  if (message == WM_NOTIFY && lParam && IsWizardClosing() &&
      reinterpret_cast<const NMHDR*>(lParam)->code == PSN_SETACTIVE) {
    // The wizard was cancelled during a device wait of the move that
    // reaches this page: the move ends here, and the page starts nothing.
    result = 0;
    return true;
  }
  LRESULT ignored = 0;
  // The map sees the message first, but its answer is dropped, so the page can still handle the
  // same message, such as a WM_SIZE.
  m_resize.ProcessWindowMessage(window, message, wParam, lParam, ignored);
  if (OnPageMessage(message, wParam, lParam, result)) return true;
  // Reached only when OnPageMessage declined the message, so a page can colour its own controls
  // first, as the licence page does for its text.
  if (message == WM_CTLCOLORSTATIC) return OnTitleColor(wParam, lParam, result);
  return false;
}

bool CSetupPage::OnPageMessage(UINT, WPARAM, LPARAM, LRESULT&) {
  return false;
}

void CSetupPage::ResetResizeLayout() {
  m_resize.Init(m_hWnd, m_resizeItems);
}

void CSetupPage::ShowHeaderPage(DWORD buttons) const {
  FitPageAboveButtons(m_hWnd);
  PlaceHeaderSeparator(m_hWnd);
  SetWizardButtons(buttons);
}
