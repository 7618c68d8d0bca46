// Every session call through COM, in the Win32 types of our header, and a
// call that waits when the device goes away.

#include <cstring>
#include <thread>

#include "platform/rapi/com/tests/com_test_util.h"

namespace {

// Gives each test a session on device "a", stocked with one registry value, two files in \Backups
// and a program that stops at gate g. The tests then compare what the session returns with these
// facts.
class ComSessionTest : public ComTest {
 protected:
  void SetUp() override {
    // The base goes first because it starts the host and opens the control connection the commands
    // below need.
    ComTest::SetUp();
    Control("add a");
    Control("reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \"\\Program Files\\Qor Backup\"");
    Control(
        "file \\Backups\\Backup_20090101.exe size=70000 marker=yes times=2009-01-01T10:00:00 "
        "attributes=0x22");
    // The listed name itself contains "..\", and FileCalls expects it back from the search exactly
    // as it stands.
    Control("file \\Backups name=\"..\\x.exe\" text=hostile");
    Control("program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup size=1000 gate=g gate-block=1");
    m_desktop = NewDesktop();
    m_session = FirstSession(m_desktop);
    ASSERT_TRUE(m_session);
  }

  void TearDown() override {
    // SetUp may stop at a failed assertion, so either pointer can be null. Both are released
    // before the base shuts down the host and COM.
    if (m_session) m_session->Release();
    if (m_desktop) m_desktop->Release();
    ComTest::TearDown();
  }

