#pragma once
// CWindowImpl: an object that takes over the messages of an existing window
// (a dialog's control, or a window it creates of a system class). Each
// message goes to ProcessWindowMessage first; what that leaves goes to the
// window's own procedure (DefWindowProc).
//
// The object is bound from SubclassWindow (or Create) until the window is
// destroyed or UnsubclassWindow runs; it must outlive that time, and the
// destructor unsubclasses a window that is still alive. User-interface
// thread of the window only.

#include <windows.h>

#include "platform/wizard/window.h"

namespace wizard {

class CWindowImpl : public CWindow, public CMessageMap {
 public:
  CWindowImpl() = default;
  ~CWindowImpl() override;
  CWindowImpl(const CWindowImpl&) = delete;
  CWindowImpl& operator=(const CWindowImpl&) = delete;

  // Binds this object to window. False, changing nothing, when the object
  // is bound already or window is no window of this thread.
  bool SubclassWindow(HWND window);
  // Gives the window its own procedure back and unbinds; the window, or
  // null when nothing was bound.
  HWND UnsubclassWindow();

  // Creates a child window of an existing class (className, such as
  // L"BUTTON") and binds it at once. Its WM_NCCREATE and WM_CREATE go to
  // the class's own procedure only, so set-up belongs after Create returns.
  // False when the object is bound or the window cannot be made.
  bool Create(const wchar_t* className, HWND parent, const RECT& rect, const wchar_t* text, DWORD style,
              DWORD exStyle, UINT id);

  // The window's own handling of a message.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // Handles nothing; derived classes answer their messages here.
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 protected:
  // Called once the window has been destroyed and unbound.
  virtual void OnFinalMessage(HWND window);

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR data);
};

}  // namespace wizard
