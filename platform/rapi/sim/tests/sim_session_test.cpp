// Session life: set-up, the connection, per-thread last errors, handle
// ownership, the call log, device facts and metrics.

#include <thread>

#include "platform/rapi/sim/tests/sim_test_util.h"

namespace {

using SimSessionTest = SimTest;

// Creating a session is not enough: until CeRapiInit, and again after CeRapiUninit, calls fail
// with the not-ready error.
TEST_F(SimSessionTest, CallsWorkOnlyBetweenInitAndUninit) {
  Fixture("file \\f.txt text=x\n");
  auto s = m_device->CreateSession();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->CeGetFileAttributes(u"\\f.txt"), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrNotReady);
  ASSERT_EQ(s->CeRapiInit(), kSimHrOk);
  // Opened with share mode 0 and left open on purpose, so that the deletion at the end can succeed
  // only if Uninit has closed it.
  const uint32_t h = s->CeCreateFile(u"\\f.txt", kSimGenericRead, 0, kSimOpenExisting, 0);
  ASSERT_NE(h, kSimInvalidValue);
  EXPECT_EQ(s->CeRapiUninit(), kSimHrOk);
  EXPECT_EQ(s->CeGetFileAttributes(u"\\f.txt"), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrNotReady);
  // Uninit closed the handle: the file can be deleted by another session.
  auto other = Session();
  EXPECT_TRUE(other->CeDeleteFile(u"\\f.txt"));
}

