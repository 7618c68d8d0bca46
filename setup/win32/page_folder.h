#pragma once
// The installation-folder page (dialog 113, builds with a desktop part):
// whether to install the desktop part, where to, and its shortcuts. Its
// choices go to the program-wide state when the page is left forward.

#include <windows.h>

#include "setup/win32/page_layout.h"

class CPropPageStep7 : public CSetupPage {
 public:
  CPropPageStep7();
  LRESULT OnSetActive() override;
  LRESULT OnWizardNext() override;

 protected:
  void OnInitPage() override;
  bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void Browse();
  void OnInstallToggled();
};

// Lets the user pick the desktop part's folder, starting at the current
// one, the chosen path shown as the browser's status; true (the folder
// stored in the program-wide state) when one was chosen.
bool BrowseForFolder(HWND owner);
