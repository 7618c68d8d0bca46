#pragma once
// CRemoteSelectFolderDlg: "Browse for Remote Folder" (dialog 205), a folder
// picked in a tree read from the device on demand, where folders can be
// made (New Folder) and renamed (label editing).
//
// The root item stands for "\"; an item's path is "\" and the names from the
// top folder down to it joined by "\". Each folder item not read yet has one
// hidden placeholder child ("__TEMP__") so that it shows an expand button;
// every expansion reads the folder from the device again. Without a device
// items have no children, and New Folder and renames do nothing. Every
// device call runs within the link's call limit: when the device does not
// answer in time, or refuses (no session, or the device's error), the user
// is told why, nothing is changed, and an item whose folders could not be
// read stays closed with its expand button, so that it can be tried again.
//
// User-interface thread; a modal object on the caller's stack.

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include "foundation/string.h"
#include "foundation/win32/dialog.h"
#include "sync/device_calls.h"
#include "sync/device_folders.h"
#include "sync/device_link.h"

inline constexpr wchar_t kTreePlaceholderText[] = L"__TEMP__";

class CRemoteSelectFolderDlg : public CJyxDialog {
 public:
  // link must outlive the dialog; a view of one device (CDeviceOf) reaches
  // only that device, and the user is told when another phone is connected
  // in its place.
  explicit CRemoteSelectFolderDlg(CDeviceLink& link) : m_link(link) {}

  // The folder selected when the dialog opens (a path beginning with "\";
  // another one selects nothing).
  void SetFolder(const CString& path) { folder = path; }
  // The folder chosen with OK; "\" while it is empty.
  CString GetFolder() const;

  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The device path of item; "\" for none, for the root item and for an
  // item without text.
  CString GetItemPath(HTREEITEM item) const;

 private:
  void OnInitDialog();
  void OnCommand(UINT id, UINT code);
  LRESULT OnNotify(const NMHDR* header);
  LRESULT OnItemExpanding(const NMTREEVIEWW* notice);
  LRESULT OnBeginLabelEdit(const NMTVDISPINFOW* notice) const;
  LRESULT OnEndLabelEdit(const NMTVDISPINFOW* notice);
  void OnNewFolder();
  // Reads item's folders from the device in place of its children. When
  // they cannot be read (no answer, no session), the children stay as they
  // were and the user is told.
  EDeviceAnswer FillChildren(HTREEITEM item);
  // Tells the user, once the present message is handled, why a device call
  // did not succeed: answer NoAnswer, or Failed with refusal after the text
  // of failedId. Nothing for Done.
  void TellDeviceFailure(EDeviceAnswer answer, uint32_t failedId, const SDeviceRefusal& refusal);
  // Shows text (an error) once the present message is handled: a message box
  // now could run inside the tree's own notification. A text already
  // waiting is not added again (several calls in a row, one message).
  void TellLater(const CString& text);
  void ShowToldLater();
  // Expands and selects the folder of path as far as it exists; selects
  // nothing when a component is missing (names compared with case).
  void SelectPath(const CString& path);
  HTREEITEM FindChild(HTREEITEM parent, const CString& name) const;
  HTREEITEM InsertFolderItem(HTREEITEM parent, const CString& name, HTREEITEM after, bool placeholder);
  bool IsRootItem(HTREEITEM item) const;

  HWND tree = nullptr;
  CString folder;
  HIMAGELIST imageList = nullptr;
  bool selecting = false;  // the dialog selects an item itself: no reload
  bool m_nameWarningPending = false;
  std::vector<CString> m_toldLater;  // errors waiting to be shown
  CDeviceLink& m_link;
};
