#pragma once
// The downloading page (dialog 132): fetches the packages of the checked
// components and the ticked products that the build does not carry, with
// a bar for the file and one for all. It starts the downloads when it
// becomes active (StartDownloads of page_workers.h) and moves on by
// itself when they end; with nothing to download it skips itself in the
// direction of travel. Cancel, Back and Next are refused while the
// downloads run.

#include <windows.h>

#include "setup/win32/page_layout.h"
#include "setup/win32/page_workers.h"

class CPropPageStep8;
class CPropPageStep9;

class CPropPageStep10 : public CSetupPage {
 public:
  CPropPageStep10(const CPropPageStep8& components, const CPropPageStep9& products);

  LRESULT OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  bool OnQueryCancel() override;

 protected:
  bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  const CPropPageStep8& m_components;
  const CPropPageStep9& m_products;
  CPageWorker m_worker;
};

// What the user chose on the components and products pages, copied.
SWizardChoices CollectWizardChoices(const CPropPageStep8& components, const CPropPageStep9& products);
