// tools/sync's driver for a screenshot without a person: waits for the
// running QorBackupSync's window and its file list rows, opens the details
// (the status panel's link, as a click would), and prints "ready" once the
// list shows; exits 1 when the window or the rows do not come within a
// minute.
//   sync_shell_driver [ROWS]

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDetailsLinkId = 108;
constexpr int kListId = 101;

struct SFind {
  int id;
  HWND found;
};

BOOL CALLBACK FindChild(HWND window, LPARAM param) {
  auto* find = reinterpret_cast<SFind*>(param);
  if (GetDlgCtrlID(window) != find->id) return TRUE;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  // The list view is the one of that id with the list class.
  if (find->id == kListId && lstrcmpiW(name, L"SysListView32") != 0) return TRUE;
  find->found = window;
  return FALSE;
}

HWND FindDescendant(HWND top, int id) {
  SFind find{id, nullptr};
  EnumChildWindows(top, FindChild, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 2;
  HWND frame = nullptr;
  HWND list = nullptr;
  for (int i = 0; i < 1200; ++i) {
    frame = FindWindowW(L"QOR Backup Sync", nullptr);
    list = frame ? FindDescendant(frame, kListId) : nullptr;
    if (list && IsWindowVisible(frame) && SendMessageW(list, 0x1004 /* LVM_GETITEMCOUNT */, 0, 0) >= rows) break;
    list = nullptr;
    Sleep(50);
  }
  if (!list) return 1;
  const HWND link = FindDescendant(frame, kDetailsLinkId);
  if (!link) return 1;
  SendMessageW(GetParent(link), WM_COMMAND, MAKEWPARAM(kDetailsLinkId, 0), LPARAM(link));
  // The list paints once the frame has grown.
  Sleep(1500);
  std::printf("ready\n");
  std::fflush(stdout);
  return 0;
}
