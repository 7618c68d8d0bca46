// The About box.

#include "sync/win32/about_dlg.h"

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/localizer.h"
#include "foundation/win32/window_placement.h"
#include "resources/sync/resource.h"
#include "resources/sync/strings.h"

// Fills in the four-part version text and centres the box when the dialog opens, then closes it on
// OK or Cancel with that button's id as the result.
void CAboutDlg::OnInitDialog() {
  GetLocalizer().TranslateDialog(hwnd);
  CString text;
  text.Format(LoadLocalizedString(IDS_ABOUT_TEXT), kVersion[0], kVersion[1], kVersion[2], kVersion[3]);
  SetDlgItemTextW(hwnd, IDC_ABOUT_TEXT, W(text));
  CenterWindow(hwnd);
}

INT_PTR CAboutDlg::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    OnInitDialog();
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // The dialog manager also sends Escape as IDCANCEL, so the keyboard ends the box too.
    EndDialog(hwnd, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
