#pragma once
// CSyncedFilesView: the file list (390 x 300) below the status panel: one
// row per synchronised backup of the engine, texts fetched when a row is
// drawn (an owner-data list view holds only the row count), and a context
// menu to open a backup in the viewer, restore it or delete it.
// User-interface thread only; the object outlives its window.

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include "foundation/string.h"
#include "foundation/win32/wnd.h"
#include "sync/sync_engine.h"
#include "sync/win32/sync_shell.h"

class CSyncedFilesView : public CJyxWnd, public CSyncEngine::ISyncCallBack {
 public:
  // shell must outlive the view.
  explicit CSyncedFilesView(SSyncShell& shell) : m_shell(shell) {}

  HWND GetList() const { return m_list; }
  // Makes the list's row count that of the engine's items.
  void RefreshItemCount();
  // The text of row item, column (0 name, 1 size, 2 status); false for an
  // item the engine does not have.
  bool GetItemText(int item, int column, CString* text);
  // The context menu of row item (its choice carried out); nothing for -1.
  // The command acts on the backup chosen when the menu opened (its files),
  // wherever the list has moved it meanwhile, and on nothing when it is gone.
  void OnContextMenu(int item);
  // Starts the viewer with row item's desktop file; nothing without one.
  void OpenInUnpacker(int item);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // ISyncCallBack (any thread): only post to the window.
  void OnStateChanged(int state) override;
  void OnFilesChanged() override;

 private:
  LRESULT OnCreate();
  void OnDestroy();
  LRESULT OnNotify(const NMHDR* header);
  void OnGetDispInfo(NMLVDISPINFOW* info);
  // The identity of row item now (empty paths for none).
  SSyncedItemIdentity IdentityOfRow(int item);
  void OpenBackup(const SSyncedItemIdentity& item);
  void OnRestore(const SSyncedItemIdentity& item);
  void OnDelete(const SSyncedItemIdentity& item);
  void OnDeleteFromDevice(const SSyncedItemIdentity& item);
  // Tells what a command came to: nothing when done, else its box (with
  // reason, the engine's why, where the result has one).
  void TellResult(ESyncedItemResult result, const CString& reason = CString());
  int Ask(UINT stringId, UINT type);

  SSyncShell& m_shell;
  HWND m_list = nullptr;
  CString m_displayTexts[3];
  int m_nextDisplayText = 0;
};
