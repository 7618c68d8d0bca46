// Window objects bound to their windows through extra bytes or a property.

#include "foundation/win32/wnd.h"

#include <cstring>
#include <cwchar>

#include "foundation/sys/win32/instance.h"

namespace {

// Window extra bytes: the object pointer at offset 0.
constexpr int kObjectExtraBytes = int(sizeof(CJyxWnd*));

// Stays false after a failure, so the next call of RegisterDefaultClass tries again.
bool g_defaultClassRegistered = false;

// The slot is zero until StaticWndProc handles WM_CREATE, so messages sent earlier, such as
// WM_NCCREATE, find no object and get the default handling.
CJyxWnd* ObjectFromExtraBytes(HWND window) {
  return reinterpret_cast<CJyxWnd*>(GetWindowLongPtrW(window, 0));
}

CJyxWnd* ObjectFromProperty(HWND window) {
  return static_cast<CJyxWnd*>(GetPropW(window, kJyxSubclassProperty));
}

WNDCLASSW MakeClass(const wchar_t* name, HBRUSH background, bool redraw, HCURSOR cursor) {
  WNDCLASSW wc{};
  wc.style = redraw ? CS_HREDRAW | CS_VREDRAW : 0;
  wc.lpfnWndProc = CJyxWnd::StaticWndProc;
  // StaticWndProc keeps the object in these bytes, so a class with that procedure needs them.
  wc.cbWndExtra = kObjectExtraBytes;
  wc.hInstance = GetProgramInstance();
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return wc;
}

}  // namespace

CJyxWnd::CClass::~CClass() {
  Unregister();
}

void CJyxWnd::CClass::Unregister() {
  // Needs the name, so the copy is freed only afterwards.
  if (registered) UnregisterClassW(className, GetProgramInstance());
  if (className) LocalFree(className);
  className = nullptr;
  registered = false;
}

bool CJyxWnd::CClass::Register(const wchar_t* name, HBRUSH background, bool redraw, HCURSOR cursor) {
  // Frees the earlier copy, so name must not be what this object's own GetName() returned.
  Unregister();
  if (!name) return false;
  const size_t bytes = (wcslen(name) + 1) * sizeof(wchar_t);
  className = static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, bytes));
  if (!className) return false;
  std::memcpy(className, name, bytes);
  const WNDCLASSW wc = MakeClass(className, background, redraw, cursor);
  registered = RegisterClassW(&wc) != 0;
  // registered is false here, so this only frees the copy.
  if (!registered) Unregister();
  return registered;
}

bool CJyxWnd::RegisterDefaultClass() {
  if (g_defaultClassRegistered) return true;
  const WNDCLASSW wc = MakeClass(kJyxDefaultClassName, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), true,
                                 LoadCursorW(nullptr, IDC_ARROW));
  // The error is read only when RegisterClassW gave 0; a class of this name that exists already
  // counts as registered.
  g_defaultClassRegistered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return g_defaultClassRegistered;
}

CJyxWnd::~CJyxWnd() {
  if (hwnd && IsWindow(hwnd)) {
    // DestroyWindow sends WM_DESTROY, whose Dispatch unbinds and clears hwnd and previousProc, so
    // both facts are saved first. Those messages reach this class's own OnMessage and WindowProc,
    // because the derived part of the object is already gone.
    HWND window = hwnd;
    const bool subclassed = previousProc != nullptr;
    DestroyWindow(window);
    // DestroyWindow can fail, for instance for a window of another thread. The window would then
    // keep calling into a dead object, so its procedure is put back; if WM_DESTROY already unbound
    // the object, Unsubclass does nothing.
    if (subclassed && IsWindow(window)) Unsubclass();
  }
  hwnd = nullptr;
  previousProc = nullptr;
  boundByProperty = false;
}

bool CJyxWnd::OnMessage(UINT, WPARAM, LPARAM, LRESULT*) {
  return false;
}

