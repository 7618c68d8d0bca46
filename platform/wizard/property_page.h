#pragma once
// CPropertyPage: one page of a property sheet (a dialog template of the
// module's resource instance) and the sheet notifications it answers.
//
// Messages go to ProcessWindowMessage first (derived pages answer theirs
// there, with the dialog-procedure rule of dialog.h). A WM_NOTIFY left
// unhandled that comes from this page's own sheet (its window is the page
// or the page's parent) is answered by the notification handlers below,
// through DWLP_MSGRESULT; a notification from any other window is left
// alone. The answers:
//   PSN_SETACTIVE    OnSetActive: 0 shows the page, -1 skips it in the
//                    direction of travel, a dialog id goes to that page.
//   PSN_WIZBACK,     OnWizardBack, OnWizardNext: 0 moves to the previous
//   PSN_WIZNEXT      or next page, -1 stays, a dialog id goes to that page.
//   PSN_WIZFINISH    OnWizardFinish: true lets the sheet close.
//   PSN_QUERYCANCEL  OnQueryCancel: true lets the sheet cancel.
//   PSN_KILLACTIVE   OnKillActive: true lets the page be left.
//   PSN_RESET        OnReset: the sheet is closing by Cancel.
//
// The page is created by the sheet (with PSP_USECALLBACK and the
// module's resource instance) when it is first shown, or with the sheet
// when m_psp.dwFlags has PSP_PREMATURE. The object is bound from
// WM_INITDIALOG to WM_NCDESTROY and must outlive the sheet. User-interface
// thread only.

#include <windows.h>
// Needs the types of windows.h above it.
#include <prsht.h>

#include <string>

#include "platform/wizard/dialog.h"

namespace wizard {

class CPropertyPage : public CDialogBase {
 public:
  explicit CPropertyPage(UINT templateId);
  ~CPropertyPage() override = default;
  CPropertyPage(const CPropertyPage&) = delete;
  CPropertyPage& operator=(const CPropertyPage&) = delete;

  // The sheet's caption while this page shows (PSP_USETITLE); null or
  // empty removes it. Takes effect when the sheet creates its pages.
  void SetTitle(const wchar_t* title);
  UINT GetTemplateId() const { return m_templateId; }

  // The page's handle for a sheet, made from m_psp; null on failure. The
  // sheet that receives it owns it.
  HPROPSHEETPAGE Create();

  HWND GetPropertySheet() const { return GetParent(); }
  // Posts PSM_SETWIZBUTTONS (PSWIZB_BACK 1, PSWIZB_NEXT 2, PSWIZB_FINISH 4,
  // combined) to the sheet.
  void SetWizardButtons(DWORD buttons) const;

  virtual LRESULT OnSetActive();
  virtual bool OnKillActive();
  virtual LRESULT OnWizardBack();
  virtual LRESULT OnWizardNext();
  virtual bool OnWizardFinish();
  virtual bool OnQueryCancel();
  virtual void OnReset();

  // The page description the sheet is given; derived pages may add flags
  // (PSP_PREMATURE, PSP_USEHEADERTITLE, ...) before the sheet runs.
  PROPSHEETPAGEW m_psp;

 protected:
  // A WM_NOTIFY of this page's sheet to the notification handlers above.
  bool ProcessUnhandledMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static UINT CALLBACK PageCallback(HWND window, UINT message, PROPSHEETPAGEW* page);

  UINT m_templateId;
  std::wstring m_title;
};

}  // namespace wizard
