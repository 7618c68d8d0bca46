#pragma once
// Control wrappers: CWindow with the messages of one control class. Like
// CWindow they own nothing and fail as the messages fail.

#include <windows.h>
// Needs the types of windows.h above it.
#include <commctrl.h>

#include <string>

#include "platform/wizard/window.h"

namespace wizard {

class CButton : public CWindow {
 public:
  CButton(HWND window = nullptr) : CWindow(window) {}
  // BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE.
  int GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
  void SetCheck(int state) const { SendMessage(BM_SETCHECK, WPARAM(state)); }
  bool IsChecked() const { return GetCheck() == BST_CHECKED; }
  void Click() const { SendMessage(BM_CLICK); }
};

class CStatic : public CWindow {
 public:
  CStatic(HWND window = nullptr) : CWindow(window) {}
  // Sets the icon (SS_ICON statics); the previous one comes back.
  HICON SetIcon(HICON icon) const { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, WPARAM(icon))); }
  HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
  HBITMAP SetBitmap(HBITMAP bitmap) const {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmap)));
  }
};

class CEdit : public CWindow {
 public:
  CEdit(HWND window = nullptr) : CWindow(window) {}
  void SetLimitText(UINT characters) const { SendMessage(EM_SETLIMITTEXT, characters); }
  bool SetReadOnly(bool readOnly) const { return SendMessage(EM_SETREADONLY, readOnly ? TRUE : FALSE) != 0; }
  void SetSel(int start, int end) const { SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end)); }
};

class CComboBox : public CWindow {
 public:
  CComboBox(HWND window = nullptr) : CWindow(window) {}
  void ResetContent() const { SendMessage(CB_RESETCONTENT); }
  // The index of the new item, or CB_ERR / CB_ERRSPACE.
  int AddString(const wchar_t* text) const { return int(SendMessage(CB_ADDSTRING, 0, LPARAM(text))); }
  int InsertString(int index, const wchar_t* text) const {
    return int(SendMessage(CB_INSERTSTRING, WPARAM(index), LPARAM(text)));
  }
  int DeleteString(int index) const { return int(SendMessage(CB_DELETESTRING, WPARAM(index))); }
  int GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
  int SetCurSel(int index) const { return int(SendMessage(CB_SETCURSEL, WPARAM(index))); }
  LRESULT GetItemData(int index) const { return SendMessage(CB_GETITEMDATA, WPARAM(index)); }
  bool SetItemData(int index, LPARAM data) const {
    return SendMessage(CB_SETITEMDATA, WPARAM(index), data) != CB_ERR;
  }
  // The text of item index; empty when there is no such item.
  std::wstring GetLBText(int index) const;
};

class CListBox : public CWindow {
 public:
  CListBox(HWND window = nullptr) : CWindow(window) {}
  void ResetContent() const { SendMessage(LB_RESETCONTENT); }
  int AddString(const wchar_t* text) const { return int(SendMessage(LB_ADDSTRING, 0, LPARAM(text))); }
  int GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
  int GetCurSel() const { return int(SendMessage(LB_GETCURSEL)); }
  int SetCurSel(int index) const { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
  LRESULT GetItemData(int index) const { return SendMessage(LB_GETITEMDATA, WPARAM(index)); }
  bool SetItemData(int index, LPARAM data) const {
    return SendMessage(LB_SETITEMDATA, WPARAM(index), data) != LB_ERR;
  }
  // The text of item index; empty when there is no such item.
  std::wstring GetText(int index) const;
};

class CProgressBarCtrl : public CWindow {
 public:
  CProgressBarCtrl(HWND window = nullptr) : CWindow(window) {}
  void SetRange32(int low, int high) const { SendMessage(PBM_SETRANGE32, WPARAM(low), LPARAM(high)); }
  // The range's upper (or lower) limit.
  int GetRangeLimit(bool low) const { return int(SendMessage(PBM_GETRANGE, low ? TRUE : FALSE)); }
  int SetPos(int position) const { return int(SendMessage(PBM_SETPOS, WPARAM(position))); }
  int GetPos() const { return int(SendMessage(PBM_GETPOS)); }
  int SetStep(int step) const { return int(SendMessage(PBM_SETSTEP, WPARAM(step))); }
  int StepIt() const { return int(SendMessage(PBM_STEPIT)); }
  int OffsetPos(int delta) const { return int(SendMessage(PBM_DELTAPOS, WPARAM(delta))); }
};

class CTreeViewCtrl : public CWindow {
 public:
  CTreeViewCtrl(HWND window = nullptr) : CWindow(window) {}
  // Inserts text under parent after insertAfter (TVI_LAST, TVI_FIRST, ...)
  // with data as the item's lParam; null on failure.
  HTREEITEM InsertItem(const wchar_t* text, HTREEITEM parent, HTREEITEM insertAfter, LPARAM data) const;
  bool DeleteAllItems() const { return SendMessage(TVM_DELETEITEM, 0, LPARAM(TVI_ROOT)) != 0; }
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, LPARAM(item)));
  }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  bool SelectItem(HTREEITEM item) const { return SendMessage(TVM_SELECTITEM, TVGN_CARET, LPARAM(item)) != 0; }
  bool Expand(HTREEITEM item, UINT action = TVE_EXPAND) const {
    return SendMessage(TVM_EXPAND, action, LPARAM(item)) != 0;
  }
  UINT GetCount() const { return UINT(SendMessage(TVM_GETCOUNT)); }
  UINT GetItemState(HTREEITEM item, UINT mask) const {
    return UINT(SendMessage(TVM_GETITEMSTATE, WPARAM(item), LPARAM(mask)));
  }
  bool SetItemState(HTREEITEM item, UINT state, UINT mask) const;
  // The item's lParam; 0 when it cannot be read.
  LPARAM GetItemData(HTREEITEM item) const;
  std::wstring GetItemText(HTREEITEM item) const;
  HIMAGELIST SetImageList(HIMAGELIST list, int which) const {
    return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, WPARAM(which), LPARAM(list)));
  }
  // The item at a point of the client area, with the hit flags (TVHT_*).
  HTREEITEM HitTest(POINT point, UINT* flags) const;
};

}  // namespace wizard
