// Dialog objects bound to their dialogs through a window property.

#include "foundation/win32/dialog.h"

#include "foundation/sys/win32/instance.h"

// Creates dialogs and routes their messages to the C++ object behind each one. The creating
// methods hand StaticDialogProc an SCreateParam as lParam of WM_INITDIALOG; from it the procedure
// takes the object, stores it in a window property and sets hwnd. Later messages find the object
// through that property, until WM_DESTROY removes it and clears hwnd. One object serves one live
// dialog at a time, but can create another after the first is destroyed.
CJyxDialog::~CJyxDialog() {
  if (hwnd && IsWindow(hwnd)) {
    HWND window = hwnd;
    // WM_DESTROY arrives inside this call and clears hwnd, hence the copy. The derived part is
    // already gone, so messages reach this class's OnMessage and DialogProc, not the overrides.
    DestroyWindow(window);
    // Still a window when DestroyWindow failed, as it does from another thread; without the
    // property its messages no longer reach this object.
    if (IsWindow(window)) RemovePropW(window, kJyxDialogProperty);
  }
  hwnd = nullptr;
}

INT_PTR CJyxDialog::OnMessage(UINT, WPARAM, LPARAM) {
  return 0;
}

INT_PTR CJyxDialog::DialogProc(UINT, WPARAM, LPARAM) {
  return 0;
}

INT_PTR CJyxDialog::DoModal(UINT templateId, HWND parent, LPARAM userValue) {
  if (hwnd && IsWindow(hwnd)) return -1;
  SCreateParam param{this, userValue};
  return DialogBoxParamW(GetProgramInstance(), MAKEINTRESOURCEW(templateId), parent, StaticDialogProc,
                         reinterpret_cast<LPARAM>(&param));
}

INT_PTR CJyxDialog::DoModalIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent, LPARAM userValue) {
  if (hwnd && IsWindow(hwnd)) return -1;
  SCreateParam param{this, userValue};
  return DialogBoxIndirectParamW(GetProgramInstance(), dialogTemplate, parent, StaticDialogProc,
                                 reinterpret_cast<LPARAM>(&param));
}

bool CJyxDialog::CreateModeless(UINT templateId, HWND parent, LPARAM userValue) {
  if (hwnd && IsWindow(hwnd)) return false;
  SCreateParam param{this, userValue};
  return CreateDialogParamW(GetProgramInstance(), MAKEINTRESOURCEW(templateId), parent, StaticDialogProc,
                            reinterpret_cast<LPARAM>(&param)) != nullptr;
}

bool CJyxDialog::CreateModelessIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent, LPARAM userValue) {
  if (hwnd && IsWindow(hwnd)) return false;
  SCreateParam param{this, userValue};
  return CreateDialogIndirectParamW(GetProgramInstance(), dialogTemplate, parent, StaticDialogProc,
                                    reinterpret_cast<LPARAM>(&param)) != nullptr;
}

INT_PTR CALLBACK CJyxDialog::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CJyxDialog* object = nullptr;
  if (message == WM_INITDIALOG) {
    const SCreateParam* param = reinterpret_cast<const SCreateParam*>(lParam);
    if (!param || !param->dialog) return FALSE;
    object = param->dialog;
    if (!SetPropW(window, kJyxDialogProperty, object)) return FALSE;
    object->hwnd = window;
    lParam = param->userValue;
  } else {
    object = static_cast<CJyxDialog*>(GetPropW(window, kJyxDialogProperty));
    // Messages such as WM_SETFONT come before WM_INITDIALOG, when nothing is bound yet.
    if (!object) return FALSE;
  }
  INT_PTR result = object->OnMessage(message, wParam, lParam);
  if (result == 0) result = object->DialogProc(message, wParam, lParam);
  // Unbinding comes after both handlers, so they can still use hwnd. The object is touched here,
  // so neither may delete it during WM_DESTROY.
  if (message == WM_DESTROY) {
    RemovePropW(window, kJyxDialogProperty);
    object->hwnd = nullptr;
  }
  return result;
}
