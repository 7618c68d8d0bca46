#pragma once
// The viewer's message boxes: every one has the caption "QOR Backup Unpack"
// (string 101) and the warning icon. They go through ShowMessageBox
// (foundation/win32/ui_hooks.h), so that tests can answer them.

#include <windows.h>

#include <cstdint>

#include "foundation/string.h"

// A warning box owned by owner with text; returns the button pressed.
int ShowViewerMessage(HWND owner, const CString& text);
// The same with the text of string id.
int ShowViewerMessageId(HWND owner, uint32_t textId);
// A warning box with Yes and No owned by owner; true when Yes was pressed.
bool AskViewerQuestion(HWND owner, const CString& text);
