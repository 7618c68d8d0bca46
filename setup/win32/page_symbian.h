#pragma once
// The pages of a Symbian build after the installing page: the connected
// phones (dialog 134, a list that follows the page's width) and the
// installation's progress (dialog 133). Both share the header band; what
// they do with the phones comes with the phone installation, which plugs
// in here.

#include <windows.h>

#include "platform/wizard/dialog_resize.h"
#include "setup/win32/page_layout.h"

class CPropPageStep8;

class CPropPageSymbianDevices : public CSetupPage {
 public:
  explicit CPropPageSymbianDevices(const CPropPageStep8& components);

  LRESULT OnSetActive() override;
  // Back skips the installing page: to the licence page with
  // SkipToInstall, else to the installation-folder page of a desktop part,
  // else to the components page when there are components, else to the
  // licence page.
  LRESULT OnWizardBack() override;

 protected:
  void OnInitPage() override;
  bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  const CPropPageStep8& m_components;
  wizard::CDialogResize m_resize;
};

class CPropPageSymbianProgress : public CSetupPage {
 public:
  CPropPageSymbianProgress();

  LRESULT OnSetActive() override;
  // Next goes to the finish page.
  LRESULT OnWizardNext() override;
};
