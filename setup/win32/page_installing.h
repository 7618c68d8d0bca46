#pragma once
// The installing page (dialog 111). On activation it disables the wizard's
// buttons and starts the installation (StartInstallation of
// page_workers.h) with what the user chose, read here on the
// user-interface thread; when the installation's end arrives it records
// how it ended (setup_state.h) and moves on to the finish page by itself,
// after a failure too. Cancel, also the sheet's close box, is
// refused while the installation runs, and so are Back and Next. A
// Symbian build goes on to the phone pages instead.

#include <windows.h>

#include "setup/win32/page_layout.h"
#include "setup/win32/page_workers.h"

class CPropPageStep8;
class CPropPageStep9;

class CPropPageStep5 : public CSetupPage {
 public:
  CPropPageStep5(const CPropPageStep8& components, const CPropPageStep9& products);

  LRESULT OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  bool OnQueryCancel() override;

 protected:
  void OnInitPage() override;
  bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void OnInstallDone(WPARAM wParam, LPARAM lParam);

  const CPropPageStep8& m_components;
  const CPropPageStep9& m_products;
  CPageWorker m_worker;
};
