#pragma once
// CPropertySheet: a modal property sheet (a wizard by default) over the
// pages added to it, in their order. Its own window's messages go to
// ProcessWindowMessage (the sheet window is subclassed once the system has
// made it), what that leaves to the system's sheet.
//
// The sheet's button and page ids: Back 12323, Next 12324, Finish 12325,
// the separator line above the buttons 12326, Cancel IDCANCEL.
//
// The pages must outlive DoModal; the sheet does not own them. One sheet
// per object at a time. User-interface thread only.

#include <windows.h>
// Needs the types of windows.h above it.
#include <prsht.h>

#include <vector>

#include "platform/wizard/property_page.h"
#include "platform/wizard/window.h"

namespace wizard {

inline constexpr int kSheetBackButton = 12323;
inline constexpr int kSheetNextButton = 12324;
inline constexpr int kSheetFinishButton = 12325;
inline constexpr int kSheetSeparatorLine = 12326;

class CPropertySheet : public CWindow, public CMessageMap {
 public:
  // flags: PSH_* of the header (PSH_USECALLBACK is always added).
  explicit CPropertySheet(DWORD flags = PSH_WIZARD);
  ~CPropertySheet() override = default;
  CPropertySheet(const CPropertySheet&) = delete;
  CPropertySheet& operator=(const CPropertySheet&) = delete;

  // Adds page after the pages added before; before DoModal only.
  void AddPage(CPropertyPage& page);
  size_t GetPageCount() const { return m_pages.size(); }

  // Runs the sheet modally with owner; PropertySheetW's result, or -1 when
  // there is no page, a page cannot be made, or this sheet runs already.
  INT_PTR DoModal(HWND owner = GetActiveWindow());

  // While the sheet runs:
  // Posts PSM_SETWIZBUTTONS.
  void SetWizardButtons(DWORD buttons) const;
  // Posts PSM_PRESSBUTTON (PSBTN_BACK, PSBTN_NEXT, PSBTN_FINISH,
  // PSBTN_CANCEL, ...): the press happens when the message is handled.
  bool PressButton(int button) const;
  // Shows the page of dialog id (PSM_SETCURSELID). Its answer is not
  // reported: Wine's sheet answers false even when it moved.
  void SetActivePageByID(int id) const;
  // The page window shown now, or null.
  HWND GetCurrentPage() const;
  // The index of the page of dialog id (-1 when none) and the window of the
  // page at index (null while that page has not been made).
  int IdToIndex(int id) const;
  HWND IndexToHwnd(int index) const;

  // Handles nothing; derived sheets answer their messages here.
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // The header the sheet is run with; DoModal fills the pages, instance,
  // owner and callback. Derived sheets may set other fields before.
  PROPSHEETHEADERW m_psh;

 protected:
  // Called once the sheet window exists and is subclassed, before the
  // first page is shown.
  virtual void OnSheetInitialized();

 private:
  static int CALLBACK SheetCallback(HWND window, UINT message, LPARAM lParam);
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR data);

  std::vector<CPropertyPage*> m_pages;
  bool m_running = false;
};

}  // namespace wizard
