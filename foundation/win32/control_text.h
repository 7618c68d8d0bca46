#pragma once
// Texts and item data read out of tree views, list views and other windows,
// with buffers that grow until the whole text fits.

#include <windows.h>
// Needs the types of windows.h above it.
#include <commctrl.h>

#include "foundation/string.h"

// The text of a tree item. Empty for a null tree window or when the message
// fails.
CString GetTreeItemText(HWND tree, HTREEITEM item);
// The item's lParam; 0 when the message fails.
LPARAM GetTreeItemParam(HWND tree, HTREEITEM item);
// The lParam of list item index (sub-item 0); 0 for a null window or when
// the message fails.
LPARAM GetListItemParam(HWND list, int index);
// The text of sub-item 1 (the second column) of list item index. Empty for a
// null window.
CString GetListItemText(HWND list, int index);
// The window's text: out emptied; true with an empty text for a window
// without text; false (out empty) when the text cannot be read.
bool ReadWindowText(CString& out, HWND window);
// ReadWindowText, empty when it fails.
CString GetWindowTextString(HWND window);
