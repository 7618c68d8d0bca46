// The installing page.

#include "setup/win32/page_installing.h"

#include "foundation/sys/win32/wide.h"
#include "resources/setup/resource.h"
#include "setup/setup_state.h"
#include "setup/setup_text.h"
#include "setup/win32/page_downloads.h"
#include "setup/win32/setup_resources.h"
#include "setup/win32/wizard_messages.h"


CPropPageStep5::CPropPageStep5(const CPropPageStep8& components, const CPropPageStep9& products)
    : CSetupPage(IDD_INSTALLING), m_components(components), m_products(products) {}

void CPropPageStep5::OnInitPage() {
  const std::u16string& product = GetSetupState().config.ProductName;
  const std::u16string text =
      FormatText(Utf16(GetDlgItemText(IDC_INSTALLING_TEXT)).c_str(), product.c_str(), product.c_str());
  SetDlgItemText(IDC_INSTALLING_TEXT, W(text.c_str()));
  HWND title = GetDlgItem(IDC_INSTALLING_TITLE);
  wizard::CWindow(title).SetFont(GetTitleFont(title));
}

LRESULT CPropPageStep5::OnSetActive() {
  ShowHeaderPage(0);
  if (IsSymbianTarget(GetSetupState().config)) return IDD_SYMBIAN_DEVICES;
  if (!m_worker.Start(m_hWnd, CollectWizardChoices(m_components, m_products), StartInstallation)) {
    // Only Cancel is left, and nothing was installed.
    GetSetupState().InstallOutcome = EInstallOutcome::kFailed;
    ShowSetupMessage(nullptr, TranslateSetupText(kNoThreadText), MB_ICONERROR);
  }
  return 0;
}

LRESULT CPropPageStep5::OnWizardBack() {
  // A press reaches the disabled buttons too: nothing moves while it runs.
  if (m_worker.IsRunning()) return -1;
  return GetSetupState().config.SkipToInstall ? IDD_LICENCE : 0;
}

LRESULT CPropPageStep5::OnWizardNext() {
  return m_worker.IsRunning() ? -1 : 0;
}

bool CPropPageStep5::OnQueryCancel() {
  return !m_worker.IsRunning();
}

bool CPropPageStep5::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message != WM_INSTALL_DONE) return false;
  OnInstallDone(wParam, lParam);
  result = 0;
  return true;
}

void CPropPageStep5::OnInstallDone(WPARAM wParam, LPARAM lParam) {
  if (!m_worker.AcceptEnd(m_hWnd, lParam)) return;
  // A failure was told by the installation, and each chosen item left out
  // when it happened; the finish page says it too, and the program ends
  // with a failing code.
  SSetupState& state = GetSetupState();
  const SDeviceInstallEnd end = UnpackDeviceInstallEnd(uintptr_t(wParam));
  state.ChoicesNotInstalled += end.choicesLeftOut;
  state.InstallOutcome = GetDeviceInstallOutcome(end, state.ChoicesNotInstalled);
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  ::PostMessageW(GetPropertySheet(), PSM_PRESSBUTTON, PSBTN_NEXT, 0);
}
