#pragma once
// CJyxWnd: the base of every window object. The object is bound to its
// window from WM_CREATE (or Subclass) to WM_DESTROY; each message goes first
// to OnMessage, then, when that did not handle it, to WindowProc. The object
// must outlive its window. User-interface thread only.

#include <windows.h>

// Window property holding the object of a subclassed window.
inline constexpr wchar_t kJyxSubclassProperty[] = L"{8246859B-2E0D-4A43-8C9F-F04A3F059952}";
// Class of windows created without a class of their own.
inline constexpr wchar_t kJyxDefaultClassName[] = L"{6433D18B-57B6-4E29-8AB3-7A91EAC34B76}";

class CJyxWnd {
 public:
  // A registered window class with StaticWndProc and room for the object
  // pointer in the window's extra bytes; unregistered by the destructor.
  class CClass {
   public:
    CClass() = default;
    virtual ~CClass();
    CClass(const CClass&) = delete;
    CClass& operator=(const CClass&) = delete;

    // Registers className (copied) for the program's instance, with
    // CS_HREDRAW | CS_VREDRAW when redraw is set, the cursor and background
    // brush given, no icon and no menu. A class this object registered before
    // is unregistered first. False (not registered) when the copy or the
    // registration fails; it may be tried again.
    bool Register(const wchar_t* className, HBRUSH background, bool redraw, HCURSOR cursor);
    bool IsRegistered() const { return registered; }
    // The registered name; null while not registered.
    const wchar_t* GetName() const { return registered ? className : nullptr; }

   private:
    void Unregister();

    bool registered = false;
    wchar_t* className = nullptr;  // LocalAlloc copy, owned
  };

  CJyxWnd() = default;
  // Destroys a live window (or takes the procedure back from a subclassed
  // one that survives) and unbinds.
  virtual ~CJyxWnd();
  CJyxWnd(const CJyxWnd&) = delete;
  CJyxWnd& operator=(const CJyxWnd&) = delete;

  // Pre-dispatch hook: true when it handled the message (result set).
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // The object's window procedure; by default the subclassed window's own
  // procedure, or DefWindowProcW.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // Creates a window of cls (or of the default class when cls is null) with
  // this object as its creation parameter; hwnd is set while WM_CREATE is
  // handled. False when the object has a window already, cls is not
  // registered, the default class cannot be registered, or the window is not
  // made (a WM_CREATE returning -1 leaves the object unbound, ready for
  // another Create).
  bool Create(const CClass* cls, DWORD exStyle, const wchar_t* windowName, DWORD style, int x, int y,
              int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance);
  // Binds this object to an existing window by replacing its procedure.
  // False, changing nothing, when the object has a window or a previous
  // procedure already, or window is no window.
  bool Subclass(HWND window);
  // Gives the window its own procedure back (when it still exists) and
  // unbinds; nothing when not subclassed.
  void Unsubclass();

  HWND GetHwnd() const { return hwnd; }
  bool IsSubclassed() const { return previousProc != nullptr; }

  // The class procedure of every window class registered through CClass.
  static LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The procedure installed by Subclass.
  static LRESULT CALLBACK SubclassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Registers the default class once per process; true when it is registered.
  static bool RegisterDefaultClass();
  // OnMessage, then WindowProc, then unbinding on WM_DESTROY (or on
  // WM_NCDESTROY when WM_DESTROY never came).
  static LRESULT Dispatch(CJyxWnd* object, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  HWND hwnd = nullptr;

 private:
  void Unbind();

  WNDPROC previousProc = nullptr;
  bool boundByProperty = false;
};
