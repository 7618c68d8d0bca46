#pragma once
// The finish page (dialog 112): the success line, and (unless the build
// hides web links) the newsletter and update subscriptions with an e-mail
// field and the maker's other products. Finish opens the subscription
// address, or the products address, in the browser and closes the wizard.

#include <windows.h>

#include <string>

#include "platform/wizard/gdi.h"
#include "setup/win32/page_layout.h"

class CPropPageStep6 : public CSetupPage {
 public:
  CPropPageStep6();

  LRESULT OnSetActive() override;
  bool OnWizardFinish() override;

  // The address Finish opened, empty when it opened none.
  const std::wstring& GetOpenedAddress() const { return m_opened; }

 protected:
  void OnInitPage() override;
  bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  std::wstring m_opened;
};
