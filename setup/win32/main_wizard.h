#pragma once
// The wizard sheet the setup runs after start-up. For now it holds the
// welcome page only: the welcome text of the chosen language under the
// build's title, translated, with Next enabled; the further pages come on
// top of it.

#include <windows.h>

#include "platform/wizard/property_page.h"
#include "platform/wizard/property_sheet.h"

// Welcome page (dialog 107).
class CPropPageStep1 : public wizard::CPropertyPage {
 public:
  CPropPageStep1();
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  LRESULT OnSetActive() override;

 private:
  void OnInitDialog();
};

class CMainWizard : public wizard::CPropertySheet {
 public:
  CMainWizard();

 private:
  CPropPageStep1 m_welcome;
};

// Shows the wizard modally over owner; returns when the sheet closes.
void RunMainWizard(HWND owner);

// True when pages and dialogs pass through the localizer (a build with a
// language file: one language, or many).
bool ArePagesTranslated();
