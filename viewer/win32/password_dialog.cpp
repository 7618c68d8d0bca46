// The password dialog.

#include "viewer/win32/password_dialog.h"

#include "foundation/win32/control_text.h"
#include "foundation/win32/localizer.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "viewer/password_wipe.h"
#include "viewer/win32/viewer_message.h"

// Asks for a password and wipes the dialog's own copy when it is no longer needed. GetPassword
// runs the modal dialog, OnCommand fills password on OK or wipes it on Cancel, and GetPassword
// then hands the text to its caller. CDialogPasswordSource offers this to the document.
CPasswordDialog::~CPasswordDialog() {
  WipeString(password);
}

CString CPasswordDialog::GetPassword(HWND owner) {
  WipeString(password);
  // An object whose dialog is still open does not start a second one.
  if (hwnd) return CString();
  if (DoModal(IDD_PASSWORD, owner) != IDOK) {
    WipeString(password);
    return CString();
  }
  CString result = password;
  // result shares the text; the caller's wipe must reach it, so this
  // object lets go of its hold without touching the characters.
  password.Empty();
  return result;
}

void CPasswordDialog::OnCommand(UINT id) {
  if (id == IDOK) {
    WipeString(password);
    password = GetWindowTextString(passwordEdit);
    if (password.IsEmpty()) {
      ShowViewerMessageId(hwnd, IDS_PASSWORD_EMPTY);
      return;
    }
    // The edit control gives up its copy of the text before the dialog closes.
    SetWindowTextW(passwordEdit, L"");
    EndDialog(hwnd, IDOK);
  } else if (id == IDCANCEL) {
    WipeString(password);
    EndDialog(hwnd, IDCANCEL);
  }
}

INT_PTR CPasswordDialog::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      passwordEdit = GetDlgItem(hwnd, IDC_PASSWORD_EDIT);
      GetLocalizer().TranslateDialog(hwnd);
      SetWindowTextW(passwordEdit, L"");
      return TRUE;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return TRUE;
    case WM_DESTROY:
    case WM_SIZE:
      return TRUE;
    default:
      return FALSE;
  }
}

bool CDialogPasswordSource::AskPassword(CString& password) {
  password = dialog.GetPassword(owner);
  // Cancel and a dialog that could not be shown both arrive as an empty text and count as no
  // answer.
  return !password.IsEmpty();
}

void CDialogPasswordSource::OnWrongPassword() {
  ShowViewerMessageId(owner, IDS_PASSWORD_INVALID);
}
