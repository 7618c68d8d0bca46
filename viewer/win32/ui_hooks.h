#pragma once
// The viewer's message boxes, file prompts, folder browser and the opening
// of viewed files go through these functions, so that tests can answer them
// in-process instead of a person.

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <cstdint>

#include "foundation/string.h"

// Replaces MessageBoxW for every viewer message: gets the owner, the text
// and the MB_* type, returns the button id.
using ViewerMessageHook = int (*)(HWND owner, const CString& text, UINT type);
// Replaces the common Open dialog: gets the owner, the filter and the title,
// returns the chosen path (empty: cancelled).
using ViewerOpenFileHook = CString (*)(HWND owner, const CString& filter, const CString& title);
// Replaces the common Save dialog: gets the owner, the filter, the title and
// the default extension, returns the chosen path (empty: cancelled).
using ViewerSaveFileHook = CString (*)(HWND owner, const CString& filter, const CString& title,
                                       const CString& defaultExtension);
// Replaces the folder browser window: gets the owner, the title and the
// folder the browser would open on, returns the chosen folder (empty:
// cancelled).
using ViewerBrowseFolderHook = CString (*)(HWND owner, const CString& title, const CString& startFolder);
// Replaces ShellExecuteExW of a viewed file: gets the owner, the file and
// its working folder.
using ViewerShellOpenHook = void (*)(HWND owner, const CString& file, const CString& folder);

// Installs a hook (null restores the real dialog or call). User-interface
// thread.
void SetViewerMessageHook(ViewerMessageHook hook);
void SetViewerOpenFileHook(ViewerOpenFileHook hook);
void SetViewerSaveFileHook(ViewerSaveFileHook hook);
void SetViewerBrowseFolderHook(ViewerBrowseFolderHook hook);
void SetViewerShellOpenHook(ViewerShellOpenHook hook);

// A warning box owned by owner with the caption "QOR Backup Unpack" (string
// 101) and text; returns the button pressed.
int ShowViewerMessage(HWND owner, const CString& text);
// The same with the text of string id.
int ShowViewerMessageId(HWND owner, uint32_t textId);

// The common Open dialog with filter (a string like "All Files|*.*||"
// whose bars separate the parts) and title; the chosen path, empty when
// cancelled or when no buffer could be had.
CString AskViewerOpenFileName(HWND owner, const CString& filter, const CString& title);
// The common Save dialog: as the Open dialog, asking before an existing file
// is replaced and appending defaultExtension to a name typed without one.
CString AskViewerSaveFileName(HWND owner, const CString& filter, const CString& title,
                              const CString& defaultExtension);

// The folder browser (file-system folders only, with an edit box whose typed
// folder is validated) owned by owner, with title; callback gets data and
// the browser's messages (it selects startFolder on BFFM_INITIALIZED; the
// hook is given startFolder instead). The chosen folder; empty when
// cancelled, or after the warning "Out of memory." (no shell allocator or
// buffer) or "Invalid folder selected." (no file-system path), owned by
// owner.
CString AskViewerFolder(HWND owner, const CString& title, const CString& startFolder, BFFCALLBACK callback,
                        LPARAM data);

// Opens file with its registered program (the default verb), file's folder
// as the working folder. The result of the shell is not looked at.
void OpenViewerFile(HWND owner, const CString& file, const CString& folder);
