#pragma once
// The viewer's message boxes and file prompts go through these functions, so
// that tests can answer them in-process instead of a person.

#include <windows.h>

#include <cstdint>

#include "foundation/string.h"

// Replaces MessageBoxW for every viewer message: gets the owner, the text
// and the MB_* type, returns the button id.
using ViewerMessageHook = int (*)(HWND owner, const CString& text, UINT type);
// Replaces the common Open dialog: gets the owner, the filter and the title,
// returns the chosen path (empty: cancelled).
using ViewerOpenFileHook = CString (*)(HWND owner, const CString& filter, const CString& title);

// Installs a hook (null restores the real dialog). User-interface thread.
void SetViewerMessageHook(ViewerMessageHook hook);
void SetViewerOpenFileHook(ViewerOpenFileHook hook);

// A warning box owned by owner with the caption "QOR Backup Unpack" (string
// 101) and text; returns the button pressed.
int ShowViewerMessage(HWND owner, const CString& text);
// The same with the text of string id.
int ShowViewerMessageId(HWND owner, uint32_t textId);

// The common Open dialog with filter (a string like "All Files|*.*||"
// whose bars separate the parts) and title; the chosen path, empty when
// cancelled.
CString AskViewerOpenFileName(HWND owner, const CString& filter, const CString& title);
