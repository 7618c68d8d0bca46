// Dialogs bound to their objects through DWLP_USER.

#include "platform/wizard/dialog.h"

#include "platform/wizard/module.h"

namespace wizard {

INT_PTR AnswerDialogMessage(HWND dialog, UINT message, bool handled, LRESULT result) {
  switch (message) {
    case WM_INITDIALOG:
      return handled ? INT_PTR(result) : TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
      return handled ? INT_PTR(result) : FALSE;
    default:
      if (!handled) return FALSE;
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
      return TRUE;
  }
}

CDialogImpl::~CDialogImpl() {
  if (IsWindow()) {
    HWND window = m_hWnd;
    SetWindowLongPtrW(window, DWLP_USER, 0);
    m_hWnd = nullptr;
    ::DestroyWindow(window);
  }
}

INT_PTR CDialogImpl::DoModal(HWND parent, LPARAM initParam) {
  if (m_hWnd) return -1;
  m_initParam = initParam;
  return DialogBoxParamW(GetModule().GetResourceInstance(), MAKEINTRESOURCEW(m_templateId), parent, DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

HWND CDialogImpl::Create(HWND parent, LPARAM initParam) {
  if (m_hWnd) return nullptr;
  m_initParam = initParam;
  return CreateDialogParamW(GetModule().GetResourceInstance(), MAKEINTRESOURCEW(m_templateId), parent,
                            DialogProc, reinterpret_cast<LPARAM>(this));
}

bool CDialogBase::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) {
  return false;
}

bool CDialogBase::ProcessUnhandledMessage(UINT, WPARAM, LPARAM, LRESULT&) {
  return false;
}

void CDialogBase::OnFinalMessage(HWND) {}

INT_PTR CDialogBase::RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, CDialogBase* bind) {
  CDialogBase* object = nullptr;
  if (message == WM_INITDIALOG) {
    object = bind;
    if (!object) return FALSE;
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(object));
    object->m_hWnd = window;
  } else {
    object = reinterpret_cast<CDialogBase*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!object) return FALSE;
  }
  LRESULT result = 0;
  bool handled = object->ProcessWindowMessage(window, message, wParam, lParam, result);
  if (!handled) handled = object->ProcessUnhandledMessage(message, wParam, lParam, result);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, DWLP_USER, 0);
    object->m_hWnd = nullptr;
    object->OnFinalMessage(window);
    return FALSE;
  }
  return AnswerDialogMessage(window, message, handled, result);
}

INT_PTR CALLBACK CDialogImpl::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialogImpl* object = nullptr;
  if (message == WM_INITDIALOG) {
    // lParam is the object; its own parameter goes on in its place.
    object = reinterpret_cast<CDialogImpl*>(lParam);
    if (object) lParam = object->m_initParam;
  }
  return RouteMessage(window, message, wParam, lParam, object);
}

}  // namespace wizard
