// The wizard sheet and its welcome page.

#include "setup/win32/main_wizard.h"

#include "foundation/sys/win32/wide.h"
#include "resources/setup/resource.h"
#include "setup/file_ids.h"
#include "setup/setup_state.h"
#include "setup/setup_text.h"
#include "setup/win32/setup_resources.h"

bool ArePagesTranslated() {
  const SSetupConfig& config = GetSetupState().config;
  return config.UseSingleLocalization || config.MultiLanguage;
}

CPropPageStep1::CPropPageStep1() : CPropertyPage(IDD_WELCOME) {
  SetTitle(W(GetSetupState().config.ProductName.c_str()));
}

bool CPropPageStep1::ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      result = TRUE;
      return true;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      result = reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
      return true;
    default:
      return false;
  }
}

void CPropPageStep1::OnInitDialog() {
  if (ArePagesTranslated()) GetSetupLocalizer().TranslateDialog(m_hWnd);
  const SSetupState& state = GetSetupState();
  const HWND title = GetDlgItem(IDC_WELCOME_TITLE);
  if (state.config.WelcomeTitle.empty()) {
    ::ShowWindow(title, SW_HIDE);
  } else {
    const std::u16string text = ExpandLineBreaks(TranslateSetupText(state.config.WelcomeTitle.c_str()));
    ::SetWindowTextW(title, W(text.c_str()));
  }
  const uint32_t welcome = state.SelectedWelcomeFileId ? state.SelectedWelcomeFileId : kFileAnsiWelcome;
  SetTextFromFileResource(welcome, GetDlgItem(IDC_WELCOME_TEXT));
}

LRESULT CPropPageStep1::OnSetActive() {
  SetWizardButtons(PSWIZB_NEXT);
  return 0;
}

CMainWizard::CMainWizard() : CPropertySheet(PSH_WIZARD) {
  AddPage(m_welcome);
}

void RunMainWizard(HWND owner) {
  CMainWizard wizard;
  wizard.DoModal(owner);
}
