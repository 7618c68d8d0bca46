#pragma once
// The programs' message boxes, common file dialogs and shell opens go
// through these functions, so that tests can answer them in-process instead
// of a person (the hooks). The folder browser (folder_browser.h) and the
// pop-up menus (popup_menu.h) have seams of their own. Each program keeps
// its own captions and texts; nothing here knows a program's strings.

#include <windows.h>

#include "foundation/string.h"

// Replaces MessageBoxW: gets the owner, the text, the caption and the MB_*
// type, returns the button id.
using MessageBoxHook = int (*)(HWND owner, const CString& text, const CString& caption, UINT type);
// Replaces the common Open dialog: gets the owner, the filter and the title,
// returns the chosen path (empty: cancelled).
using OpenFileHook = CString (*)(HWND owner, const CString& filter, const CString& title);
// Replaces the common Save dialog: gets the owner, the filter, the title and
// the default extension, returns the chosen path (empty: cancelled).
using SaveFileHook = CString (*)(HWND owner, const CString& filter, const CString& title,
                                 const CString& defaultExtension);
// Replaces ShellExecuteExW of a file: gets the owner, the file and its
// working folder.
using ShellOpenHook = void (*)(HWND owner, const CString& file, const CString& folder);

// Installs a hook (null restores the real dialog or call). User-interface
// thread.
void SetMessageBoxHook(MessageBoxHook hook);
void SetOpenFileHook(OpenFileHook hook);
void SetSaveFileHook(SaveFileHook hook);
void SetShellOpenHook(ShellOpenHook hook);

// A message box owned by owner with text, caption and type (MB_*); the
// button pressed.
int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type);

// The common Open dialog with filter (a string like "All Files|*.*||"
// whose bars separate the parts, see foundation/file_filter.h) and title: no
// read-only box, the path and the file must exist. The chosen path, empty
// when cancelled or when no buffer could be had.
CString AskOpenFilePath(HWND owner, const CString& filter, const CString& title);
// The common Save dialog: as the Open dialog, asking before an existing file
// is replaced and appending defaultExtension to a name typed without one.
CString AskSaveFilePath(HWND owner, const CString& filter, const CString& title,
                        const CString& defaultExtension);

// Opens file with its registered program (the default verb), folder as the
// working folder. The result of the shell is not looked at.
void ShellOpenFile(HWND owner, const CString& file, const CString& folder);
