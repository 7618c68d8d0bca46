// Steps a running QorSetup's wizard from another process, for tools/wizard:
// on every new page it prints "page <dialog id>" and waits for a line on
// its input (the tool's screenshot is taken then), accepts the licence,
// and presses Next, and at the end Finish. Exit code 0 once the wizard has
// closed, 1 when no wizard appeared within 60 seconds.

#include <windows.h>
// Needs the types of windows.h above it.
#include <commctrl.h>

#include <cstdio>

namespace {

constexpr int kNextButton = 0x3024;
constexpr int kFinishButton = 0x3025;
constexpr int kLicenceDialog = 108;
constexpr int kLicenceAccept = 1001;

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

}  // namespace

int main() {
  HWND sheet = nullptr;
  for (int wait = 0; wait < 600 && !sheet; ++wait, Sleep(100)) EnumWindows(FindSheet, reinterpret_cast<LPARAM>(&sheet));
  if (!sheet) return 1;
  int shown = 0;
  while (IsWindow(sheet)) {
    const int id = CurrentPageId(sheet);
    if (id && id != shown) {
      Sleep(500);  // let the page draw itself
      std::printf("page %d\n", id);
      std::fflush(stdout);
      char line[16];
      if (!std::fgets(line, sizeof(line), stdin)) return 0;
      shown = id;
    }
    // A page that came meanwhile is shown before anything is pressed on it.
    if (CurrentPageId(sheet) != shown) continue;
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (shown == kLicenceDialog && page) SendDlgItemMessageW(page, kLicenceAccept, BM_CLICK, 0, 0);
    if (IsEnabled(sheet, kFinishButton))
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    else if (IsEnabled(sheet, kNextButton))
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    Sleep(300);
  }
  return 0;
}
