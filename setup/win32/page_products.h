#pragma once
// The extra-products page (dialog 131): up to three products of the maker
// for the connected device's platform, each a tick box with its name, its
// icon and its description, offered for a trial. Without a product for
// the device it skips itself in the direction of travel (so forward it
// goes on to the downloading page, which the components may still need).

#include <windows.h>

#include "platform/wizard/gdi.h"
#include "setup/products_table.h"
#include "setup/win32/page_layout.h"

class CPropPageStep9 : public CSetupPage {
 public:
  CPropPageStep9();

  // The products kept and their ticks (as of the last time the page was
  // left forward); null when the build has no products table or the page
  // has not been made.
  const SOtherProducts* GetProducts() const { return m_loaded ? &m_products : nullptr; }

  LRESULT OnSetActive() override;
  LRESULT OnWizardNext() override;

 protected:
  void OnInitPage() override;
  bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void LoadProducts();
  void ShowRow(size_t row);
  void FitDescriptions();

  bool m_loaded = false;
  SOtherProducts m_products;
  wizard::CIcon m_icons[kOtherProductSlots];
  wizard::CFont m_descriptionFont;
};

// The 32 x 32 icon of FILE resource id (an icon file), made from memory;
// null when it is missing or holds no usable image.
HICON LoadIconFromFileResource(uint32_t id);
