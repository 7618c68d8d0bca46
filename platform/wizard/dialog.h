#pragma once
// CDialogImpl: a dialog of a template in the module's resource instance,
// run modally or modelessly, whose messages go to ProcessWindowMessage.
//
// Answers follow the dialog-procedure rule (AnswerDialogMessage): the
// messages that take the procedure's return value (WM_INITDIALOG, the
// WM_CTLCOLOR family, WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM,
// WM_QUERYDRAGICON) get the handler's result returned; every other handled
// message gets it through DWLP_MSGRESULT. An unhandled WM_INITDIALOG lets
// the dialog give the focus to its first control.
//
// The object is bound from WM_INITDIALOG until WM_NCDESTROY (the
// dialog's DWLP_USER holds it) and must outlive its dialog. User-interface
// thread only.

#include <windows.h>

#include <string>

#include "platform/wizard/window.h"

namespace wizard {

// The caption of dialog template id in instance (DIALOG or DIALOGEX),
// read from the template as it is stored. False, with caption empty, when
// the template is missing, damaged or has no caption.
bool LoadDialogCaption(HINSTANCE instance, UINT id, std::wstring& caption);

// What a dialog procedure returns for message, given whether a handler took
// it and its result; sets DWLP_MSGRESULT of dialog where the rule says so.
INT_PTR AnswerDialogMessage(HWND dialog, UINT message, bool handled, LRESULT result);

// What dialogs and property pages share: the object bound to its dialog
// through DWLP_USER from WM_INITDIALOG to WM_NCDESTROY, and the routing of
// each message to ProcessWindowMessage, then ProcessUnhandledMessage.
class CDialogBase : public CWindow, public CMessageMap {
 public:
  // Handles nothing; derived dialogs answer their messages here.
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 protected:
  CDialogBase() = default;
  // Offered what ProcessWindowMessage left; handles nothing.
  virtual bool ProcessUnhandledMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Called once the dialog has been destroyed and unbound.
  virtual void OnFinalMessage(HWND window);

  // The body of a dialog procedure. At WM_INITDIALOG bind is the object to
  // bind (null refuses the dialog); later messages find their object
  // through DWLP_USER and bind is ignored.
  static INT_PTR RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, CDialogBase* bind);
};

class CDialogImpl : public CDialogBase {
 public:
  explicit CDialogImpl(UINT templateId) : m_templateId(templateId) {}
  ~CDialogImpl() override;
  CDialogImpl(const CDialogImpl&) = delete;
  CDialogImpl& operator=(const CDialogImpl&) = delete;

  // Runs the dialog modally; the value given to EndDialog, or -1 when the
  // template is missing or this object shows a dialog already. initParam
  // comes back as the lParam of WM_INITDIALOG.
  INT_PTR DoModal(HWND parent = GetActiveWindow(), LPARAM initParam = 0);
  // Creates the dialog modelessly; null while this object's dialog lives or
  // when it cannot be made.
  HWND Create(HWND parent, LPARAM initParam = 0);
  // Ends a modal dialog with result.
  bool EndDialog(INT_PTR result) const { return ::EndDialog(m_hWnd, result) != FALSE; }

  UINT GetTemplateId() const { return m_templateId; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  UINT m_templateId;
  LPARAM m_initParam = 0;
};

}  // namespace wizard
