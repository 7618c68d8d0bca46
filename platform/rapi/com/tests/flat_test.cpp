// The flat functions of RAPI.dll, linked through its import library as the
// tray program links it; and a second process that sees the same device.

#include <atomic>
#include <thread>

#include "foundation/sys/codepage.h"
#include "platform/rapi/com/tests/com_test_util.h"

namespace {

using FlatTest = ComTest;

// A second thread waits in CeRapiInit with no device connected; connecting one must release it
// with a usable session. Later parts check that CeRapiUninit on this thread ends such a wait, and
// that a finished connection leaves nothing behind.
TEST_F(FlatTest, CeRapiInitWaitsForADeviceOrForCeRapiUninit) {
  Control("add a connected=no");
  Control("@a file \\old.txt text=x");
  std::atomic<bool> returned{false};
  HRESULT hr = E_PENDING;
  BOOL deleted = FALSE;
  // Connections belong to threads, so the init, the delete and the uninit must all run on this
  // one. Only `returned` is read while it runs and is atomic; hr and deleted are read after the
  // join.
  std::thread waiter([&] {
    hr = CeRapiInit();
    returned = true;
    deleted = CeDeleteFile(L"\\old.txt");
    CeRapiUninit();
  });
  Control("wait-init");
  EXPECT_FALSE(returned.load());
  Control("@a connect");
  waiter.join();
  EXPECT_EQ(hr, S_OK);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(Device("a")->Stat(u"\\old.txt", nullptr), kSimErrFileNotFound);
  // A CeRapiInit that waits (once `waiting` is acknowledged) ends with
  // another thread's CeRapiUninit, and fails.
  auto endedByUninit = [&](const char* waiting) {
    std::thread blocked([&] { hr = CeRapiInit(); });
    Control(waiting);
    // This thread has no connection of its own, so the call cancels the waiting CeRapiInit calls
    // instead. It gives S_OK only if it finds one, so the wait must be acknowledged first.
    EXPECT_EQ(CeRapiUninit(), S_OK);
    blocked.join();
    EXPECT_TRUE(FAILED(hr)) << waiting;
  };
  Control("@a disconnect");
  endedByUninit("wait-init");  // without a device
  Control("@a connect");
  Control("@a fault init-hang count=1");
  endedByUninit("@a wait-call fault");  // with one that does not answer
  EXPECT_EQ(CeRapiInit(), S_OK);
  EXPECT_EQ(CeRapiInit(), CERAPI_E_ALREADYINITIALIZED);
  EXPECT_EQ(CeRapiUninit(), S_OK);
  // Without a session for this thread the function returns FALSE before any device is asked.
  EXPECT_FALSE(CeDeleteFile(L"\\nothing"));  // no longer initialised
}

TEST_F(FlatTest, CeRapiInitExSignalsItsEventThenWritesTheRegistry) {
  Control("add a");
  Control("@a device screen=480x640");
  RAPIINIT init{};
  init.cbSize = sizeof(init);
  ASSERT_EQ(CeRapiInitEx(&init), S_OK);
  // The worker writes hrRapiInit through the caller's pointer and only then sets the event. So
  // `init` must stay alive, and its result is read after this wait.
  ASSERT_EQ(WaitForSingleObject(init.heRapiInit, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(init.hrRapiInit, S_OK);
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(CeRegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Velmora\\QOR Backup", 0, nullptr, 0, 0, nullptr,
                             &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  const wchar_t language[] = L"de";
  EXPECT_EQ(
      CeRegSetValueEx(key, L"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(language), sizeof(language)),
      ERROR_SUCCESS);
  EXPECT_EQ(CeRegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(CeGetSystemMetrics(SM_CXSCREEN), 480);
  EXPECT_EQ(CeGetSystemMetrics(SM_CYSCREEN), 640);
  EXPECT_EQ(CeRapiUninit(), S_OK);
  // Read over the control channel, so it works after CeRapiUninit. Type 1 is REG_SZ;
  // sizeof(language) counts the terminator, so "de" is three UTF-16 units, stored low byte first:
  // 6400 6500 0000.
  EXPECT_EQ(Control("@a reg-get HKLM \"Software\\Velmora\\QOR Backup\" Language"),
            std::vector<std::string>{"type=1 640065000000"});
  RAPIINIT wrongSize{};
  wrongSize.cbSize = 12;
  // In a 32-bit build RAPIINIT is itself 12 bytes (three fields of 4), so the size would be right;
  // null then stands in as the invalid argument.
  EXPECT_EQ(CeRapiInitEx(sizeof(RAPIINIT) == 12 ? nullptr : &wrongSize), E_INVALIDARG);
}

TEST_F(FlatTest, CeRapiInitExFailsAtOnceOrNeverSignalsWhenScripted) {
  Control("add a");
  Control("fault initex-fail count=1");
  RAPIINIT init{};
  init.cbSize = sizeof(init);
  // This failure comes before a record or an event is made for the thread, so the next
  // CeRapiInitEx needs no CeRapiUninit first.
  EXPECT_EQ(CeRapiInitEx(&init), E_FAIL);
  Control("fault initex-silent count=1");
  ASSERT_EQ(CeRapiInitEx(&init), S_OK);
  Control("wait-call fault");
  // The fault decided before CeRapiInitEx returned: the event stays unset.
  EXPECT_EQ(WaitForSingleObject(init.heRapiInit, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // Cancels the worker's wait, joins it and closes the event, so the handle left in `init` is no
  // longer valid until the next CeRapiInitEx replaces it.
  EXPECT_EQ(CeRapiUninit(), S_OK);
  // Without a device the event waits as well, until CeRapiUninit.
  Control("disconnect");
  ASSERT_EQ(CeRapiInitEx(&init), S_OK);
  EXPECT_EQ(WaitForSingleObject(init.heRapiInit, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(CeRapiUninit(), S_OK);
  Control("connect");
  ASSERT_EQ(CeRapiInitEx(&init), S_OK);
  ASSERT_EQ(WaitForSingleObject(init.heRapiInit, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(init.hrRapiInit, S_OK);
  EXPECT_EQ(CeRapiUninit(), S_OK);
}

TEST_F(FlatTest, ASecondProcessSeesTheSameDevice) {
  Control("add a");
  Control("device name=Shared");
  Control("file \\first.txt text=\"from the test\"");
  Control("file \\delete-me.txt text=x");
  wchar_t module[MAX_PATH];
  ASSERT_NE(GetModuleFileNameW(nullptr, module, MAX_PATH), 0u);
  std::wstring program(module);
  program = program.substr(0, program.find_last_of(L'\\') + 1) + L"rapi_second_process.exe";
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  // The child inherits handles, but should get just the write end; the read end stays in this
  // process.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  // CreateProcessW may modify the command line, so it needs a writable buffer; the quotes keep a
  // path with spaces as one argument.
  std::wstring commandLine = L"\"" + program + L"\"";
  ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process));
  // While this copy of the write end is open, the read loop below would never see the pipe end,
  // even after the child exits.
  CloseHandle(writeEnd);
  std::string output;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0) output.append(buffer, got);
  CloseHandle(readEnd);
  // The output is drained before this wait, because a child blocked on a full pipe could not exit.
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  EXPECT_EQ(exitCode, 0u) << output;
  EXPECT_NE(output.find("name=Shared"), std::string::npos) << output;
  EXPECT_NE(output.find("first=from the test"), std::string::npos) << output;
  std::string content;
  ASSERT_EQ(Device("a")->ReadFileContent(u"\\second.txt", &content), kSimOk);
  EXPECT_EQ(content, "from the second process");
  EXPECT_EQ(Device("a")->Stat(u"\\delete-me.txt", nullptr), kSimErrFileNotFound);
}

}  // namespace
