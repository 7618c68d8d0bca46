// tools/sync's driver for a run without a person.
//   sync_shell_driver [ROWS]  waits for the running QorBackupSync's window
//                             and ROWS file list rows (default 2), opens the
//                             details (the status panel's link, as a click
//                             would) and prints "ready" once the list shows.
//   sync_shell_driver open    double-clicks the list's first row with the
//                             mouse and prints "viewer: <title> (<class>)" for each
//                             window of the QorBackupUnpack.exe that this
//                             starts, with the texts of its dialogs.
// Exits 1 when the windows do not come within a minute.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr int kDetailsLinkId = 108;
constexpr int kListId = 101;
constexpr UINT kListGetItemCount = 0x1004;  // LVM_GETITEMCOUNT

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

// The shown frame's list once it holds rows rows; null after a minute.
HWND WaitForList(int rows, HWND* frame) {
  for (int i = 0; i < 1200; ++i) {
    *frame = FindWindowW(L"QOR Backup Sync", nullptr);
    const HWND list = *frame ? FindDescendant(*frame, kListId) : nullptr;
    if (list && IsWindowVisible(*frame) && SendMessageW(list, kListGetItemCount, 0, 0) >= rows) return list;
    Sleep(50);
  }
  return nullptr;
}

int ShowDetails(int rows) {
  HWND frame = nullptr;
  if (!WaitForList(rows, &frame)) return 1;
  const HWND link = FindDescendant(frame, kDetailsLinkId);
  if (!link) return 1;
  SendMessageW(GetParent(link), WM_COMMAND, MAKEWPARAM(kDetailsLinkId, 0), LPARAM(link));
  // The list paints once the frame has grown.
  Sleep(1500);
  std::printf("ready\n");
  return 0;
}

void Click(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof(input));
}

// Whether window belongs to a process running an .exe of that name.
bool IsViewerWindow(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return false;
  wchar_t path[MAX_PATH * 2] = {};
  DWORD size = MAX_PATH * 2;
  const bool named = QueryFullProcessImageNameW(process, 0, path, &size) && size >= 19 &&
                     _wcsicmp(path + size - 19, L"QorBackupUnpack.exe") == 0;
  CloseHandle(process);
  return named;
}

// A message box's or dialog's texts say what the viewer made of the file.
BOOL CALLBACK PrintChildText(HWND child, LPARAM) {
  wchar_t name[64] = {};
  wchar_t text[512] = {};
  GetClassNameW(child, name, 64);
  GetWindowTextW(child, text, 512);
  if (lstrcmpiW(name, L"Static") == 0 && text[0]) std::printf("viewer:   %ls\n", text);
  return TRUE;
}

struct SViewerWindows {
  bool print = false;
  int found = 0;
};

BOOL CALLBACK VisitViewerWindow(HWND window, LPARAM param) {
  if (!IsWindowVisible(window) || !IsViewerWindow(window)) return TRUE;
  auto* windows = reinterpret_cast<SViewerWindows*>(param);
  ++windows->found;
  if (windows->print) {
    wchar_t title[256] = {};
    wchar_t name[64] = {};
    GetWindowTextW(window, title, 256);
    GetClassNameW(window, name, 64);
    std::printf("viewer: %ls (%ls)\n", title, name);
    EnumChildWindows(window, PrintChildText, 0);
  }
  return TRUE;
}

int OpenFirstRow() {
  HWND frame = nullptr;
  const HWND list = WaitForList(1, &frame);
  if (!list) return 1;
  RECT rows{};
  GetWindowRect(list, &rows);
  const HWND header = FindWindowExW(list, nullptr, L"SysHeader32", nullptr);
  if (header) GetWindowRect(header, &rows);
  // The first row lies just below the column headers.
  SetForegroundWindow(frame);
  SetCursorPos(rows.left + 40, rows.bottom + 8);
  for (int i = 0; i < 2; ++i) {
    Click(MOUSEEVENTF_LEFTDOWN);
    Click(MOUSEEVENTF_LEFTUP);
  }
  for (int i = 0; i < 1200; ++i) {
    SViewerWindows windows;
    EnumWindows(VisitViewerWindow, reinterpret_cast<LPARAM>(&windows));
    if (windows.found) {
      // The viewer's windows settle (titles, a message) before they are told.
      Sleep(3000);
      windows = SViewerWindows{true, 0};
      EnumWindows(VisitViewerWindow, reinterpret_cast<LPARAM>(&windows));
      return 0;
    }
    Sleep(50);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int result = argc > 1 && std::strcmp(argv[1], "open") == 0
                         ? OpenFirstRow()
                         : ShowDetails(argc > 1 ? std::atoi(argv[1]) : 2);
  std::fflush(stdout);
  return result;
}
