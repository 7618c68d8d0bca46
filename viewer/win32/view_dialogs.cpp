// The item view dialogs: comment, text message and the details dialog with
// its five kinds. The rows come from viewer/detail_rows.h; this file only
// copies them into the controls.

#include "viewer/win32/view_dialogs.h"

#include <commctrl.h>

#include <cstring>

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/localizer.h"
#include "foundation/win32/popup_menu.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "viewer/detail_rows.h"
#include "viewer/time_text.h"

namespace {

// A sent or received time as shown (local), empty when the message has none.
CString MessageTimeText(uint64_t fileTime) {
  // Zero counts as no time; read as a file time it would mean 1 January 1601.
  return fileTime == 0 ? CString() : FormatLocalFileTimeDateTime(fileTime);
}

// Puts text on the clipboard as CF_UNICODETEXT. The clipboard takes a
// movable global block; it stays ours (and is freed) when the clipboard
// cannot be opened or refuses it.
void PutTextOnClipboard(HWND owner, const CString& text) {
  // CF_UNICODETEXT must end with a null character, so it is counted too: "abc" takes (3 + 1) * 2 =
  // 8 bytes.
  const size_t bytes = (size_t(text.GetLength()) + 1) * sizeof(char16_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return;
  void* data = GlobalLock(block);
  if (!data) {
    GlobalFree(block);
    return;
  }
  std::memcpy(data, text.GetString(), bytes);
  GlobalUnlock(block);
  if (!OpenClipboard(owner)) {
    GlobalFree(block);
    return;
  }
  // Needs the clipboard open, and makes owner its owner before the new data goes in.
  EmptyClipboard();
  // On success the system owns the block, and freeing it here would destroy the clipboard's data.
  if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
  CloseClipboard();
}

// index serves as both the column's position and its subitem number, which is why AddRow reaches
// the second column with iSubItem 1.
void InsertColumn(HWND list, int index, uint32_t textId, int format, int width) {
  const CString text = LoadLocalizedString(textId);
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = format;
  column.cx = width;
  // The cast only satisfies the structure's type: on insertion the control reads the text and
  // keeps its own copy, so the local string may go afterwards.
  column.pszText = const_cast<wchar_t*>(W(text));
  column.iSubItem = index;
  SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(index), reinterpret_cast<LPARAM>(&column));
}

}  // namespace

// Comment dialog.

INT_PTR CViewCommentDialog::Run(const CString& text, HWND owner) {
  // Refused before comment is touched, so an open dialog keeps its text.
  if (hwnd) return -1;
  comment = text;
  return DoModal(IDD_VIEW_COMMENT, owner);
}

INT_PTR CViewCommentDialog::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // Translation runs before the comment is set, so it meets only the template's own texts.
      GetLocalizer().TranslateDialog(hwnd);
      SetDlgItemTextW(hwnd, IDC_COMMENT_TEXT, W(comment));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, 1);
      return TRUE;
    case WM_CLOSE:
      EndDialog(hwnd, 1);
      return TRUE;
    case WM_SIZE:
      return TRUE;
    default:
      return FALSE;
  }
}

// Message view dialog.

INT_PTR CSmsViewDialog::Run(HWND owner) {
  return DoModal(IDD_VIEW_SMS, owner);
}

INT_PTR CSmsViewDialog::DialogProc(UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      if (!message) {
        // Ending the dialog during initialization closes it before it is shown, and Run returns 3.
        EndDialog(hwnd, 3);
        return FALSE;
      }
      GetLocalizer().TranslateDialog(hwnd);
      SetDlgItemTextW(hwnd, IDC_SMS_ADDRESS, W(message->m_address));
      SetDlgItemTextW(hwnd, IDC_SMS_TEXT, W(message->m_text));
      SetDlgItemTextW(hwnd, IDC_SMS_SENT, W(MessageTimeText(message->m_sent)));
      SetDlgItemTextW(hwnd, IDC_SMS_RECEIVED, W(MessageTimeText(message->m_received)));
      SetFocus(GetDlgItem(hwnd, IDOK));
      // FALSE keeps the focus just set on OK; TRUE would let the system choose the control.
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, 1);
      return TRUE;
    case WM_CLOSE:
      EndDialog(hwnd, 1);
      return TRUE;
    case WM_SIZE:
      return TRUE;
    default:
      return FALSE;
  }
}

// Details dialog.

INT_PTR CViewCommonDialog::Run(HWND owner) {
  return DoModal(IDD_DETAILS, owner);
}