  IRAPIDesktop* m_desktop = nullptr;
  IRAPISession* m_session = nullptr;
};

TEST_F(ComSessionTest, RegistryCalls) {
  IRAPISession* s = m_session;
  HKEY key = nullptr;
  ASSERT_EQ(s->CeRegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Velmora\\Qor Backup", 0, 0, &key),
            ERROR_SUCCESS);
  BYTE data[260];
  // Ten bytes are too few for the text, so the call fails but reports the size needed: 25
  // characters and the terminator, 26 * 2 = 52 bytes.
  DWORD type = 0, size = 10;
  EXPECT_EQ(s->CeRegQueryValueEx(key, L"InstallDir", nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 52u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // The size is both input and output, so it is set to the buffer's capacity again before each
  // query.
  size = sizeof(data);
  ASSERT_EQ(s->CeRegQueryValueEx(key, L"InstallDir", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<wchar_t*>(data), L"\\Program Files\\Qor Backup");
  HKEY sub = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(s->CeRegCreateKeyEx(key, L"ExternalBackup", 0, nullptr, 0, 0, nullptr, &sub, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  const DWORD one = 1;
  EXPECT_EQ(s->CeRegSetValueEx(sub, L"Finished", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            ERROR_SUCCESS);
  DWORD finished = 0;
  size = 4;
  EXPECT_EQ(
      s->CeRegQueryValueEx(sub, L"Finished", nullptr, nullptr, reinterpret_cast<BYTE*>(&finished), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(finished, 1u);
  EXPECT_EQ(s->CeRegDeleteValue(sub, L"Finished"), ERROR_SUCCESS);
  // The second delete finds nothing, which shows that the first one really removed the value.
  EXPECT_EQ(s->CeRegDeleteValue(sub, L"Finished"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(s->CeRegCloseKey(sub), ERROR_SUCCESS);
  EXPECT_EQ(s->CeRegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(s->CeRegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Missing", 0, 0, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(s->CeRegOpenKeyEx(nullptr, L"Software", 0, 0, &key), ERROR_INVALID_HANDLE);  // root 0
}

TEST_F(ComSessionTest, FileCalls) {
  IRAPISession* s = m_session;
  WCHAR temp[MAX_PATH];
  // The result counts characters without the terminator: "\Temp" has five and no trailing
  // backslash.
  EXPECT_EQ(s->CeGetTempPath(MAX_PATH, temp), 5u);
  EXPECT_STREQ(temp, L"\\Temp");
  EXPECT_EQ(s->CeGetFileAttributes(L"\\Backups\\Backup_20090101.exe"), 0x22u);
  EXPECT_EQ(s->CeGetFileAttributes(L"\\Temp\\QorBackup.lock"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(s->CeGetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  CE_FIND_DATA find;
  HANDLE search = s->CeFindFirstFile(L"\\Backups\\*.*", &find);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(find.cFileName, L"Backup_20090101.exe");
  EXPECT_EQ(find.nFileSizeLow, 70000u);
  EXPECT_EQ(find.nFileSizeHigh, 0u);
  EXPECT_EQ(find.dwFileAttributes, 0x22u);
  // 2009-01-01 10:00 in units of 100 ns since 1601 is 128752776000000000, compared here in two
  // halves of 32 bits.
  EXPECT_EQ(find.ftCreationTime.dwHighDateTime, static_cast<DWORD>(128752776000000000ull >> 32));
  EXPECT_EQ(find.ftCreationTime.dwLowDateTime, static_cast<DWORD>(128752776000000000ull));
  ASSERT_TRUE(s->CeFindNextFile(search, &find));
  EXPECT_STREQ(find.cFileName, L"..\\x.exe");
  EXPECT_FALSE(s->CeFindNextFile(search, &find));
  EXPECT_EQ(s->CeGetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(s->CeFindClose(search));

  HANDLE file = s->CeCreateFile(L"\\Backups\\Backup_20090101.exe", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // OPEN_ALWAYS succeeds on an existing file and still sets this error, so here it is information
  // and not a failure.
  EXPECT_EQ(s->CeGetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // A nonzero start value shows that the call really writes the high half.
  DWORD high = 7;
  EXPECT_EQ(s->CeGetFileSize(file, &high), 70000u);
  EXPECT_EQ(high, 0u);
  // 36 bytes before the end of 70000 is offset 69964, where the 36-character marker text begins.
  EXPECT_EQ(s->CeSetFilePointer(file, -36, nullptr, FILE_END), 69964u);
  char tail[36];
  DWORD done = 0;
  ASSERT_TRUE(s->CeReadFile(file, tail, 36, &done, nullptr));
  EXPECT_EQ(std::string(tail, done), "E25890B3-443B-4277-815B-F25FBBB86242");
  // Without a high part the distance is a signed 32-bit number, so -1 from the start lies before
  // the file.
  EXPECT_EQ(s->CeSetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(s->CeGetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  LONG distanceHigh = 0;
  EXPECT_EQ(s->CeSetFilePointer(file, 10, &distanceHigh, FILE_BEGIN), 10u);
  // Fills bytes 10 to 12, so cutting the file at 13 further down leaves "xyz" as its last three
  // bytes.
  ASSERT_TRUE(s->CeWriteFile(file, "xyz", 3, &done, nullptr));
  EXPECT_EQ(done, 3u);
  FILETIME creation, access, write;
  ASSERT_TRUE(s->CeGetFileTime(file, &creation, &access, &write));
  EXPECT_EQ(creation.dwLowDateTime, static_cast<DWORD>(128752776000000000ull));
  FILETIME newer{0x12345678, 0x01C00000};
  // The null arguments leave the access and write times alone.
  ASSERT_TRUE(s->CeSetFileTime(file, &newer, nullptr, nullptr));
  ASSERT_TRUE(s->CeGetFileTime(file, &creation, nullptr, nullptr));
  EXPECT_EQ(creation.dwLowDateTime, newer.dwLowDateTime);
  EXPECT_EQ(creation.dwHighDateTime, newer.dwHighDateTime);
  EXPECT_EQ(s->CeSetFilePointer(file, 13, nullptr, FILE_BEGIN), 13u);
  ASSERT_TRUE(s->CeSetEndOfFile(file));
  // The handle is still open with share mode 0, so the delete is refused until it is closed.
  EXPECT_FALSE(s->CeDeleteFile(L"\\Backups\\Backup_20090101.exe"));
  EXPECT_EQ(s->CeGetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(s->CeCloseHandle(file));
  std::string content;
  // Reads the simulated device directly, past COM and the wire, to check what the session's calls
  // really left there.
  ASSERT_EQ(Device("a")->ReadFileContent(u"\\Backups\\Backup_20090101.exe", &content), kSimOk);
  EXPECT_EQ(content.size(), 13u);
  EXPECT_EQ(content.substr(10), "xyz");
  EXPECT_TRUE(s->CeCreateDirectory(L"\\Storage Card", nullptr));
  // The source is the folder joined with the odd name exactly as the search returned it.
  EXPECT_TRUE(s->CeMoveFile(L"\\Backups\\..\\x.exe", L"\\Storage Card\\x.exe"));
  EXPECT_TRUE(s->CeDeleteFile(L"\\Storage Card\\x.exe"));
  EXPECT_EQ(s->CeCreateFile(L"\\None\\x", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // A missing folder gives a different error from a missing file in a folder that exists.
  EXPECT_EQ(s->CeGetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(ComSessionTest, ProcessesAndTheEndOfTheSession) {
  IRAPISession* s = m_session;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(s->CeCreateProcess(L"\\Program Files\\Qor Backup\\QORBackup.exe",
                                 L"/full_backup \"\\Backups\\Backup_20091231.exe\"", nullptr, nullptr, FALSE,
                                 0, nullptr, nullptr, nullptr, &process));
  EXPECT_NE(process.dwProcessId, 0u);
  // Closing the handle does not end the program, which goes on to its gate.
  EXPECT_TRUE(s->CeCloseHandle(process.hProcess));
  // Waits until the program has reached the gate; before that the lock file might not exist yet
  // and the checks below would depend on timing.
  Control("wait-gate g");
  // The running program holds the lock file: the device is busy.
  EXPECT_FALSE(s->CeDeleteFile(L"\\Temp\\QorBackup.lock"));
  EXPECT_NE(s->CeGetFileAttributes(L"\\Temp\\QorBackup.lock"), INVALID_FILE_ATTRIBUTES);
  Control("release g");
  // The program must have ended before its result is read. Type 4 is REG_DWORD, and the bytes
  // 01000000 are the number 1, lowest byte first.
  Control("wait-programs");
  EXPECT_EQ(Control("reg-get HKLM \"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" Finished"),
            std::vector<std::string>{"type=4 01000000"});
  EXPECT_FALSE(s->CeCreateProcess(L"\\Program Files\\Qor Backup\\none.exe", nullptr, nullptr, nullptr, FALSE,
                                  0, nullptr, nullptr, nullptr, &process));
  EXPECT_EQ(s->CeGetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(s->CeRapiUninit(), S_OK);
  // After CeRapiUninit the session object still exists, but its calls fail.
  EXPECT_EQ(s->CeGetFileAttributes(L"\\Temp"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ComSessionTest, ABusyCallFailsWhenTheDeviceDisconnects) {
  Control("fault gate gate=held path=\\Backups\\Backup_20090101.exe block=1");
  HANDLE file = m_session->CeCreateFile(L"\\Backups\\Backup_20090101.exe", GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Starts as TRUE so that FALSE can only come from the worker's call.
  BOOL read = TRUE;
  DWORD error = 0;
  // A worker thread that never joined an apartment calls the session
  // directly, as the programs' workers do.
  std::thread worker([&] {
    char buffer[4096];
    DWORD done = 0;
    read = m_session->CeReadFile(file, buffer, sizeof(buffer), &done, nullptr);
    // Asked on the worker thread straight after the read, before another call can change the
    // error.
    error = m_session->CeGetLastError();
  });
  // The read must already be waiting at the gate; otherwise the disconnect could come first and
  // the test would not cover a call in progress.
  Control("wait-gate held");
  Control("disconnect");
  // The join also makes the worker's two results ready to read on this thread.
  worker.join();
  EXPECT_FALSE(read);
  EXPECT_EQ(error, static_cast<DWORD>(kSimErrNotConnected));
  EXPECT_EQ(m_session->CeGetFileAttributes(L"\\Temp"), INVALID_FILE_ATTRIBUTES);
  Control("connect");
  EXPECT_EQ(m_session->CeGetFileAttributes(L"\\Temp"), INVALID_FILE_ATTRIBUTES);  // gone for good
  // The same desktop object can still give a working session once the device is back; only the old
  // session stays unusable.
  IRAPISession* fresh = FirstSession(m_desktop);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->CeGetFileAttributes(L"\\Temp"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  fresh->Release();
}

}  // namespace
