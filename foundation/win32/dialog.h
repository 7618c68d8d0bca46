#pragma once
// CJyxDialog: the base of every dialog object, bound to its dialog from
// WM_INITDIALOG to WM_DESTROY. Each message goes to OnMessage and, when that
// returns 0, to DialogProc. User-interface thread only.

#include <windows.h>

// Window property holding the object of a dialog.
inline constexpr wchar_t kJyxDialogProperty[] = L"{B4496A2D-AC24-4D59-B172-43F927C79E02}";

class CJyxDialog {
 public:
  // The WM_INITDIALOG parameter: the object, and the value the object's
  // DialogProc receives as lParam of WM_INITDIALOG. Lives on the caller's
  // stack for the call that creates the dialog.
  struct SCreateParam {
    CJyxDialog* dialog;
    LPARAM userValue;
  };

  CJyxDialog() = default;
  // Destroys a live dialog and unbinds.
  virtual ~CJyxDialog();
  CJyxDialog(const CJyxDialog&) = delete;
  CJyxDialog& operator=(const CJyxDialog&) = delete;

  // Pre-dispatch hook; non-zero when handled.
  virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The dialog's own procedure; every dialog class overrides it.
  virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);

  // Runs the dialog of template id (program instance) modally; the result
  // of EndDialog, or -1 when it cannot be shown (or this object shows a
  // dialog already).
  INT_PTR DoModal(UINT templateId, HWND parent, LPARAM userValue = 0);
  // The same from a template in memory.
  INT_PTR DoModalIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent, LPARAM userValue = 0);
  // Creates the dialog modelessly; false while this object's dialog is
  // alive, or when it cannot be created.
  bool CreateModeless(UINT templateId, HWND parent, LPARAM userValue = 0);
  bool CreateModelessIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent, LPARAM userValue = 0);

  HWND GetHwnd() const { return hwnd; }

  // The dialog procedure of every dialog.
  static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // Sets the dialog's message result (DWLP_MSGRESULT) for a notification
  // that needs one; DialogProc then returns TRUE.
  void SetMessageResult(LRESULT result) const { SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result); }

  HWND hwnd = nullptr;
};
