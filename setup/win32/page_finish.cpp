// The finish page.

#include "setup/win32/page_finish.h"

#include "foundation/sys/win32/wide.h"
#include "platform/wizard/controls.h"
#include "platform/wizard/module.h"
#include "resources/setup/resource.h"
#include "resources/setup/strings.h"
#include "setup/finish_address.h"
#include "setup/setup_state.h"
#include "setup/setup_text.h"
#include "setup/win32/browser.h"
#include "setup/win32/setup_resources.h"

namespace {

// These controls are hidden together by OnInitPage when the build hides web links. OnWizardFinish
// tests the same flag, so their ticks and text are not read then.
constexpr int kWebControls[] = {IDC_FINISH_NEWSLETTER, IDC_FINISH_UPDATES, IDC_FINISH_EMAIL_LABEL, IDC_FINISH_EMAIL,
                                IDC_FINISH_PRODUCTS};

// Replaces the "%s" of control id's text with text.
void FormatControl(HWND page, int id, const std::u16string& text) {
  // The control's present text is the format, so this works once per control: "About %s" becomes
  // "About X", and a second call would find no "%s" left to replace.
  const wizard::CWindow control(GetDlgItem(page, id));
  const std::u16string formatted = FormatText(Utf16(control.GetWindowText()).c_str(), text.c_str());
  control.SetWindowText(W(formatted.c_str()));
}

bool IsTicked(HWND page, int id) {
  return wizard::CButton(GetDlgItem(page, id)).IsChecked();
}

}  // namespace

CPropPageStep6::CPropPageStep6() : CSetupPage(IDD_FINISH) {}

void CPropPageStep6::OnInitPage() {
  const SSetupConfig& config = GetSetupState().config;
  HWND title = GetDlgItem(IDC_FINISH_TITLE);
  wizard::CWindow(title).SetFont(GetTitleFont(title));
  // The title as it stands until OnSetActive finds a string for the outcome.
  FormatControl(m_hWnd, IDC_FINISH_TITLE, config.ProductName);
  if (config.HideWebLinks) {
    for (int id : kWebControls) HideControl(m_hWnd, id);
    return;
  }
  FormatControl(m_hWnd, IDC_FINISH_UPDATES, config.ProductName);
  wizard::CEdit(GetDlgItem(IDC_FINISH_EMAIL)).SetLimitText(UINT(kSubscriptionEmailChars));
}

bool CPropPageStep6::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message != WM_CTLCOLORDLG && message != WM_CTLCOLORSTATIC) return false;
  // The title is asked first: the white brush below answers every static control, and would
  // otherwise take the title's message too.
  if (message == WM_CTLCOLORSTATIC && OnTitleColor(wParam, lParam, result)) return true;
  // The result of these messages is the background brush. A stock brush is owned by the system, so
  // nothing has to delete it.
  result = reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
  return true;
}

LRESULT CPropPageStep6::OnSetActive() {
  // Success is claimed only when something was installed.
  const SSetupState& state = GetSetupState();
  // An id of 0 keeps the title already there. Otherwise the format comes fresh from the resources,
  // not from the control, so a repeated activation still has its placeholder.
  if (const uint32_t title = GetFinishTitleStringId(state.InstallOutcome)) {
    const std::u16string text = FormatText(LoadSetupString(title).c_str(), state.config.ProductName.c_str());
    SetDlgItemText(IDC_FINISH_TITLE, W(text.c_str()));
  }
  SetWizardButtons(PSWIZB_FINISH);
  DisableSheetCancel(m_hWnd);
  FitPageAboveButtons(m_hWnd);
  return 0;
}

bool CPropPageStep6::OnWizardFinish() {
  const SSetupConfig& config = GetSetupState().config;
  // Leaves m_opened empty and lets the wizard close.
  if (config.HideWebLinks) return true;
  SFinishChoices choices;
  choices.updates = IsTicked(m_hWnd, IDC_FINISH_UPDATES);
  choices.newsletter = IsTicked(m_hWnd, IDC_FINISH_NEWSLETTER);
  choices.products = IsTicked(m_hWnd, IDC_FINISH_PRODUCTS);
  choices.email = Utf16(GetDlgItemText(IDC_FINISH_EMAIL));
  const wizard::CModule& module = wizard::GetModule();
  const std::u16string address = GetFinishAddress(Utf16(module.LoadString(IDS_WEB_SITE)),
                                                  Utf16(module.LoadString(IDS_SUPPORT_SITE)), config.ProductId,
                                                  choices);
  // The sign-up goes through the browser: one that cannot be started is told.
  if (!address.empty() && OpenUrlOrTell(GetPropertySheet(), std::wstring(W(address.c_str()))))
    m_opened = W(address.c_str());
  // Finish goes through even when the browser could not be started; m_opened then stays unchanged.
  return true;
}
