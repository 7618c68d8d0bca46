// Test scripts from a thread timer, and window finders.

#include "testkit/win32/ui_script.h"

namespace ui_script {

namespace {

// Runs test steps from a thread timer and finds the windows they act on, in this thread or another
// process. RunScript stores the steps and starts the timer; OnScriptTimer then calls the step at
// g_next on each tick and moves on once it returns true. Ticks need a message loop on the same
// thread, either PumpUntil or a modal loop that a step opened. The finders share SFind, which
// carries the search terms in and the window out.
std::vector<std::function<bool()>> g_steps;
size_t g_next = 0;
UINT_PTR g_timer = 0;
// Belongs to the step now on the stack, so RunScript and StopScript leave it alone even when that
// step calls them.
bool g_running = false;

void CALLBACK OnScriptTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (g_next >= g_steps.size()) {
    StopScript();
    return;
  }
  if (g_running) return;
  g_running = true;
  const size_t index = g_next;
  // Copied: a step may start another script.
  std::function<bool()> step = g_steps[index];
  // The size test covers a step that called StopScript: the list is empty then, and g_next has to
  // stay 0.
  if (step() && index == g_next && index < g_steps.size()) g_next = index + 1;
  g_running = false;
}

constexpr int kMessageBoxTextId = 0xFFFF;

bool IsDialogClass(HWND window) {
  wchar_t name[32] = {};
  return GetClassNameW(window, name, 32) && lstrcmpW(name, L"#32770") == 0;
}

struct SFind {
  DWORD processId;
  const wchar_t* className;
  int controlId;
  HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
  SFind* find = reinterpret_cast<SFind*>(param);
  if (IsDialogClass(window) && GetDlgItem(window, find->controlId)) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

// A null className or a zero controlId leaves that test out. Hidden windows are passed over,
// unlike in FindDialog.
BOOL CALLBACK FindTopLevel(HWND window, LPARAM param) {
  SFind* find = reinterpret_cast<SFind*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != find->processId || !IsWindowVisible(window)) return TRUE;
  wchar_t name[64] = {};
  if (find->className && (!GetClassNameW(window, name, 64) || lstrcmpiW(name, find->className) != 0)) return TRUE;
  if (find->controlId && !GetDlgItem(window, find->controlId)) return TRUE;
  find->found = window;
  return FALSE;
}

}  // namespace

void RunScript(std::vector<std::function<bool()>> steps) {
  g_steps = std::move(steps);
  g_next = 0;
  if (!g_timer) g_timer = SetTimer(nullptr, 0, 10, OnScriptTimer);
}

bool ScriptDone() {
  return g_next >= g_steps.size();
}

void StopScript() {
  if (g_timer) KillTimer(nullptr, g_timer);
  g_timer = 0;
  g_steps.clear();
  g_next = 0;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG guard = GetTickCount64() + timeoutMs;
  while (!done()) {
    if (GetTickCount64() > guard) return false;
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The wait is capped at 10 ms so that done() and the guard are checked even when no message
      // comes.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

HWND FindThreadDialogWithControl(int controlId) {
  // FindDialog reads only controlId, so the process id and class stay empty.
  SFind find{0, nullptr, controlId, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

HWND FindProcessWindow(DWORD processId, const wchar_t* className) {
  SFind find{processId, className, 0, nullptr};
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

std::wstring WindowText(HWND window) {
  wchar_t text[4096] = {};
  // WM_GETTEXT, unlike GetWindowText, reads the text of another process's
  // control too.
  const LRESULT length = SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
  // The length excludes the final zero; a zero or negative result gives an empty string.
  return std::wstring(text, size_t(length > 0 ? length : 0));
}

HWND FindMessageBox(DWORD processId, std::wstring* text) {
  HWND box = nullptr;
  if (processId == 0) {
    box = FindThreadDialogWithControl(kMessageBoxTextId);
  } else {
    SFind find{processId, L"#32770", kMessageBoxTextId, nullptr};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&find));
    box = find.found;
  }
  // *text is written only when a box was found, so a caller that polls should test the returned
  // window first.
  if (box && text) *text = WindowText(GetDlgItem(box, kMessageBoxTextId));
  return box;
}

}  // namespace ui_script
