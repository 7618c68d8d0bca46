#pragma once
// The shell's folder browser as the programs use it: file-system folders
// only, opened on a start folder, with three warnings of the program's own
// (out of memory, a chosen item that is no folder, a typed folder that does
// not exist). Tests install a hook that answers instead of the browser.

#include <windows.h>
// After windows.h, which it needs: BIF_* and BFFM_*.
#include <shlobj.h>

#include <cstdint>

#include "foundation/string.h"

// What one browser shows and says. The texts are string ids of the program's
// table (LoadLocalizedString), looked up when they are needed.
struct SFolderBrowser {
  CString title;                 // above the folder tree
  UINT flags = 0;                // BIF_* of SHBrowseForFolderW
  CString startFolder;           // the folder the browser opens on
  bool expandStart = false;      // expand it (BFFM_SETEXPANDED) instead of selecting it
  bool showSelection = false;    // the selected folder's path as the status text (BIF_STATUSTEXT)
  uint32_t captionId = 0;        // caption of the three warnings (MB_ICONWARNING)
  uint32_t outOfMemoryId = 0;    // no buffer for the chosen path
  uint32_t invalidFolderId = 0;  // the chosen item has no file-system path
  uint32_t folderMissingId = 0;  // a typed folder does not exist (BIF_VALIDATE)
  // A warning whose text id is 0 is not shown.
};

// Replaces the browser window: gets the owner, the title and the folder the
// browser would open on, returns the chosen folder (empty: cancelled).
using BrowseFolderHook = CString (*)(HWND owner, const CString& title, const CString& startFolder);

// Installs the hook (null restores the browser). User-interface thread.
void SetBrowseFolderHook(BrowseFolderHook hook);

// Runs the browser owned by owner and returns the chosen folder; empty when
// cancelled, when the shell allocator cannot be had, or after the warning
// outOfMemoryId or invalidFolderId (owned by owner). Its messages go to
// OnFolderBrowserMessage.
CString BrowseForFolderPath(HWND owner, const SFolderBrowser& browser);

// Answers one message of the browser window (data: the message's item list
// or text, as the browser's callback gets it): on BFFM_INITIALIZED it selects (or expands) startFolder,
// returning 0; on BFFM_SELCHANGED with showSelection it shows the selected
// folder's path as the status text; on BFFM_VALIDATEFAILEDW it shows
// folderMissingId owned by the browser and returns 1, so the browser stays
// open for another try; 0 for anything else.
int OnFolderBrowserMessage(HWND window, UINT message, const SFolderBrowser& browser, LPARAM data = 0);
