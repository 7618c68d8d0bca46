// Property sheets: the pages handed over, the sheet window found through
// the sheet callback, and subclassed.

#include "platform/wizard/property_sheet.h"

#include <commctrl.h>

#include "platform/wizard/module.h"

namespace wizard {

namespace {
// Runs a modal sheet and ties its window to the object. DoModal makes a handle for each page,
// publishes the object in t_creatingSheet and blocks in PropertySheetW. During that call
// SheetCallback picks the object up, subclasses the new window and sets m_hWnd, which the button
// and page calls depend on. From then on SubclassProc offers messages to ProcessWindowMessage
// until WM_NCDESTROY clears the handle.
constexpr UINT_PTR kSheetSubclassId = 0x51575A32;  // "QWZ2"
// The sheet callback carries no user data: the sheet being made on this
// thread is remembered here while PropertySheetW runs.
thread_local CPropertySheet* t_creatingSheet = nullptr;
}  // namespace

CPropertySheet::CPropertySheet(DWORD flags) : m_psh{} {
  m_psh.dwSize = sizeof(m_psh);
  m_psh.dwFlags = flags;
}

void CPropertySheet::AddPage(CPropertyPage& page) {
  m_pages.push_back(&page);
}

INT_PTR CPropertySheet::DoModal(HWND owner) {
  // m_running refuses a second DoModal on the same object, for instance from one of its own page
  // handlers, which would overwrite the header in use.
  if (m_running || m_pages.empty()) return -1;
  std::vector<HPROPSHEETPAGE> handles;
  for (CPropertyPage* page : m_pages) {
    HPROPSHEETPAGE handle = page->Create();
    if (!handle) {
      // Handles no sheet has received still belong to this function: if the third page fails, the
      // first two are destroyed here.
      for (HPROPSHEETPAGE made : handles) DestroyPropertySheetPage(made);
      return -1;
    }
    handles.push_back(handle);
  }
  m_psh.dwSize = sizeof(m_psh);
  m_psh.dwFlags |= PSH_USECALLBACK;
  // PSH_PROPSHEETPAGE would have phpage read as an array of page structures instead of handles,
  // and PSH_MODELESS would make PropertySheetW return while the sheet is still open.
  m_psh.dwFlags &= ~(PSH_PROPSHEETPAGE | PSH_MODELESS);
  m_psh.hwndParent = owner;
  m_psh.hInstance = GetModule().GetResourceInstance();
  m_psh.nPages = UINT(handles.size());
  m_psh.phpage = handles.data();
  m_psh.pfnCallback = SheetCallback;
  // A page may open another sheet on this thread; saving the outer pointer lets it be restored
  // when the inner sheet ends.
  CPropertySheet* outer = t_creatingSheet;
  t_creatingSheet = this;
  m_running = true;
  const INT_PTR result = PropertySheetW(&m_psh);
  m_running = false;
  t_creatingSheet = outer;
  // The array belongs to the local vector, so the pointer must not outlive this call.
  m_psh.phpage = nullptr;
  m_hWnd = nullptr;
  return result;
}

void CPropertySheet::SetWizardButtons(DWORD buttons) const {
  PostMessage(PSM_SETWIZBUTTONS, 0, LPARAM(buttons));
}

bool CPropertySheet::PressButton(int button) const {
  return PostMessage(PSM_PRESSBUTTON, WPARAM(button), 0);
}

void CPropertySheet::SetActivePageByID(int id) const {
  SendMessage(PSM_SETCURSELID, 0, LPARAM(id));
}

HWND CPropertySheet::GetCurrentPage() const {
  return reinterpret_cast<HWND>(SendMessage(PSM_GETCURRENTPAGEHWND));
}

int CPropertySheet::IdToIndex(int id) const {
  return int(SendMessage(PSM_IDTOINDEX, 0, LPARAM(id)));
}

HWND CPropertySheet::IndexToHwnd(int index) const {
  return reinterpret_cast<HWND>(SendMessage(PSM_INDEXTOHWND, WPARAM(index)));
}

bool CPropertySheet::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) {
  return false;
}

void CPropertySheet::OnSheetInitialized() {}

int CALLBACK CPropertySheet::SheetCallback(HWND window, UINT message, LPARAM) {
  CPropertySheet* sheet = t_creatingSheet;
  // The earlier PSCB_PRECREATE call has no window yet. Once m_hWnd is set, later callbacks are
  // ignored, so the object stays bound to its first window.
  if (message != PSCB_INITIALIZED || !sheet || sheet->m_hWnd) return 0;
  // Without the subclass the sheet still runs; only its own message map
  // stays silent.
  SetWindowSubclass(window, SubclassProc, kSheetSubclassId, reinterpret_cast<DWORD_PTR>(sheet));
  // Set before OnSheetInitialized so that an override can already use the window calls.
  sheet->m_hWnd = window;
  sheet->OnSheetInitialized();
  return 0;
}

LRESULT CALLBACK CPropertySheet::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR data) {
  CPropertySheet* sheet = reinterpret_cast<CPropertySheet*>(data);
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, SubclassProc, kSheetSubclassId);
    sheet->m_hWnd = nullptr;
    return DefSubclassProc(window, message, wParam, lParam);
  }
  LRESULT result = 0;
  // A handled message never reaches the system's sheet, and result is returned directly as the
  // window procedure's answer.
  if (sheet->ProcessWindowMessage(window, message, wParam, lParam, result)) return result;
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace wizard
