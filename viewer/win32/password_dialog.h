#pragma once
// CPasswordDialog: asks for the password of an encrypted backup.
// CDialogPasswordSource: the document's password source in the program:
// the dialog, and a message for a wrong password.

#include <windows.h>

#include "foundation/string.h"
#include "foundation/win32/dialog.h"
#include "viewer/document_core.h"

class CPasswordDialog : public CJyxDialog {
 public:
  CPasswordDialog() = default;
  // Wipes the last password.
  ~CPasswordDialog() override;

  // Runs the dialog modally over owner; the typed password after OK (never
  // empty: OK with an empty field keeps the dialog open with a message),
  // empty after Cancel or when the dialog cannot be shown. The caller wipes
  // the returned text.
  CString GetPassword(HWND owner);

  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnCommand(UINT id);

  HWND passwordEdit = nullptr;
  CString password;
};

class CDialogPasswordSource : public IPasswordSource {
 public:
  explicit CDialogPasswordSource(HWND owner) : owner(owner) {}
  bool AskPassword(CString& password) override;
  void OnWrongPassword() override;

 private:
  HWND owner;
  CPasswordDialog dialog;  // one dialog object for the whole loop
};
