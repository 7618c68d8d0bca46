// QorBackupSync.exe as a process: a second start shows the first one's
// window and ends with 0, "/quit" ends it as Exit does, and the same two
// messages from another program are dropped; Exit on a device that stops
// answering ends the process in time, and a start meanwhile waits for it.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/rapi/com/tests/com_test_util.h"
#include "resources/sync/resource.h"
#include "sync/tests/sim_link.h"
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

// The frame of process processId (hidden or not); null while it has none.
HWND FrameOf(DWORD processId) {
  for (HWND window = FindWindowExW(nullptr, nullptr, kSyncFrameClassName, nullptr); window;
       window = FindWindowExW(nullptr, window, kSyncFrameClassName, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) return window;
  }
  return nullptr;
}

// The frame once it exists; null after the guard of kTestWaitMs.
HWND WaitForFrame(DWORD processId) {
  HWND frame = nullptr;
  WaitUntil([&] { return (frame = FrameOf(processId)) != nullptr; });
  return frame;
}

DWORD WaitForExit(const PROCESS_INFORMATION& process) {
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, kTestWaitMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &code);
  return code;
}

void Close(PROCESS_INFORMATION& process) {
  if (!process.hProcess) return;
  if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 99);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  process = PROCESS_INFORMATION{};
}

// A started program, ended when the test ends however it ends: one left
// running would take the next test's start for a second instance.
struct SStarted : PROCESS_INFORMATION {
  explicit SStarted(const PROCESS_INFORMATION& started) : PROCESS_INFORMATION(started) {}
  ~SStarted() { Close(*this); }
  SStarted(const SStarted&) = delete;
  SStarted& operator=(const SStarted&) = delete;
};

bool IsRunning(const PROCESS_INFORMATION& process) {
  return WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
}

TEST(ShellProcessTest, OnlyAnotherInstanceShowsOrEndsTheFirst) {
  SStarted first(Start(L"/minimized"));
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
  SStarted second(Start(L""));
  ASSERT_NE(second.hProcess, nullptr);
  EXPECT_EQ(WaitForExit(second), 0u);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(frame) != FALSE; }));
  EXPECT_TRUE(IsRunning(first));
  Close(second);

  // "/quit" ends the first as Exit does, and then itself with 0.
  SStarted third(Start(L"/QUIT"));
  ASSERT_NE(third.hProcess, nullptr);
  EXPECT_EQ(WaitForExit(third), 0u);
  EXPECT_EQ(WaitForExit(first), 0u);
  Close(third);
  Close(first);

  // With no instance running, "/quit" starts nothing and ends at once.
  SStarted alone(Start(L"/quit"));
  ASSERT_NE(alone.hProcess, nullptr);
  EXPECT_EQ(WaitForExit(alone), 0u);
  Close(alone);
}

// The program served a device (by this test's device host) that hangs
// while a session is made, so that its engine's threads wait for the
// device: Exit still ends the process within 10 seconds (the threads are
// told to stop, and the process's end releases what they hold). A start
// while it ends, its window gone, waits until it has ended instead of
// running beside it.
class ShellProcessDeviceTest : public ComTest {
 protected:
  // A session that still hangs would hold the device host's end for ever:
  // a test that stopped early lets it go first.
  void TearDown() override {
    if (const std::shared_ptr<CSimDevice> device = Device("a")) device->ClearFaults();
    ComTest::TearDown();
  }
};

TEST_F(ShellProcessDeviceTest, ExitOnAHangingDeviceEndsTheProgramAndAStartWaitsForIt) {
  Control("add a");
  Control("@a device name=Phone id={A1B2C3D4-0000-4000-8000-000000000048}");
  Control("@a fault session-hang");
  SStarted first(Start(L"/minimized"));
  ASSERT_NE(first.hProcess, nullptr) << GetLastError();
  const HWND frame = WaitForFrame(first.dwProcessId);
  ASSERT_NE(frame, nullptr);
  Control("@a wait-call fault ms=" + std::to_string(kTestWaitMs));
  const ULONGLONG exitAt = GetTickCount64();
  ASSERT_TRUE(PostMessageW(frame, WM_COMMAND, ID_APP_EXIT, 0));
  ASSERT_TRUE(WaitUntil([&] { return IsWindow(frame) == FALSE; }));
  SStarted second(Start(L"/minimized"));
  ASSERT_NE(second.hProcess, nullptr);
  const HWND secondFrame = WaitForFrame(second.dwProcessId);
  const bool firstEndedBeforeTheSecondRan = !IsRunning(first);
  const ULONGLONG waited = GetTickCount64() - exitAt;
  const DWORD left = waited < 10000 ? DWORD(10000 - waited) : 0;
  EXPECT_EQ(WaitForSingleObject(first.hProcess, left), WAIT_OBJECT_0) << "the program lingered after Exit";
  EXPECT_NE(secondFrame, nullptr);
  EXPECT_TRUE(firstEndedBeforeTheSecondRan) << "the second start ran beside the ending first one";
  Control("@a clear-faults");
  EXPECT_EQ(WaitForExit(first), 0u);
  if (secondFrame) PostMessageW(secondFrame, WM_COMMAND, ID_APP_EXIT, 0);
  EXPECT_EQ(WaitForExit(second), 0u);
  Close(second);
  Close(first);
}

}  // namespace
