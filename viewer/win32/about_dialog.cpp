// The About box.

#include "viewer/win32/about_dialog.h"

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/localizer.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"

// Shows the program's version in a modal box: Run hands the template to DoModal, DialogProc fills
// in the version text from the header's four constants, and OK, Cancel or a close request ends it.
void CAboutDialog::Run(HWND owner) {
  DoModal(IDD_ABOUT, owner);
}

INT_PTR CAboutDialog::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      GetLocalizer().TranslateDialog(hwnd);
      CString version;
      version.Format(LoadLocalizedString(IDS_ABOUT_VERSION).GetString(), kVersionMajor, kVersionMinor,
                     kVersionRelease, kVersionBuild);
      SetDlgItemTextW(hwnd, IDC_ABOUT_VERSION, W(version));
      return TRUE;
    }
    case WM_COMMAND:
      // The dialog manager sends IDOK for Enter and IDCANCEL for Escape, so both keys close the
      // box too.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, 1);
      return TRUE;
    case WM_CLOSE:
      EndDialog(hwnd, 1);
      return TRUE;
    case WM_SIZE:
      return TRUE;
    default:
      return FALSE;
  }
}
