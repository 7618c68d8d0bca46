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

bool CDialogImpl::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) {
  return false;
}

void CDialogImpl::OnFinalMessage(HWND) {}

INT_PTR CALLBACK CDialogImpl::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialogImpl* object = nullptr;
  if (message == WM_INITDIALOG) {
    object = reinterpret_cast<CDialogImpl*>(lParam);
    if (!object) return FALSE;
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(object));
    object->m_hWnd = window;
    lParam = object->m_initParam;
  } else {
    object = reinterpret_cast<CDialogImpl*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!object) return FALSE;
  }
  LRESULT result = 0;
  const bool handled = object->ProcessWindowMessage(window, message, wParam, lParam, result);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, DWLP_USER, 0);
    object->m_hWnd = nullptr;
    object->OnFinalMessage(window);
    return FALSE;
  }
  return AnswerDialogMessage(window, message, handled, result);
}

}  // namespace wizard
