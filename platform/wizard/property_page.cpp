// Property pages: creation, binding and the sheet notifications.

#include "platform/wizard/property_page.h"

#include <commctrl.h>

#include "platform/wizard/module.h"

namespace wizard {

// Turns a page object into a page the system's sheet can run, and answers that sheet's
// notifications. Create stores the object's address in m_psp.lParam; the sheet hands it back with
// WM_INITDIALOG, where DialogProc picks it out for RouteMessage. Sheet notifications that reach
// ProcessUnhandledMessage are passed to the virtual On... handlers, whose defaults let every move,
// finish and cancel go ahead. Flags and title have to be set before Create, which reads them.
CPropertyPage::CPropertyPage(UINT templateId) : m_psp{}, m_templateId(templateId) {
  m_psp.dwSize = sizeof(m_psp);
  m_psp.dwFlags = PSP_USECALLBACK;
}

void CPropertyPage::SetTitle(const wchar_t* title) {
  m_title = title ? title : L"";
}

HPROPSHEETPAGE CPropertyPage::Create() {
  // A page without its template would leave the sheet with an empty page.
  HINSTANCE resources = GetModule().GetResourceInstance();
  if (!FindResourceW(resources, MAKEINTRESOURCEW(m_templateId), RT_DIALOG)) return nullptr;
  m_psp.dwSize = sizeof(m_psp);
  // Or-ing keeps the flags a derived page has added to m_psp, such as PSP_PREMATURE.
  m_psp.dwFlags |= PSP_USECALLBACK;
  m_psp.hInstance = resources;
  m_psp.pszTemplate = MAKEINTRESOURCEW(m_templateId);
  m_psp.pfnDlgProc = DialogProc;
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
  m_psp.pfnCallback = PageCallback;
  // Both branches write flag and pointer, so a second Create after the title was cleared or
  // replaced carries nothing over from the first.
  if (m_title.empty()) {
    m_psp.dwFlags &= ~PSP_USETITLE;
    m_psp.pszTitle = nullptr;
  } else {
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = m_title.c_str();
  }
  return CreatePropertySheetPageW(&m_psp);
}

// Because the message is posted, a page may call this from OnSetActive: the sheet handles it after
// the handler has returned.
void CPropertyPage::SetWizardButtons(DWORD buttons) const {
  ::PostMessageW(GetPropertySheet(), PSM_SETWIZBUTTONS, 0, LPARAM(buttons));
}

LRESULT CPropertyPage::OnSetActive() {
  return 0;
}
bool CPropertyPage::OnKillActive() {
  return true;
}
LRESULT CPropertyPage::OnWizardBack() {
  return 0;
}
LRESULT CPropertyPage::OnWizardNext() {
  return 0;
}
bool CPropertyPage::OnWizardFinish() {
  return true;
}
bool CPropertyPage::OnQueryCancel() {
  return true;
}
void CPropertyPage::OnReset() {}

bool CPropertyPage::ProcessUnhandledMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
  if (message != WM_NOTIFY || !lParam) return false;
  const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
  // Controls on the page send WM_NOTIFY too, with codes of their own; only the sheet's may reach
  // the switch.
  if (header.hwndFrom != m_hWnd && header.hwndFrom != GetParent()) return false;
  switch (header.code) {
    case PSN_SETACTIVE:
      result = OnSetActive();
      return true;
    case PSN_KILLACTIVE:
      // The sheet reads TRUE as a refusal, the reverse of the handler: OnKillActive returning
      // false gives TRUE and the page stays.
      result = OnKillActive() ? FALSE : TRUE;
      return true;
    case PSN_WIZBACK:
      result = OnWizardBack();
      return true;
    case PSN_WIZNEXT:
      result = OnWizardNext();
      return true;
    case PSN_WIZFINISH:
      result = OnWizardFinish() ? FALSE : TRUE;
      return true;
    case PSN_QUERYCANCEL:
      result = OnQueryCancel() ? FALSE : TRUE;
      return true;
    case PSN_RESET:
      OnReset();
      result = 0;
      return true;
    default:
      return false;
  }
}

INT_PTR CALLBACK CPropertyPage::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CPropertyPage* object = nullptr;
  // Only WM_INITDIALOG carries the page description; for any other message lParam means something
  // else, so object stays null.
  if (message == WM_INITDIALOG) {
    // lParam is the sheet's copy of m_psp; its lParam is the object.
    const PROPSHEETPAGEW* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    object = page ? reinterpret_cast<CPropertyPage*>(page->lParam) : nullptr;
  }
  return RouteMessage(window, message, wParam, lParam, object);
}

UINT CALLBACK CPropertyPage::PageCallback(HWND, UINT message, PROPSHEETPAGEW*) {
  // PSPCB_CREATE asks whether the page may be made: always.
  return message == PSPCB_CREATE ? 1 : 0;
}

}  // namespace wizard
