// Subclassing through the common controls' subclass chain, which lets
// several subclassers share one window and unbind in any order.

#include "platform/wizard/window_impl.h"

#include <commctrl.h>

namespace wizard {

// Each object is its own entry in the window's subclass chain (its
// address is the entry's id), so two objects may share a window.

CWindowImpl::~CWindowImpl() {
  // The subclass entry holds this object's address, so it has to go before the object's memory
  // does.
  UnsubclassWindow();
}

bool CWindowImpl::SubclassWindow(HWND window) {
  if (m_hWnd || !::IsWindow(window)) return false;
  // SetWindowSubclass cannot subclass a window across threads.
  if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return false;
  // The chain identifies an entry by procedure and id together; with the address as id, removing
  // one object's entry leaves another's in place.
  if (!SetWindowSubclass(window, SubclassProc, reinterpret_cast<UINT_PTR>(this), reinterpret_cast<DWORD_PTR>(this)))
    return false;
  m_hWnd = window;
  return true;
}

HWND CWindowImpl::UnsubclassWindow() {
  HWND window = m_hWnd;
  if (!window) return nullptr;
  // A window that is already gone has no entry to remove, but m_hWnd is still cleared so the
  // object can be bound again.
  if (::IsWindow(window)) RemoveWindowSubclass(window, SubclassProc, reinterpret_cast<UINT_PTR>(this));
  m_hWnd = nullptr;
  return window;
}

bool CWindowImpl::Create(const wchar_t* className, HWND parent, const RECT& rect, const wchar_t* text,
                         DWORD style, DWORD exStyle, UINT id) {
  // Checked before creating anything, since SubclassWindow would refuse a bound object only after
  // the new window existed.
  if (m_hWnd) return false;
  HWND window = CreateWindowExW(exStyle, className, text, style, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(UINT_PTR(id)),
                                reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
  if (!window) return false;
  // If binding fails the new window is destroyed, so a false return leaves no unbound child in the
  // parent.
  if (SubclassWindow(window)) return true;
  ::DestroyWindow(window);
  return false;
}

// DefSubclassProc passes the message on to the next entry in the chain, so this belongs inside the
// handling of a message for this window.
LRESULT CWindowImpl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefSubclassProc(m_hWnd, message, wParam, lParam);
}

bool CWindowImpl::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) {
  return false;
}

void CWindowImpl::OnFinalMessage(HWND) {}

LRESULT CALLBACK CWindowImpl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                           DWORD_PTR data) {
  CWindowImpl* object = reinterpret_cast<CWindowImpl*>(data);
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, SubclassProc, id);
    // The rest of the chain sees WM_NCDESTROY while m_hWnd is still set; the handle is cleared
    // only afterwards.
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    object->m_hWnd = nullptr;
    // The object is not touched after this call and the answer is held in a local, so an override
    // may delete the object. Its destructor then finds m_hWnd null and does nothing.
    object->OnFinalMessage(window);
    return result;
  }
  LRESULT result = 0;
  if (object->ProcessWindowMessage(window, message, wParam, lParam, result)) return result;
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace wizard