// The connection listener and a session are both followed through a disconnect and a reconnect. A
// session from before the break stays dead, even for a new CeRapiInit, so a client has to create
// another one.
TEST_F(SimSessionTest, ADisconnectEndsSessionsForGood) {
  std::vector<bool> heard;
  // Setting the listener does not report the current state; the list ends up with just the two
  // changes, false and then true.
  m_device->SetConnectionListener([&](bool connected) { heard.push_back(connected); });
  auto s = Session();
  EXPECT_EQ(m_device->ConnectionStatus(), 1);
  m_device->Disconnect();
  EXPECT_FALSE(m_device->IsConnected());
  EXPECT_EQ(m_device->ConnectionStatus(), 0);
  SSimFacts facts;
  EXPECT_FALSE(m_device->DeviceInfo(&facts));
  // While disconnected the device gives no session object at all, so callers must test for null.
  EXPECT_FALSE(m_device->CreateSession());
  EXPECT_EQ(s->CeGetFileAttributes(u"\\Temp"), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrNotConnected);
  m_device->Connect();
  EXPECT_EQ(s->CeGetFileAttributes(u"\\Temp"), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrNotConnected);
  EXPECT_EQ(s->CeRapiInit(), kSimHrNotConnected);
  auto fresh = Session();
  EXPECT_EQ(fresh->CeGetFileAttributes(u"\\Temp"), kSimAttrDirectory);
  EXPECT_TRUE(m_device->DeviceInfo(&facts));
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

// One session is used from two threads. A failure on the first must not show on the second, and a
// success on the second must not clear the error of the first.
TEST_F(SimSessionTest, EachThreadHasItsOwnLastError) {
  auto s = Session();
  EXPECT_EQ(s->CeGetFileAttributes(u"\\missing"), kSimInvalidValue);
  // Starts at 99 so that the 0 expected later proves that the thread has stored its result. The
  // join makes reading it afterwards free of a race.
  uint32_t otherThreadError = 99;
  std::thread([&] {
    EXPECT_EQ(s->CeGetLastError(), 0u);  // nothing called here yet
    s->CeGetFileAttributes(u"\\Temp");
    otherThreadError = s->CeGetLastError();
  }).join();
  EXPECT_EQ(otherThreadError, 0u);
  EXPECT_EQ(s->CeGetLastError(), kSimErrFileNotFound);
}

// A file handle and a registry key opened in one session are refused in the other, although both
// sessions are on the same device.
TEST_F(SimSessionTest, HandlesBelongToTheirSession) {
  Fixture("file \\f.txt text=abc\nreg HKLM Software\\X\n");
  auto a = Session();
  auto b = Session();
  const uint32_t h = a->CeCreateFile(u"\\f.txt", kSimGenericRead, kSimShareRead, kSimOpenExisting, 0);
  uint32_t key = 0;
  ASSERT_EQ(a->CeRegOpenKeyEx(kSimHkeyLocalMachine, u"Software\\X", &key), 0u);
  char buffer[4];
  uint32_t done = 0;
  EXPECT_FALSE(b->CeReadFile(h, buffer, 3, &done));
  EXPECT_EQ(b->CeGetLastError(), kSimErrInvalidHandle);
  EXPECT_FALSE(b->CeCloseHandle(h));
  EXPECT_EQ(b->CeRegCloseKey(key), kSimErrInvalidHandle);
  EXPECT_FALSE(b->CeDeleteFile(u"\\f.txt"));  // still open in a
  // Destroying the session without CeRapiUninit is enough to release its file, which the next
  // deletion shows.
  a.reset();                                  // a's end closes its handles
  EXPECT_TRUE(b->CeDeleteFile(u"\\f.txt"));
}

// A log line holds the session, the call with its arguments, the result in hex and the last error.
// The lock file does not exist, so the deletion logs 0x0 and the query 0xffffffff, both with error
// 2, file not found.
TEST_F(SimSessionTest, EveryCallIsLogged) {
  m_device->ClearCalls();
  auto s = Session();
  s->CeDeleteFile(u"\\Temp\\QorBackup.lock");
  s->CeGetFileAttributes(u"\\Temp\\QorBackup.lock");
  const std::string id = "s" + std::to_string(s->Id());
  // Logged with a dash in place of a session name, because the session does not exist until the
  // call returns its id.
  EXPECT_EQ(LastCall("CreateSession"), "- CreateSession -> 0x" + std::to_string(s->Id()) + " error 0");
  EXPECT_EQ(LastCall("CeRapiInit"), id + " CeRapiInit -> 0x0 error 0");
  EXPECT_EQ(LastCall("CeDeleteFile"), id + " CeDeleteFile \"\\Temp\\QorBackup.lock\" -> 0x0 error 2");
  EXPECT_EQ(LastCall("CeGetFileAttributes"),
            id + " CeGetFileAttributes \"\\Temp\\QorBackup.lock\" -> 0xffffffff error 2");
  // Destroying the session is logged too, as "release".
  s.reset();
  EXPECT_EQ(LastCall("release"), id + " release -> 0x0 error 0");
}

// The device line sets what both the device and its sessions report: "6.5" is split into major and
// minor version, "480x640" into two metrics, and the id may mix upper and lower case.
TEST_F(SimSessionTest, FactsAndMetricsComeFromTheFixture) {
  Fixture(
      "device name=\"Ann's Phone\" platform=SmartPhone os=6.5 id={01234567-89AB-CDEF-0123-456789abcdef} "
      "screen=480x640 temp=\\Windows\\Temp\n");
  SSimFacts facts;
  ASSERT_TRUE(m_device->DeviceInfo(&facts));
  EXPECT_EQ(facts.name, u"Ann's Phone");
  EXPECT_EQ(facts.platform, u"SmartPhone");
  EXPECT_EQ(facts.osMajor, 6u);
  EXPECT_EQ(facts.osMinor, 5u);
  EXPECT_EQ(facts.id.Data1, 0x01234567u);
  EXPECT_EQ(facts.id.Data2, 0x89ABu);
  EXPECT_EQ(facts.id.Data3, 0xCDEFu);
  EXPECT_EQ(facts.id.Data4[0], 0x01);
  EXPECT_EQ(facts.id.Data4[7], 0xEF);
  auto s = Session();
  EXPECT_EQ(s->CeGetSystemMetrics(kSimSmCxScreen), 480);
  EXPECT_EQ(s->CeGetSystemMetrics(kSimSmCyScreen), 640);
  // An unknown metric gives 0 instead of failing.
  EXPECT_EQ(s->CeGetSystemMetrics(77), 0);
  char16_t temp[32];
  // The returned length leaves out the terminator: 8 characters for \Windows and 5 for \Temp.
  EXPECT_EQ(s->CeGetTempPath(32, temp), 13u);
  EXPECT_EQ(std::u16string(temp), u"\\Windows\\Temp");
  // The folder exists although no folder line made it, so naming it as the temp folder is enough.
  EXPECT_EQ(s->CeGetFileAttributes(temp), kSimAttrDirectory);
}

// A file given by a plain file line also starts and ends at once with the result "exited". A
// missing file and a folder are refused, each with its own error.
TEST_F(SimSessionTest, ProcessesStartOnlyFromProgramFiles) {
  Fixture("file \\Windows\\plain.exe size=10\nfolder \\Windows\\dir.exe\n");
  auto s = Session();
  SSimProcessInfo info;
  EXPECT_FALSE(s->CeCreateProcess(u"\\Windows\\missing.exe", u"", &info));
  EXPECT_EQ(s->CeGetLastError(), kSimErrFileNotFound);
  EXPECT_FALSE(s->CeCreateProcess(u"\\Windows\\dir.exe", u"", &info));
  EXPECT_EQ(s->CeGetLastError(), kSimErrAccessDenied);
  ASSERT_TRUE(s->CeCreateProcess(u"\\Windows\\plain.exe", u"/x", &info));
  // Process and thread are two handles that the caller closes separately, each of them once.
  EXPECT_TRUE(s->CeCloseHandle(info.process));
  EXPECT_TRUE(s->CeCloseHandle(info.thread));
  EXPECT_FALSE(s->CeCloseHandle(info.thread));
  ASSERT_TRUE(m_device->WaitProgramsIdle(10000));
  const auto runs = m_device->ProgramRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].program, u"\\Windows\\plain.exe");
  EXPECT_EQ(runs[0].commandLine, u"/x");
  EXPECT_EQ(runs[0].result, "exited");
}

}  // namespace
