// The downloading page.

#include "setup/win32/page_downloads.h"

#include "resources/setup/resource.h"
#include "setup/win32/page_components.h"
#include "setup/win32/page_products.h"
#include "setup/win32/wizard_messages.h"

SWizardChoices CollectWizardChoices(const CPropPageStep8& components, const CPropPageStep9& products) {
  SWizardChoices choices;
  choices.components = components.GetModel();
  if (const SOtherProducts* kept = products.GetProducts()) {
    choices.hasProducts = true;
    choices.products = *kept;
  }
  return choices;
}

CPropPageStep10::CPropPageStep10(const CPropPageStep8& components, const CPropPageStep9& products)
    : CSetupPage(IDD_DOWNLOADING), m_components(components), m_products(products) {}

LRESULT CPropPageStep10::OnSetActive() {
  ShowHeaderPage(0);
  if (!m_worker.Start(m_hWnd, CollectWizardChoices(m_components, m_products), StartDownloads)) return -1;
  return 0;
}

LRESULT CPropPageStep10::OnWizardBack() {
  return m_worker.IsRunning() ? -1 : 0;
}

LRESULT CPropPageStep10::OnWizardNext() {
  return m_worker.IsRunning() ? -1 : 0;
}

bool CPropPageStep10::OnQueryCancel() {
  return !m_worker.IsRunning();
}

bool CPropPageStep10::OnPageMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
  if (message != WM_DOWNLOAD_ALL_DONE) return false;
  if (m_worker.AcceptEnd(m_hWnd, lParam)) {
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    ::PostMessageW(GetPropertySheet(), PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  }
  result = 0;
  return true;
}
