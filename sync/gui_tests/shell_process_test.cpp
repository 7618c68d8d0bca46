// QorBackupSync.exe as a process: a second start shows the first one's
// window and ends with 0, "/quit" ends it as Exit does, and the same two
// messages from another program are dropped.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "sync/win32/main_frame.h"

namespace {

std::wstring ProgramPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder.resize(folder.find_last_of(L'\\'));
  return folder + L"\\QorBackupSync.exe";
}

// The program started with arguments; its process information (hProcess
// null when it could not be started).
PROCESS_INFORMATION Start(const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + ProgramPath() + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    process = PROCESS_INFORMATION{};
  }
  return process;
}

// The frame of process processId once it exists (hidden or not); null
// after the guard of 30 seconds.
HWND WaitForFrame(DWORD processId) {
  for (int i = 0; i < 600; ++i) {
    for (HWND window = FindWindowExW(nullptr, nullptr, kSyncFrameClassName, nullptr); window;
         window = FindWindowExW(nullptr, window, kSyncFrameClassName, nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == processId) return window;
    }
    Sleep(50);
  }
  return nullptr;
}

bool WaitUntil(bool (*done)(HWND), HWND window) {
  for (int i = 0; i < 200; ++i) {
    if (done(window)) return true;
    Sleep(50);
  }
  return false;
}

DWORD WaitForExit(const PROCESS_INFORMATION& process) {
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  return code;
}

void Close(PROCESS_INFORMATION& process) {
  if (!process.hProcess) return;
  if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 99);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  process = PROCESS_INFORMATION{};
}

bool IsRunning(const PROCESS_INFORMATION& process) {
  return WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
}

TEST(ShellProcessTest, OnlyAnotherInstanceShowsOrEndsTheFirst) {
  PROCESS_INFORMATION first = Start(L"/minimized");
  ASSERT_NE(first.hProcess, nullptr) << GetLastError();
  const HWND frame = WaitForFrame(first.dwProcessId);
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(IsWindowVisible(frame));

  // This test is another program: whoever it names as the sender (nobody,
  // itself, the first instance), the two messages are dropped.
  const UINT activate = RegisterWindowMessageW(L"QorBackupSyncActivate");
  const UINT quit = RegisterWindowMessageW(L"QorBackupSyncQuit");
  for (DWORD sender : {DWORD(0), GetCurrentProcessId(), first.dwProcessId}) {
    SCOPED_TRACE(sender);
    SendMessageW(frame, activate, WPARAM(sender), 0);
    EXPECT_FALSE(IsWindowVisible(frame));
    SendMessageW(frame, quit, WPARAM(sender), 0);
  }

  // A second start shows the first (which the quit messages above left
  // running) and ends with 0.
  PROCESS_INFORMATION second = Start(L"");
  ASSERT_NE(second.hProcess, nullptr);
  EXPECT_EQ(WaitForExit(second), 0u);
  EXPECT_TRUE(WaitUntil([](HWND window) { return IsWindowVisible(window) != FALSE; }, frame));
  EXPECT_TRUE(IsRunning(first));
  Close(second);

  // "/quit" ends the first as Exit does, and then itself with 0.
  PROCESS_INFORMATION third = Start(L"/QUIT");
  ASSERT_NE(third.hProcess, nullptr);
  EXPECT_EQ(WaitForExit(third), 0u);
  EXPECT_EQ(WaitForExit(first), 0u);
  Close(third);
  Close(first);

  // With no instance running, "/quit" starts nothing and ends at once.
  PROCESS_INFORMATION alone = Start(L"/quit");
  ASSERT_NE(alone.hProcess, nullptr);
  EXPECT_EQ(WaitForExit(alone), 0u);
  Close(alone);
}

}  // namespace
