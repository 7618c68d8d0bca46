// The wizard sheet.

#include "setup/win32/main_wizard.h"

#include "setup/setup_state.h"
#include "setup/win32/device_calls.h"
#include "setup/win32/page_layout.h"
#include "setup/win32/setup_resources.h"
#include "setup/win32/sheet_wait.h"

namespace {

// Assembles the wizard from page objects that the sheet itself owns and runs it modally, telling
// an optional observer before and after. The order of the AddPage calls is the page order, and the
// configuration decides whether the folder and Symbian pages are added. The observer is one
// program-wide pointer, so it must be set before RunMainWizard.
WizardObserver g_observer = nullptr;

}  // namespace

// Later pages are handed the components and products pages, which the class must therefore keep
// declaring before them: members are constructed in declaration order.
CMainWizard::CMainWizard()
    : CPropertySheet(PSH_WIZARD),
      m_downloads(m_components, m_products),
      m_installing(m_components, m_products),
      m_symbianDevices(m_components),
      m_symbianProgress(m_symbianDevices, m_components, m_products) {
  const SSetupConfig& config = GetSetupState().config;
  AddPage(m_welcome);
  AddPage(m_licence);
  if (config.HasDesktopPart) AddPage(m_folder);
  AddPage(m_components);
  AddPage(m_products);
  AddPage(m_downloads);
  AddPage(m_installing);
  AddPage(m_finish);
  if (IsSymbianTarget(config)) {
    AddPage(m_symbianDevices);
    AddPage(m_symbianProgress);
  }
}

void CMainWizard::OnSheetInitialized() {
  if (ArePagesTranslated()) GetSetupLocalizer().TranslateDialog(m_hWnd);
}

bool CMainWizard::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  // A held message is reported as handled with result 0.
  if (!HoldSheetMessageDuringWait(window, message, wParam, lParam)) return false;
  result = 0;
  return true;
}

void SetWizardObserver(WizardObserver observer) {
  g_observer = observer;
}

void RunMainWizard(HWND owner) {
  // Outlives the pages, whose destructors end the installation's thread.
  CDeviceCallScope deviceCalls;
  CMainWizard wizard;
  if (g_observer) g_observer(wizard, true);
  wizard.DoModal(owner);
  if (g_observer) g_observer(wizard, false);
}
