#pragma once
// The licence page (dialog 108): the licence agreement of the chosen
// language and the choice to accept or decline it. Next is enabled only
// while "I accept" is chosen, and refuses to move on otherwise (a press
// can reach a disabled button). Leaving it forward reads the device's
// screen size when the build wants it (the sheet answers meanwhile, and a
// cancel then keeps the wizard here as it closes), and goes straight to
// the installing page with SkipToInstall.

#include <windows.h>

#include "setup/win32/page_layout.h"

class CPropPageStep2 : public CSetupPage {
 public:
  CPropPageStep2();
  LRESULT OnSetActive() override;
  LRESULT OnWizardNext() override;

 protected:
  void OnInitPage() override;
  bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  bool IsAccepted() const;
  DWORD Buttons() const;
};
