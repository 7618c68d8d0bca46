#pragma once
// The pages of a Symbian build after the installing page.
//
// The phones (dialog 134): with one connected phone the page passes on to
// the installation at once; with several it lists their names in the
// library's order, the first selected, and Next takes the selected phone
// (without a selection Next stays). No phone, or a list that cannot be
// read, is told and the wizard closes; no further library call is made.
//
// The installation (dialog 133): a package name that is not a plain file
// name is refused (told, the wizard closes); the phones are read again (a
// phone may have been unplugged or plugged in since the list), the chosen
// phone is found by its serial number, its platform checked against the
// build's SymbianPlatforms, the package written to the run's folder and
// installed on a worker thread that moves the bar. Chosen components and
// products that only a Windows Mobile device could take are told before
// it starts and count as chosen but not installed. Its end is reported: a
// failure with its result, a build that installs nothing as such; Next
// then goes to the finish page, which says the same. Cancel during the
// installation asks the library to stop at its next progress report; until
// the worker has ended the sheet says that it is cancelling and takes no
// input (it is never waited in, so it keeps being drawn), then it closes.

#include <windows.h>

#include <string>
#include <vector>

#include "setup/win32/page_layout.h"
#include "setup/win32/page_workers.h"

class CPropPageStep8;
class CPropPageStep9;

class CPropPageSymbianDevices : public CSetupPage {
 public:
  explicit CPropPageSymbianDevices(const CPropPageStep8& components);

  // The serial number of the phone the user chose (the only one when the
  // page passed on by itself); empty before.
  const std::u16string& GetChosenSerial() const { return m_chosen; }

  LRESULT OnSetActive() override;
  LRESULT OnWizardNext() override;
  // Back skips the installing page: to the licence page with
  // SkipToInstall, else to the installation-folder page of a desktop part,
  // else to the components page when there are components, else to the
  // licence page.
  LRESULT OnWizardBack() override;

 private:
  const CPropPageStep8& m_components;
  std::u16string m_chosen;
};

class CPropPageSymbianProgress : public CSetupPage {
 public:
  CPropPageSymbianProgress(const CPropPageSymbianDevices& devices, const CPropPageStep8& components,
                           const CPropPageStep9& products);

  LRESULT OnSetActive() override;
  // Next goes to the finish page and Back to the phones; both are refused
  // while the installation runs.
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  bool OnQueryCancel() override;

 protected:
  bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  // A phone that cannot take the package: told, then back to the list when
  // there are several phones, else the wizard closes.
  LRESULT RefusePhone(UINT stringId);
  // Tells the chosen items the phone cannot take (once for the same ones)
  // and counts them as chosen but not installed, in place of those
  // counted at an earlier activation.
  void CountChoicesNotForPhone();
  // Writes the build's package into the run's folder; path gets it. False
  // after telling which file could not be written and the system's
  // reason (the wizard then closes as failed).
  bool WritePackage(std::wstring& path);
  // Starts the worker that installs package; false when it cannot start.
  bool StartInstall(const std::wstring& package);
  void OnInstallDone(WPARAM wParam, LPARAM lParam);

  const CPropPageSymbianDevices& m_devices;
  const CPropPageStep8& m_components;
  const CPropPageStep9& m_products;
  std::vector<std::u16string> m_notForPhone;  // told and counted
  std::u16string m_serial;
  CPageWorker m_worker;
  // Cancel was pressed while the worker ran: the sheet is disabled until
  // the worker's end, which presses Cancel again.
  bool m_cancelling = false;
};
