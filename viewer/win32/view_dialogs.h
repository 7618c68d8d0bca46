#pragma once
// The viewer's item view dialogs: the backup comment, one text message, and
// the details dialog (a two-column list of label and value rows) in five
// kinds for the PIM records. They only show data. Each is built on the
// caller's stack, given its record (not owned; it must outlive the run),
// and run modally over the main window. User-interface thread only.

#include <windows.h>

#include "content/pim/pim_reader.h"
#include "content/pim/sms_reader.h"
#include "foundation/string.h"
#include "foundation/win32/dialog.h"

class CDetailRows;

class CViewCommentDialog : public CJyxDialog {
 public:
  // Stores text and runs template 116 modally over owner, unless the dialog
  // already has a window. The dialog's result (1 when closed).
  INT_PTR Run(const CString& text, HWND owner);
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CString comment;
};

class CSmsViewDialog : public CJyxDialog {
 public:
  explicit CSmsViewDialog(const CSmsReader::CSmsMsg* message) : message(message) {}
  // Runs template 117 modally over owner; 1 when closed, 3 without a message.
  INT_PTR Run(HWND owner);
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  const CSmsReader::CSmsMsg* message;
};

// The details dialog (template 119); the kinds give the caption and rows.
class CViewCommonDialog : public CJyxDialog {
 public:
  // Runs template 119 modally over owner; 1 when closed.
  INT_PTR Run(HWND owner);
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The list of rows while the dialog is open (tests).
  HWND GetList() const { return list; }

 protected:
  virtual CString GetCaption() const = 0;
  virtual void FillRows() = 0;
  // Appends a row: the localized label (":" added unless it is empty or one
  // blank) and value.
  void AddRow(UINT labelId, const CString& value);
  // Appends every row of rows in order.
  void AddRows(const CDetailRows& rows);

 private:
  void OnInitDialog();
  void ShowContextMenu(const NMHDR* header);
  void CopyToClipboard();

  HWND list = nullptr;
};

class CViewContactDialog : public CViewCommonDialog {
 public:
  explicit CViewContactDialog(const CPimReader::CContact* contact) : contact(contact) {}

 protected:
  CString GetCaption() const override;
  void FillRows() override;

 private:
  const CPimReader::CContact* contact;
};

class CViewAppointmentDialog : public CViewCommonDialog {
 public:
  explicit CViewAppointmentDialog(const CPimReader::CAppointment* appointment) : appointment(appointment) {}

 protected:
  CString GetCaption() const override;
  void FillRows() override;

 private:
  const CPimReader::CAppointment* appointment;
};

class CViewTaskDialog : public CViewCommonDialog {
 public:
  explicit CViewTaskDialog(const CPimReader::CTask* task) : task(task) {}

 protected:
  CString GetCaption() const override;
  void FillRows() override;

 private:
  const CPimReader::CTask* task;
};

class CViewCallLogItemDialog : public CViewCommonDialog {
 public:
  explicit CViewCallLogItemDialog(const CPimReader::CCallLogItem* call) : call(call) {}

 protected:
  CString GetCaption() const override;
  void FillRows() override;

 private:
  const CPimReader::CCallLogItem* call;
};

class CViewSpeedDialDialog : public CViewCommonDialog {
 public:
  explicit CViewSpeedDialDialog(const CPimReader::CSpeedDial* speedDial) : speedDial(speedDial) {}

 protected:
  CString GetCaption() const override;
  void FillRows() override;

 private:
  const CPimReader::CSpeedDial* speedDial;
};
