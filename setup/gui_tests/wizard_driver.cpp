// Steps a running QorSetup's wizard from another process, for tools/wizard:
// on every new page it prints "page <dialog id>" and waits for a line on
// its input (the tool's screenshot is taken then), accepts the licence,
// and presses Next (but on the installing page, which moves on by itself),
// and at the end Finish. A message box of the setup is
// shown the same way, as "message <n> <its text on one line>", and then
// answered with Cancel, Abort or OK, the first it has, so that a failure
// is seen and the run goes on to its end. Exit code 0 once the wizard has
// closed, 1 when no wizard appeared within 60 seconds, 2 when the wizard
// stayed on one page for two minutes (printed as "stuck <dialog id>"): it
// is cancelled then, so that the setup ends all the same.
//
// The installing page moves on by itself once the installation ends,
// which would be before its shot. When QOR_CEAPPMGR_WAIT names an event,
// the driver makes it at its start: the stand-in application manager
// waits for it, and so the installation, until the installing page's shot
// has been taken, and the driver sets it then.

#include <windows.h>
// Needs the types of windows.h above it.
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int kNextButton = 0x3024;
constexpr int kFinishButton = 0x3025;
constexpr int kLicenceDialog = 108;
constexpr int kLicenceAccept = 1001;
constexpr int kInstallingDialog = 111;
// How long the wizard may stay on one page, its boxes answered, before the
// driver gives up on it: far more than any page takes on a loaded machine
// (the device's limits are seconds).
constexpr DWORD kPageLimitMs = 120000;

// Polls done() until it is true or limitMs have passed; done().
bool WaitUntil(const std::function<bool()>& done, DWORD limitMs) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    Sleep(50);
  }
  return true;
}

BOOL CALLBACK FindSheet(HWND window, LPARAM found) {
  if (IsWindowVisible(window) && GetDlgItem(window, kNextButton) && SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

int CurrentPageId(HWND sheet) {
  const LRESULT page = SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
  const LRESULT index = page ? SendMessageW(sheet, PSM_HWNDTOINDEX, WPARAM(page), 0) : -1;
  return index < 0 ? 0 : int(SendMessageW(sheet, PSM_INDEXTOID, WPARAM(index), 0));
}

bool IsEnabled(HWND sheet, int id) {
  HWND button = GetDlgItem(sheet, id);
  return button && IsWindowVisible(button) && IsWindowEnabled(button);
}

// A visible message box of process (a dialog that is no wizard), or null.
struct SMessageBoxSearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindMessageBox(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<SMessageBoxSearch*>(parameter);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->process || !IsWindowVisible(window) || std::wstring(className) != L"#32770" ||
      GetDlgItem(window, kNextButton))
    return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindSetupMessageBox(HWND sheet) {
  SMessageBoxSearch search{0, nullptr};
  GetWindowThreadProcessId(sheet, &search.process);
  EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The box's text (its static 0xFFFF) on one line, as UTF-8.
std::string MessageText(HWND box) {
  wchar_t text[1024] = {};
  SendDlgItemMessageW(box, 0xFFFF, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
  for (wchar_t& c : text)
    if (c == L'\r' || c == L'\n') c = L' ';
  char utf8[4096] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8) - 1, nullptr, nullptr);
  return utf8;
}

// Presses the box's first button of Cancel, Abort, OK and waits until it
// has closed (at most 30 seconds), so that it is not shown twice.
void AnswerMessageBox(HWND box) {
  for (int button : {IDCANCEL, IDABORT, IDOK}) {
    HWND control = GetDlgItem(box, button);
    if (control && IsWindowEnabled(control)) {
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(control));
      break;
    }
  }
  WaitUntil([box] { return !IsWindow(box) || !IsWindowVisible(box); }, 30000);
}

// Returns once window's thread has handled what came before and painted
// what is invalid: a message sent to it is answered only then, and the
// painting is sent to that thread (at most 10 seconds each).
void LetPaint(HWND window) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
}

// Prints line once window has painted itself, and waits for the tool's
// answer; false at the end of input.
bool ShowAndWait(HWND window, const std::string& line) {
  LetPaint(window);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  char answer[16];
  return std::fgets(answer, sizeof(answer), stdin) != nullptr;
}

// The event that holds the installation (unset), or null when none is named.
HANDLE MakeHoldEvent() {
  wchar_t name[256] = {};
  const DWORD length = GetEnvironmentVariableW(L"QOR_CEAPPMGR_WAIT", name, 256);
  if (length == 0 || length >= 256) return nullptr;
  return CreateEventW(nullptr, TRUE, FALSE, name);
}

// Whether the sheet has left page shown: another page, a box, or closed.
bool MovedOn(HWND sheet, int shown) {
  return !IsWindow(sheet) || CurrentPageId(sheet) != shown || FindSetupMessageBox(sheet);
}

}  // namespace

int main() {
  HANDLE hold = MakeHoldEvent();
  HWND sheet = nullptr;
  WaitUntil(
      [&sheet] {
        EnumWindows(FindSheet, reinterpret_cast<LPARAM>(&sheet));
        return sheet != nullptr;
      },
      60000);
  if (!sheet) return 1;
  int shown = 0;
  int messages = 0;
  int code = 0;
  ULONGLONG since = GetTickCount64();  // the last new page or box
  while (IsWindow(sheet)) {
    const int id = CurrentPageId(sheet);
    if (id && id != shown) {
      const bool answered = ShowAndWait(sheet, "page " + std::to_string(id));
      if (hold && id == kInstallingDialog) SetEvent(hold);
      if (!answered) break;
      shown = id;
      since = GetTickCount64();
    }
    if (HWND box = FindSetupMessageBox(sheet)) {
      if (!ShowAndWait(box, "message " + std::to_string(++messages) + " " + MessageText(box))) break;
      AnswerMessageBox(box);
      since = GetTickCount64();
      continue;
    }
    // A page that came meanwhile is shown before anything is pressed on it.
    if (CurrentPageId(sheet) != shown) continue;
    if (GetTickCount64() - since > kPageLimitMs) {
      ShowAndWait(sheet, "stuck " + std::to_string(shown));
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      WaitUntil([sheet] { return !IsWindow(sheet); }, 30000);
      code = 2;
      break;
    }
    // The installing page presses Next itself once the installation has
    // ended; a second press would reach the finish page.
    bool pressed = false;
    if (shown != kInstallingDialog) {
      HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      if (shown == kLicenceDialog && page) SendDlgItemMessageW(page, kLicenceAccept, BM_CLICK, 0, 0);
      if (IsEnabled(sheet, kFinishButton))
        pressed = PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
      else if (IsEnabled(sheet, kNextButton))
        pressed = PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    }
    // Pressed once: a second press before the first is handled would pass
    // a page (the sheet puts presses off while it waits for the device).
    if (pressed)
      WaitUntil([sheet, shown] { return MovedOn(sheet, shown); }, kPageLimitMs);
    else
      Sleep(100);
  }
  if (hold) {
    SetEvent(hold);
    CloseHandle(hold);
  }
  return code;
}
