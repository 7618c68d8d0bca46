// The Symbian pages.

#include "setup/win32/page_symbian.h"

#include "resources/setup/resource.h"
#include "setup/setup_state.h"
#include "setup/win32/page_components.h"

CPropPageSymbianDevices::CPropPageSymbianDevices(const CPropPageStep8& components)
    : CSetupPage(IDD_SYMBIAN_DEVICES), m_components(components) {}

void CPropPageSymbianDevices::OnInitPage() {
  m_resize.Init(m_hWnd, {{IDC_SYMBIAN_DEVICE_LIST, wizard::kResizeSizeX}});
}

bool CPropPageSymbianDevices::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return m_resize.ProcessWindowMessage(m_hWnd, message, wParam, lParam, result);
}

LRESULT CPropPageSymbianDevices::OnSetActive() {
  ShowHeaderPage(PSWIZB_BACK | PSWIZB_NEXT);
  return 0;
}

LRESULT CPropPageSymbianDevices::OnWizardBack() {
  const SSetupConfig& config = GetSetupState().config;
  if (config.SkipToInstall) return IDD_LICENCE;
  if (config.HasDesktopPart) return IDD_FOLDER;
  if (!m_components.GetModel().IsEmpty()) return IDD_COMPONENTS;
  return IDD_LICENCE;
}

CPropPageSymbianProgress::CPropPageSymbianProgress() : CSetupPage(IDD_SYMBIAN_PROGRESS) {}

LRESULT CPropPageSymbianProgress::OnSetActive() {
  ShowHeaderPage(0);
  return 0;
}

LRESULT CPropPageSymbianProgress::OnWizardNext() {
  return IDD_FINISH;
}
