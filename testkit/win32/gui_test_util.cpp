// Helpers for the programs' GUI tests.

#include "testkit/win32/gui_test_util.h"

#include <cwchar>

#include "foundation/win32/control_text.h"
#include "foundation/win32/folder_browser.h"
#include "foundation/win32/popup_menu.h"
#include "foundation/win32/ui_hooks.h"

namespace gui_test {

namespace {

// Lets a test drive the program's own windows and answers its prompts in code. The hook functions
// log each prompt in the shared Prompts() record and, where it has a queue for that kind, take the
// reply from there, so a test queues its answers before the prompt comes. Script steps run from
// OnScriptTimer, whose ticks arrive only while this thread dispatches messages, be it in
// PumpUntil, DrainMessages or a modal loop. The finders give steps and checks their window
// handles, and CTempFolder holds test files on disk.
std::vector<std::function<bool()>> g_steps;
size_t g_next = 0;
UINT_PTR g_timer = 0;

void CALLBACK OnScriptTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (g_next >= g_steps.size()) {
    KillTimer(nullptr, g_timer);
    // Zero tells RunScript that no timer is left and that it has to set a new one.
    g_timer = 0;
    return;
  }
  // A step may open a modal loop in which this timer fires again: the step
  // is marked as running so that it is not entered twice.
  static bool running = false;
  if (running) return;
  running = true;
  const size_t index = g_next;
  // A step that returns false leaves g_next alone, so the next tick calls the same step again;
  // this is how a step waits for a window to appear.
  if (g_steps[index]()) g_next = index + 1;
  running = false;
}

int AnswerMessage(HWND owner, const CString& text, const CString& caption, UINT type) {
  Prompts().messages.emplace_back(text.GetString());
  Prompts().messageOwners.push_back(owner);
  Prompts().messageCaptions.emplace_back(caption.GetString());
  Prompts().messageTypes.push_back(type);
  // Runs after the box is recorded and before the queue is read, so the callback can inspect this
  // box and still queue the answer for it.
  if (Prompts().whileMessage) Prompts().whileMessage(owner);
  std::vector<int>& answers = Prompts().messageAnswers;
  if (answers.empty()) return IDOK;
  const int answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

CString TakeAnswer(std::vector<std::u16string>& answers) {
  if (answers.empty()) return CString();
  const CString answer(answers.front().c_str());
  answers.erase(answers.begin());
  return answer;
}

CString AnswerSaveFile(HWND, const CString& filter, const CString& title, const CString& extension) {
  Prompts().saveDialogs.push_back({filter.GetString(), title.GetString(), extension.GetString()});
  return TakeAnswer(Prompts().saveAnswers);
}

CString AnswerBrowseFolder(HWND, const CString&, const CString& startFolder) {
  Prompts().browseStarts.emplace_back(startFolder.GetString());
  return TakeAnswer(Prompts().browseAnswers);
}

UINT AnswerPopupMenu(UINT menuId, HMENU) {
  Prompts().menus.push_back(menuId);
  std::vector<UINT>& answers = Prompts().menuAnswers;
  if (answers.empty()) return 0;
  const UINT answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

void RecordShellOpen(HWND, const CString& file, const CString& folder) {
  Prompts().shellOpens.push_back({file.GetString(), folder.GetString()});
}

CString AnswerOpenFile(HWND, const CString&, const CString&) {
  ++Prompts().openDialogs;
  return CString();
}

struct SFind {
  int controlId;
  HWND found;
};

// Returning FALSE ends the enumeration at the first match. GetDlgItem looks at direct children
// only, so a control nested in a child page does not identify its outer dialog.
BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
  SFind* find = reinterpret_cast<SFind*>(param);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wstring(name) == L"#32770" && GetDlgItem(window, find->controlId)) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

struct SFindProcessWindow {
  DWORD processId;
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK FindTopLevel(HWND window, LPARAM param) {
  SFindProcessWindow* find = reinterpret_cast<SFindProcessWindow*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[64] = {};
  // Class names are compared without case, as Windows itself treats them. A window that fails one
  // of these tests returns TRUE so that the enumeration goes on.
  if (process != find->processId || !IsWindowVisible(window) || !GetClassNameW(window, name, 64) ||
      lstrcmpiW(name, find->className) != 0)
    return TRUE;
  find->found = window;
  return FALSE;
}

}  // namespace

// The four vectors run in parallel, one entry per box at the same index, so they have to be
// cleared together.
void SPrompts::ClearMessages() {
  messages.clear();
  messageOwners.clear();
  messageCaptions.clear();
  messageTypes.clear();
}

std::wstring SPrompts::JoinedMessages() const {
  std::wstring text;
  for (size_t i = 0; i < messages.size(); ++i) text += (i ? L"|" : L"") + Wide(CString(messages[i].c_str()));
  return text;
}

// A Yes/No box with the question icon (0x4 + 0x20) followed by a plain OK box (0) gives "24,0".
std::wstring SPrompts::JoinedMessageTypes() const {
  std::wstring text;
  for (size_t i = 0; i < messageTypes.size(); ++i) {
    wchar_t number[16] = {};
    swprintf(number, 16, L"%x", messageTypes[i]);
    text += (i ? L"," : L"") + std::wstring(number);
  }
  return text;
}

// Built on the first call and returned by reference, so the hooks and the test work on the same
// record.
SPrompts& Prompts() {
  static SPrompts prompts;
  return prompts;
}

// The hooks hold no state of their own, so Prompts().Reset() starts a new case without installing
// them again.
void InstallPromptHooks() {
  SetMessageBoxHook(AnswerMessage);
  SetOpenFileHook(AnswerOpenFile);
  SetSaveFileHook(AnswerSaveFile);
  SetBrowseFolderHook(AnswerBrowseFolder);
  SetPopupMenuHook(AnswerPopupMenu);
  SetShellOpenHook(RecordShellOpen);
}

void RunScript(std::vector<std::function<bool()>> steps) {
  g_steps = std::move(steps);
  g_next = 0;
  // A timer still running from an earlier script is reused. It belongs to the calling thread, so
  // that thread must also do the pumping.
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

// True means either that done() held or that WM_QUIT came; only *quit tells the two apart. done()
// is tested before the guard, so a condition met at the last moment still counts.
bool PumpUntil(const std::function<bool()>& done, bool* quit) {
  if (quit) *quit = false;
  const ULONGLONG guard = GetTickCount64() + 60000;
  while (!done()) {
    if (GetTickCount64() > guard) return false;
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Sleeps until input arrives, but for 20 ms at most, because done() may depend on something
      // that posts no message here, such as another process.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      continue;
    }
    if (msg.message == WM_QUIT) {
      if (quit) *quit = true;
      return true;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

void DrainMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message is already off the queue and is not dispatched; the loop goes on with what
    // is left.
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

HWND FocusWhenActive(HWND dialog) {
  // Asked for until a guard of 10 seconds rather than a number of times: on
  // a loaded machine the other programs may hold the activation for longer.
  const ULONGLONG guard = GetTickCount64() + 10000;
  while (GetActiveWindow() != dialog && GetTickCount64() < guard) {
    SetForegroundWindow(dialog);
    SetActiveWindow(dialog);
    // Delivers the activation messages, whose handlers may set the focus that GetFocus reads
    // below. Past the guard the result is whatever has the focus then, possibly null.
    DrainMessages();
    if (GetActiveWindow() != dialog) Sleep(20);
  }
  return GetFocus();
}

HTREEITEM FindTreeChild(HWND tree, HTREEITEM parent, const std::wstring& text) {
  for (HTREEITEM item = TreeView_GetChild(tree, parent); item; item = TreeView_GetNextSibling(tree, item))
    if (Wide(GetTreeItemText(tree, item)) == text) return item;
  return nullptr;
}

HTREEITEM SelectTreePath(HWND tree, const std::vector<std::wstring>& texts) {
  HTREEITEM item = TVI_ROOT;
  for (const std::wstring& text : texts) {
    // Expanding comes before the search because the children may be created only then. TVI_ROOT is
    // no real item and is skipped. For {"A", "B"}, A is found at the top level and expanded, then
    // B is found below it and selected, not expanded.
    if (item != TVI_ROOT) TreeView_Expand(tree, item, TVE_EXPAND);
    item = FindTreeChild(tree, item, text);
    if (!item) return nullptr;
  }
  TreeView_SelectItem(tree, item);
  return item;
}

HWND FindDialogWithControl(int controlId) {
  SFind find{controlId, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

HWND FindProcessWindow(DWORD processId, const wchar_t* className) {
  SFindProcessWindow find{processId, className, nullptr};
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

std::wstring WindowText(HWND window) {
  wchar_t text[4096] = {};
  const LRESULT length = SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
  return std::wstring(text, size_t(length > 0 ? length : 0));
}

CTempFolder::CTempFolder(const wchar_t* name) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  static int counter = 0;
  // GetTempPathW ends its path with a backslash, so none is added. The process id and the counter
  // keep folders apart: the second one in process 1234 is qor_gui_1234_2.
  m_path = std::wstring(temp) + L"qor_gui_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
          std::to_wstring(++counter);
  CreateDirectoryW(m_path.c_str(), nullptr);
  if (name && name[0]) {
    m_path += L"\\";
    m_path += name;
    CreateDirectoryW(m_path.c_str(), nullptr);
  }
}

// Deletes only the files directly in the folder. RemoveDirectoryW needs an empty folder, so a
// subfolder left by a test keeps the whole path in place.
CTempFolder::~CTempFolder() {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((m_path + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileW((m_path + L"\\" + data.cFileName).c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(m_path.c_str());
  const size_t cut = m_path.rfind(L'\\');
  // With a name, as in qor_gui_1234_2\name, the marker lies before the last backslash and the
  // parent is removed too. Without one it lies just after that backslash, so the temporary folder
  // itself is left alone.
  if (cut != std::wstring::npos && m_path.find(L"qor_gui_") < cut)
    RemoveDirectoryW(m_path.substr(0, cut).c_str());
}

std::wstring CTempFolder::Write(const std::wstring& name, const std::vector<uint8_t>& bytes) const {
  const std::wstring file = m_path + L"\\" + name;
  HANDLE h =
      CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::wstring();
  DWORD written = 0;
  // Empty input skips WriteFile and still leaves an empty file. The handle is closed before the
  // path is returned, since it was opened without sharing and would block other readers.
  const bool ok = bytes.empty() || WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return ok ? file : std::wstring();
}

}  // namespace gui_test
