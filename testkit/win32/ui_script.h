#pragma once
// Driving real windows from a test: scripted steps run from a thread timer
// (so they also run inside modal loops such as DialogBox, PropertySheet and
// MessageBox), a guarded message pump, and finders for the windows of this
// thread or of another process.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace ui_script {

// Runs steps one after another from a 10 ms thread timer: each is called on
// every tick until it returns true. A step that opens a modal loop is not
// entered again from inside it. The steps of an earlier script are dropped.
void RunScript(std::vector<std::function<bool()>> steps);
// True once every step of the last script has returned true.
bool ScriptDone();
// Drops the script and stops its timer.
void StopScript();

// Dispatches messages until done() is true; false when that did not happen
// within timeoutMs, so that a fault fails the test instead of hanging it.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 30000);

// A dialog (class #32770) of this thread that has a child control id; null.
HWND FindThreadDialogWithControl(int controlId);
// A visible top-level window of process processId whose class is className
// (null: any); null when there is none.
HWND FindProcessWindow(DWORD processId, const wchar_t* className);
// The text of window (cross-process too); empty when it has none.
std::wstring WindowText(HWND window);

// The text of the message box among the windows of this thread, or of the
// top-level dialogs of process processId (0: this thread), and its window.
// A message box is a #32770 dialog whose text control has the id 0xFFFF.
HWND FindMessageBox(DWORD processId, std::wstring* text);

}  // namespace ui_script
