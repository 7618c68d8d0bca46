// The welcome page.

#include "setup/win32/page_welcome.h"

#include "foundation/sys/win32/wide.h"
#include "platform/wizard/module.h"
#include "resources/setup/resource.h"
#include "resources/setup/strings.h"
#include "setup/file_ids.h"
#include "setup/setup_state.h"
#include "setup/setup_text.h"
#include "setup/win32/setup_resources.h"

namespace {

// Space between the title and the welcome text, in pixels.
constexpr int kTitleGap = 20;

// Passes no LR_SHARED, so each call makes a new icon that the caller must own and destroy; null
// when the resource cannot be loaded.
HICON LoadSetupIcon(int width, int height) {
  return static_cast<HICON>(LoadImageW(wizard::GetModule().GetResourceInstance(), MAKEINTRESOURCEW(IDI_SETUP),
                                       IMAGE_ICON, width, height, 0));
}

}  // namespace

CPropPageStep1::CPropPageStep1() : CSetupPage(IDD_WELCOME) {
  SetTitle(W(GetSetupState().config.ProductName.c_str()));
}

void CPropPageStep1::OnInitPage() {
  SetSheetIcons();
  ShrinkSheetToPage(GetPropertySheet(), m_hWnd);
  LayOutTitle();
  const SSetupState& state = GetSetupState();
  // An id of 0 means that no welcome text was selected, and the ANSI welcome file stands in for
  // it.
  const uint32_t welcome = state.SelectedWelcomeFileId ? state.SelectedWelcomeFileId : kFileAnsiWelcome;
  SetTextFromFileResource(welcome, GetDlgItem(IDC_WELCOME_TEXT));
  if (state.config.HideWebLinks) {
    HideControl(m_hWnd, IDC_WELCOME_LINK);
  } else {
    m_link.SetTarget(wizard::GetModule().LoadString(IDS_WEB_SITE).c_str());
    m_link.Attach(GetDlgItem(IDC_WELCOME_LINK));
  }
  // Has to follow ShrinkSheetToPage: the position is worked out from the sheet's size at this
  // moment, so a later resize would leave it off centre.
  CenterSheet();
}

// A window keeps only the handle of an icon it is given, not a copy, so the icons are held in
// members that last as long as the page.
void CPropPageStep1::SetSheetIcons() {
  m_bigIcon.Attach(LoadSetupIcon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
  m_smallIcon.Attach(LoadSetupIcon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)));
  const wizard::CWindow sheet(GetPropertySheet());
  sheet.SetIcon(m_bigIcon, true);
  sheet.SetIcon(m_smallIcon, false);
}

void CPropPageStep1::LayOutTitle() {
  const std::u16string& configured = GetSetupState().config.WelcomeTitle;
  wizard::CWindow title(GetDlgItem(IDC_WELCOME_TITLE));
  wizard::CWindow text(GetDlgItem(IDC_WELCOME_TEXT));
  RECT titleRect = GetChildRect(IDC_WELCOME_TITLE);
  const RECT textRect = GetChildRect(IDC_WELCOME_TEXT);
  // Without a configured title the text moves up to where the hidden title control begins.
  int textTop = titleRect.top;
  if (configured.empty()) {
    title.ShowWindow(SW_HIDE);
  } else {
    const std::u16string caption = ExpandLineBreaks(TranslateSetupText(configured.c_str()));
    CreateSetupFont(m_titleFont, 120, true);
    HDC dc = GetDC(m_hWnd);
    // The title's font must be in the device context before measuring, or the height would be that
    // of the default font. The old one goes back before the context is released.
    HGDIOBJ old = SelectObject(dc, m_titleFont.Get());
    DrawTextW(dc, W(caption.c_str()), -1, &titleRect, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(m_hWnd, dc);
    title.MoveWindow(titleRect.left, titleRect.top, titleRect.right - titleRect.left, titleRect.bottom - titleRect.top);
    title.SetFont(m_titleFont);
    title.SetWindowText(W(caption.c_str()));
    textTop = titleRect.bottom + kTitleGap;
  }
  // Only the top changes; a taller title pushes the text down and does not shrink it.
  text.MoveWindow(textRect.left, textTop, textRect.right - textRect.left, textRect.bottom - textRect.top);
}

void CPropPageStep1::CenterSheet() {
  const wizard::CWindow sheet(GetPropertySheet());
  const RECT frame = sheet.GetWindowRect();
  // Half of what the sheet leaves free, rounded down: 1920 pixels with a sheet 500 wide give (1920
  // - 500 - 1) / 2 = 709.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left) - 1) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top) - 1) / 2;
  sheet.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CPropPageStep1::OnPageMessage(UINT message, WPARAM, LPARAM, LRESULT& result) {
  if (message != WM_CTLCOLORDLG && message != WM_CTLCOLORSTATIC) return false;
  // For these two messages the result is the background brush. A stock brush belongs to the
  // system, so nobody has to delete it.
  result = reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
  return true;
}

LRESULT CPropPageStep1::OnSetActive() {
  SetWizardButtons(PSWIZB_NEXT);
  FitPageAboveButtons(m_hWnd);
  return 0;
}