LRESULT CJyxWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (previousProc) return CallWindowProcW(previousProc, hwnd, message, wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool CJyxWnd::Create(const CClass* cls, DWORD exStyle, const wchar_t* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance) {
  if (hwnd) return false;
  const wchar_t* className = nullptr;
  if (cls) {
    if (!cls->IsRegistered()) return false;
    className = cls->GetName();
  } else {
    if (!RegisterDefaultClass()) return false;
    className = kJyxDefaultClassName;
  }
  previousProc = nullptr;
  boundByProperty = false;
  HWND made = CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent, menuOrId,
                              instance, this);
  if (!made) {
    hwnd = nullptr;  // the window is gone, whatever it was told on the way
    previousProc = nullptr;
    boundByProperty = false;
  }
  return made != nullptr;
}

bool CJyxWnd::Subclass(HWND window) {
  if (hwnd || previousProc || !IsWindow(window)) return false;
  const WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  if (!own) return false;
  previousProc = own;
  hwnd = window;
  // The property goes on before the procedure is swapped, so the first message SubclassWndProc
  // gets already finds the object. The extra bytes of a foreign window belong to its own class and
  // cannot hold the pointer.
  if (!SetPropW(window, kJyxSubclassProperty, this)) {
    previousProc = nullptr;
    hwnd = nullptr;
    return false;
  }
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassWndProc));
  return true;
}

void CJyxWnd::Unsubclass() {
  if (!hwnd || !previousProc) return;
  if (IsWindow(hwnd)) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc));
    RemovePropW(hwnd, kJyxSubclassProperty);
  }
  hwnd = nullptr;
  previousProc = nullptr;
  boundByProperty = false;
}

// Undoes whichever binding was made: Subclass set both procedure and property, SubclassWndProc's
// WM_CREATE set the property alone, and StaticWndProc filled the extra bytes. The fields choose
// the branch, so they are cleared last.
void CJyxWnd::Unbind() {
  if (previousProc) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc));
    RemovePropW(hwnd, kJyxSubclassProperty);
  } else if (boundByProperty) {
    RemovePropW(hwnd, kJyxSubclassProperty);
  } else {
    SetWindowLongPtrW(hwnd, 0, 0);
  }
  hwnd = nullptr;
  previousProc = nullptr;
  boundByProperty = false;
}

// The object is read again after its handlers return, so they must not delete it. They may call
// Unsubclass, hence the test of hwnd before Unbind. Unbinding comes after the handlers so that
// they still have hwnd during WM_DESTROY; a later WM_NCDESTROY then no longer reaches the object.
LRESULT CJyxWnd::Dispatch(CJyxWnd* object, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!object->OnMessage(message, wParam, lParam, &result))
    result = object->WindowProc(message, wParam, lParam);
  // WM_NCDESTROY unbinds an object that never saw WM_DESTROY (a window whose
  // WM_CREATE failed may get only the former).
  if ((message == WM_DESTROY || message == WM_NCDESTROY) && object->hwnd) object->Unbind();
  return result;
}

LRESULT CALLBACK CJyxWnd::StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    CJyxWnd* object = create ? static_cast<CJyxWnd*>(create->lpCreateParams) : nullptr;
    if (object) {
      // Bound before Dispatch, so the WM_CREATE handler can use hwnd, and messages it causes reach
      // the object too.
      SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(object));
      object->hwnd = window;
      object->boundByProperty = false;
      return Dispatch(object, message, wParam, lParam);
    }
  }
  // A WM_CREATE that gets here carried no object, so the slot is not looked at.
  CJyxWnd* object = message == WM_CREATE ? nullptr : ObjectFromExtraBytes(window);
  if (!object || object->hwnd != window) return DefWindowProcW(window, message, wParam, lParam);
  return Dispatch(object, message, wParam, lParam);
}

LRESULT CALLBACK CJyxWnd::SubclassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    CJyxWnd* object = create ? static_cast<CJyxWnd*>(create->lpCreateParams) : nullptr;
    // Serves a window created with this procedure already in place. previousProc stays null, so
    // unhandled messages go to DefWindowProcW.
    if (object && SetPropW(window, kJyxSubclassProperty, object)) {
      object->hwnd = window;
      object->boundByProperty = true;
    }
  }
  // Looked up afresh even after WM_CREATE: if the property could not be set, no object is found
  // and the message gets the default handling.
  CJyxWnd* object = ObjectFromProperty(window);
  if (!object || object->hwnd != window) return DefWindowProcW(window, message, wParam, lParam);
  return Dispatch(object, message, wParam, lParam);
}