INT_PTR CViewCommonDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->hwndFrom != list || header->code != NM_RCLICK) return FALSE;
      ShowContextMenu(header);
      // The return value of a dialog procedure only says that the message was handled; the answer
      // to the notification is stored separately, and 0 allows the list's default processing.
      SetMessageResult(0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(hwnd, 1);
      } else if (LOWORD(wParam) == ID_COPY) {
        CopyToClipboard();
      }
      return TRUE;
    case WM_CLOSE:
      EndDialog(hwnd, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

// The order matters: list is stored first because the row helpers use it, the caption replaces the
// template's after translation, and the columns exist before FillRows adds values to them.
void CViewCommonDialog::OnInitDialog() {
  list = GetDlgItem(hwnd, IDC_DETAILS_LIST);
  GetLocalizer().TranslateDialog(hwnd);
  SetWindowTextW(hwnd, W(GetCaption()));
  // A zero mask applies the value to all extended styles, so any not named here are turned off.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  RECT client{};
  GetClientRect(list, &client);
  // Room for the vertical scroll bar is kept free, so that a long list does not also need a
  // horizontal one. With a client width of 417 and a bar of 17, 400 pixels remain: 160 for the
  // labels and 240 for the values.
  const int width = (client.right - client.left) - GetSystemMetrics(SM_CXVSCROLL);
  InsertColumn(list, 0, IDS_DETAILS_PROPERTY, LVCFMT_RIGHT, width * 40 / 100);
  InsertColumn(list, 1, IDS_DETAILS_VALUE, LVCFMT_LEFT, width * 60 / 100);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  FillRows();
}

// Works in two steps, since an insertion sets only the first column: the label creates the item,
// then the value goes into subitem 1 of the index the list returned.
void CViewCommonDialog::AddRow(UINT labelId, const CString& value) {
  const CString label = FormatDetailLabel(labelId);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  // The current count is the index after the last row, so rows keep the order in which they are
  // added.
  item.iItem = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = const_cast<wchar_t*>(W(label));
  const int index = int(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  // Without an item there is nothing to hold the value, so the row is skipped.
  if (index < 0) return;
  LVITEMW sub{};
  sub.iSubItem = 1;
  sub.pszText = const_cast<wchar_t*>(W(value));
  SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(index), reinterpret_cast<LPARAM>(&sub));
}

// Without a selected row no menu opens. Starting the search at -1 includes the first row.
void CViewCommonDialog::ShowContextMenu(const NMHDR* header) {
  if (SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED) < 0) return;
  // ptAction is in the list's client coordinates, while the menu is placed in screen coordinates.
  POINT point = reinterpret_cast<const NMITEMACTIVATE*>(header)->ptAction;
  ClientToScreen(list, &point);
  ShowPopupMenu(hwnd, IDR_MENU_DETAILS, point);
}

// Takes the first selected row. With none selected, an empty string replaces the clipboard's
// content.
void CViewCommonDialog::CopyToClipboard() {
  const int selected = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  PutTextOnClipboard(hwnd, selected >= 0 ? GetListItemText(list, selected) : CString());
}

void CViewCommonDialog::AddRows(const CDetailRows& rows) {
  for (int i = 0; i < rows.GetCount(); ++i) AddRow(rows[i].labelId, rows[i].value);
}

// The five kinds: each copies the rows of its record.

CString CViewContactDialog::GetCaption() const {
  return LoadLocalizedString(IDS_VIEW_CONTACT);
}

// Called by OnInitDialog through the base class. A null record leaves the list empty but the
// dialog open, unlike CSmsViewDialog, which ends at once.
void CViewContactDialog::FillRows() {
  if (!contact) return;
  CDetailRows rows;
  GetContactRows(*contact, rows);
  AddRows(rows);
}

CString CViewAppointmentDialog::GetCaption() const {
  return LoadLocalizedString(IDS_VIEW_APPOINTMENT);
}

void CViewAppointmentDialog::FillRows() {
  if (!appointment) return;
  CDetailRows rows;
  GetAppointmentRows(*appointment, rows);
  // AddRows passes the texts to the list control, so the local rows are needed only until it
  // returns.
  AddRows(rows);
}

CString CViewTaskDialog::GetCaption() const {
  return LoadLocalizedString(IDS_VIEW_TASK);
}

void CViewTaskDialog::FillRows() {
  if (!task) return;
  CDetailRows rows;
  GetTaskRows(*task, rows);
  AddRows(rows);
}

CString CViewCallLogItemDialog::GetCaption() const {
  return LoadLocalizedString(IDS_VIEW_CALL_LOG);
}

// The null test comes before the dereference, so a dialog built without a call shows just its
// column headers.
void CViewCallLogItemDialog::FillRows() {
  if (!call) return;
  CDetailRows rows;
  GetCallLogRows(*call, rows);
  AddRows(rows);
}

CString CViewSpeedDialDialog::GetCaption() const {
  return LoadLocalizedString(IDS_VIEW_SPEED_DIAL);
}

void CViewSpeedDialDialog::FillRows() {
  if (!speedDial) return;
  CDetailRows rows;
  GetSpeedDialRows(*speedDial, rows);
  AddRows(rows);
}
