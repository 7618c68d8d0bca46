#pragma once
// The welcome page (dialog 107): the build's title in large bold type, the
// welcome text of the chosen language, a link to the maker's web site. It
// sets the sheet's icons, removes the sheet's gap above the buttons and
// centres the sheet on the screen.

#include <windows.h>

#include "platform/wizard/gdi.h"
#include "setup/win32/hyperlink.h"
#include "setup/win32/page_layout.h"

class CPropPageStep1 : public CSetupPage {
 public:
  CPropPageStep1();
  LRESULT OnSetActive() override;

  const CHyperLink& GetLink() const { return m_link; }

 protected:
  void OnInitPage() override;
  bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void SetSheetIcons();
  void LayOutTitle();
  void CenterSheet();

  wizard::CIcon m_bigIcon;
  wizard::CIcon m_smallIcon;
  wizard::CFont m_titleFont;
  CHyperLink m_link;
};
