#pragma once
// The wizard sheet the setup runs after start-up: a classic wizard whose
// pages are, in order, welcome (107), licence (108), the installation
// folder (113, builds with a desktop part), components (117), extra
// products (131), downloading (132), installing (111), finish (112), and
// for Symbian builds the phones (134) and the phone installation (133).
// Pages with nothing to show skip themselves.

#include <windows.h>

#include <memory>

#include "platform/wizard/property_sheet.h"
#include "setup/win32/page_components.h"
#include "setup/win32/page_downloads.h"
#include "setup/win32/page_finish.h"
#include "setup/win32/page_folder.h"
#include "setup/win32/page_installing.h"
#include "setup/win32/page_licence.h"
#include "setup/win32/page_products.h"
#include "setup/win32/page_symbian.h"
#include "setup/win32/page_welcome.h"

class CMainWizard : public wizard::CPropertySheet {
 public:
  // Builds the pages for the program-wide configuration record; the
  // components are read from the resources here.
  CMainWizard();

  const CPropPageStep8& GetComponentsPage() const { return m_components; }
  const CPropPageStep9& GetProductsPage() const { return m_products; }
  const CPropPageStep6& GetFinishPage() const { return m_finish; }

  // While a page waits for the device (sheet_wait.h), the sheet's cancels
  // end the wait and its other commands wait for its end.
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

 protected:
  // The sheet's own buttons are translated as the pages are: the texts
  // that the pages point to ("click Next") must be the buttons' texts.
  void OnSheetInitialized() override;

 private:
  CPropPageStep1 m_welcome;
  CPropPageStep2 m_licence;
  CPropPageStep7 m_folder;
  CPropPageStep8 m_components;
  CPropPageStep9 m_products;
  CPropPageStep10 m_downloads;
  CPropPageStep5 m_installing;
  CPropPageStep6 m_finish;
  CPropPageSymbianDevices m_symbianDevices;
  CPropPageSymbianProgress m_symbianProgress;
};

// Observes the wizard (tests): called with running true before its sheet
// opens and with running false after the sheet has closed, before the
// wizard is destroyed.
using WizardObserver = void (*)(CMainWizard& wizard, bool running);
void SetWizardObserver(WizardObserver observer);

// Shows the wizard modally over owner; returns when the sheet closes and
// the wizard's device threads have ended (device_calls.h).
void RunMainWizard(HWND owner);
