// Sessions over the control channel behave as sessions in the process do;
// notices, the flat init, and calls that wait when the device goes away.

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "foundation/sys/codepage.h"
#include "platform/rapi/sim/sim_script.h"
#include "platform/rapi/sim/sim_session.h"
#include "platform/rapi/wire/tests/wire_test_util.h"

namespace {

// Fills both the local and the remote device of the comparison. The file times are fixed because
// the transcript prints creation times, which would otherwise differ between two devices filled at
// different moments. One entry's name itself contains "..\", to show that it is kept as a name and
// not resolved as a path.
constexpr const char* kFixture =
    "file \\Backups\\Backup_20090101.exe size=70000 marker=yes times=2009-01-01T10:00:00\n"
    "file \\Backups name=\"..\\x.exe\" text=hostile times=2009-01-02T00:00:00\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \"\\Program Files\\Qor Backup\"\n"
    "reg HKLM SOFTWARE\\Velmora\\Qor\\ExternalBackup Finished dword 1\n"
    "program \\bin\\restore.exe restore\n"
    "fault undeletable key=SOFTWARE\\Velmora\\Qor\\ExternalBackup value=Finished\n"
    "fault short-read path=\\Backups\\Backup_20090101.exe at=70000\n";

// Calls every session call once or more and writes down what each gave.
class CTranscript {
 public:
  // The session is held by reference and must be initialised before Run and outlive it.
  explicit CTranscript(ISimSession& s) : m_s(s) {}

  // The order matters: Files leaves the folder \Upload behind, in which Handles creates its file,
  // and Misc ends the session, so it has to come last.
  std::string Run() {
    Registry();
    Files();
    Handles();
    Misc();
    return m_text;
  }

 private:
  // The call is an argument, so it has run before the last error is read here, and the error noted
  // is the one it left. Where a plain value such as a size is noted, the error of the call before
  // it is repeated.
  void Note(const std::string& what, uint64_t result) {
    m_text += what + " -> " + std::to_string(result) + " e" + std::to_string(m_s.CeGetLastError()) + "\n";
  }

  void Registry() {
    // A size of 4 bytes holds two UTF-16 units, too few for the InstallDir text, so the first
    // query meets a buffer that is too small.
    uint32_t key = 0, sub = 0, disposition = 0, type = 0, size = 4;
    Note("open", m_s.CeRegOpenKeyEx(kSimHkeyLocalMachine, u"Software\\Velmora\\Qor Backup", &key));
    uint8_t data[64];
    Note("query small", m_s.CeRegQueryValueEx(key, u"InstallDir", &type, data, &size));
    Note("size after", size);
    size = sizeof(data);
    Note("query", m_s.CeRegQueryValueEx(key, u"InstallDir", &type, data, &size));
    // The size counts bytes and includes the closing null. The 25 characters of the path give 52
    // bytes, and 52 / 2 - 1 is 25 again.
    m_text += JyxUtf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(data), size / 2 - 1)) + "\n";
    Note("query size only", m_s.CeRegQueryValueEx(key, u"InstallDir", nullptr, nullptr, &size));
    // A buffer without a size is an invalid request; its answer has to be the same on both sides
    // too.
    Note("query no size", m_s.CeRegQueryValueEx(key, u"InstallDir", nullptr, data, nullptr));
    Note("create", m_s.CeRegCreateKeyEx(key, u"Sub\\Key", &sub, &disposition));
    Note("disposition", disposition);
    const uint8_t bytes[] = {1, 2, 3};
    Note("set", m_s.CeRegSetValueEx(sub, u"Bin", kSimRegBinary, bytes, 3));
    // A null name means the key's default value, set here to no data at all.
    Note("set default", m_s.CeRegSetValueEx(sub, nullptr, kSimRegBinary, nullptr, 0));
    Note("delete", m_s.CeRegDeleteValue(sub, u"Bin"));
    Note("delete again", m_s.CeRegDeleteValue(sub, u"Bin"));
    uint32_t external = 0;
    Note("open external",
         m_s.CeRegOpenKeyEx(kSimHkeyLocalMachine, u"SOFTWARE\\Velmora\\Qor\\ExternalBackup", &external));
    // The fixture's fault makes this value refuse to be deleted, so an error from an injected
    // fault is compared as well.
    Note("undeletable", m_s.CeRegDeleteValue(external, u"Finished"));
    Note("root 0", m_s.CeRegOpenKeyEx(0, u"Software", &key));
    Note("close", m_s.CeRegCloseKey(sub));
    // The handle is stale by now, and the second close has to report that alike on both sides.
    Note("close again", m_s.CeRegCloseKey(sub));
  }

  void Files() {
    char16_t temp[260] = {};
    Note("temp", m_s.CeGetTempPath(260, temp));
    m_text += JyxUtf16ToUtf8(temp) + "\n";
    // The path was written to the transcript above, so the buffer can be used again for the call
    // that has too little room.
    Note("temp small", m_s.CeGetTempPath(2, temp));
    Note("attributes", m_s.CeGetFileAttributes(u"\\Backups\\Backup_20090101.exe"));
    Note("attributes missing", m_s.CeGetFileAttributes(u"\\Nothing\\x"));
    Note("attributes null", m_s.CeGetFileAttributes(nullptr));
    SSimFindData entry;
    const uint32_t find = m_s.CeFindFirstFile(u"\\Backups\\*", &entry);
    // Only whether the handle is valid is noted, never its number, so the transcripts do not
    // depend on how handles are numbered.
    Note("find first", find != kSimInvalidValue);
    // The first entry came with CeFindFirstFile, so it is written down before the next one is
    // asked for.
    do {
      m_text += JyxUtf16ToUtf8(entry.name) + " " + std::to_string(entry.size) + " " +
                std::to_string(entry.creationTime) + " " + std::to_string(entry.attributes) + "\n";
    } while (m_s.CeFindNextFile(find, &entry));
    // The zero has no meaning; the line records the last error with which the listing ended.
    Note("find end", 0);
    Note("find close", m_s.CeFindClose(find));
    Note("find none", m_s.CeFindFirstFile(u"\\Backups\\*.zip", &entry));
    Note("mkdir", m_s.CeCreateDirectory(u"\\Up"));
    Note("mkdir again", m_s.CeCreateDirectory(u"\\Up"));
    // The new name is the folder that Handles writes into later.
    Note("move", m_s.CeMoveFile(u"\\Up", u"\\Upload"));
    Note("delete missing", m_s.CeDeleteFile(u"\\Upload\\none"));
  }

  void Handles() {
    // The file exists, so kSimOpenAlways opens it and does not create one.
    const uint32_t h = m_s.CeCreateFile(u"\\Backups\\Backup_20090101.exe", kSimGenericRead, kSimShareRead,
                                        kSimOpenAlways, 0);
    Note("open always", h != kSimInvalidValue);
    // The high part of a size of 70000 is 0, so the 9 shows whether the call writes it.
    uint32_t high = 9;
    Note("size", m_s.CeGetFileSize(h, &high));
    Note("high", high);
    int32_t distanceHigh = 0;
    // The position becomes 70000 - 36 = 69964, so the read of 40 bytes below finds only 36 left.
    Note("seek end", m_s.CeSetFilePointer(h, -36, nullptr, kSimFileEnd));
    char tail[40] = {};
    uint32_t done = 0;
    Note("read", m_s.CeReadFile(h, tail, 40, &done));
    // The buffer is cut at the count that was read, since file data need not end in a null.
    m_text += std::string(tail, done) + "\n";
    // The high part is set within the argument and its address passed on. High -1 with low -1 is
    // the 64-bit distance -1, a position before the start of the file.
    Note("seek negative", m_s.CeSetFilePointer(h, -1, &(distanceHigh = -1), kSimFileBegin));
    // High 1 and low 5 make 4294967301, beyond both 32 bits and the end of the file.
    Note("seek 64", m_s.CeSetFilePointer(h, 5, &(distanceHigh = 1), kSimFileBegin));
    Note("high part", static_cast<uint32_t>(distanceHigh));
    uint64_t c = 0, w = 0;
    // The null leaves out the access time, so an optional result that is not wanted is covered.
    Note("times", m_s.CeGetFileTime(h, &c, nullptr, &w));
    Note("creation", c);
    Note("read null", m_s.CeReadFile(h, nullptr, 4, &done));
    Note("close", m_s.CeCloseHandle(h));
    Note("close again", m_s.CeCloseHandle(h));
    const uint32_t f = m_s.CeCreateFile(u"\\Upload\\n.bin", kSimGenericWrite, 0, kSimCreateNew, 0);
    Note("create", f != kSimInvalidValue);
    Note("write", m_s.CeWriteFile(f, "0123456789", 10, &done));
    Note("written", done);
    const uint64_t when = 128752776000000000ull;
    Note("set times", m_s.CeSetFileTime(f, &when, nullptr, nullptr));
    // Together with the next call this cuts the file from 10 bytes to 4.
    Note("seek 4", m_s.CeSetFilePointer(f, 4, nullptr, kSimFileBegin));
    Note("set end", m_s.CeSetEndOfFile(f));
    // The file is still open here with no sharing; the same delete is tried again after the close,
    // so both answers are compared.
    Note("delete open", m_s.CeDeleteFile(u"\\Upload\\n.bin"));
    Note("close", m_s.CeCloseHandle(f));
    Note("delete", m_s.CeDeleteFile(u"\\Upload\\n.bin"));
    // Opens the fixture's entry whose name is "..\x.exe", inside \Backups.
    const uint32_t hostile =
        m_s.CeCreateFile(u"\\Backups\\..\\x.exe", kSimGenericRead, 0, kSimOpenExisting, 0);
    Note("read hostile", m_s.CeReadFile(hostile, tail, 40, &done));
    m_text += std::string(tail, done) + "\n";
  }

  void Misc() {
    SSimProcessInfo info;
    // The program may still be running when this call returns, so the test waits for it before it
    // looks at the run.
    Note("process",
         m_s.CeCreateProcess(u"\\bin\\restore.exe", u"/external_open \"\\Backups\\..\\x.exe\"", &info));
    Note("close process", m_s.CeCloseHandle(info.process));
    Note("process missing", m_s.CeCreateProcess(u"\\bin\\none.exe", nullptr, &info));
    Note("metrics", static_cast<uint32_t>(m_s.CeGetSystemMetrics(kSimSmCxScreen)));
    // Nothing can follow this but a call that shows what a session answers after its end.
    Note("uninit", m_s.CeRapiUninit());
    Note("after uninit", m_s.CeGetFileAttributes(u"\\"));
  }

  ISimSession& m_s;
  std::string m_text;
};

using WireSessionTest = WireTest;

TEST_F(WireSessionTest, ARemoteSessionAnswersAsALocalOne) {
  std::string error;
  auto local = CSimDevice::Create(m_temp + u"\\local", &error);
  ASSERT_TRUE(local && RunSimScript(*local, kFixture, &error)) << error;
  // Add answers 0 on failure, so 0 is never a device's id.
  ASSERT_NE(m_hub->Add("dev1", m_temp + u"\\remote", kFixture, true, &error), 0u) << error;
  auto localSession = local->CreateSession();
  ASSERT_EQ(localSession->CeRapiInit(), kSimHrOk);
  const std::string expected = CTranscript(*localSession).Run();
  CWireClient client(m_address);
  ASSERT_EQ(client.Enum(), std::vector<uint32_t>{1});
  auto remote = client.OpenSession(1);
  ASSERT_TRUE(remote);
  ASSERT_EQ(remote->CeRapiInit(), kSimHrOk);
  // One comparison covers the results, the last errors and the data read, as both transcripts are
  // plain text in the same order of calls.
  EXPECT_EQ(CTranscript(*remote).Run(), expected);
  EXPECT_NE(expected.find("hostile"), std::string::npos);
  ASSERT_TRUE(Device("dev1")->WaitProgramsIdle(10000));
  // The path reached the program as it was written, not shortened to \x.exe.
  EXPECT_EQ(Device("dev1")->ProgramRuns()[0].targetPath, u"\\Backups\\..\\x.exe");
}

TEST_F(WireSessionTest, DevicesAreEnumeratedAndDescribed) {
  CWireClient client(m_address);
  EXPECT_TRUE(client.Enum().empty());
  Control("add a connected=no");
  Control("add b");
  Control("@b device name=Bee platform=SmartPhone os=6.1 id={00000001-0002-0003-0405-060708090a0b}");
  Control("@a connect");
  // Device a has id 1 but connected only after b, which was connected when it was added.
  EXPECT_EQ(client.Enum(), (std::vector<uint32_t>{2, 1}));  // first connected first
  SSimFacts facts;
  ASSERT_TRUE(client.Info(2, &facts));
  EXPECT_EQ(facts.name, u"Bee");
  EXPECT_EQ(facts.platform, u"SmartPhone");
  EXPECT_EQ(facts.osMajor, 6u);
  EXPECT_EQ(facts.id.Data4[7], 0x0b);
  EXPECT_EQ(client.Status(2), 1);
  // The fault answers one question with 0 although b is still connected. The 0 after the
  // disconnect below is the real state.
  Control("@b fault status status=0 count=1");
  EXPECT_EQ(client.Status(2), 0);
  Control("@b disconnect");
  EXPECT_EQ(client.Status(2), 0);
  EXPECT_FALSE(client.Info(2, &facts));
  EXPECT_FALSE(client.OpenSession(2));
  // An id that was never given out answers like a device that is not connected.
  EXPECT_EQ(client.Status(77), 0);
  EXPECT_EQ(client.Enum(), std::vector<uint32_t>{1});
}

TEST_F(WireSessionTest, NoticesArriveForEveryChange) {
  Control("add a connected=no");
  std::mutex mutex;
  std::condition_variable heard;
  std::vector<std::pair<uint32_t, bool>> notices;
  CWireListener listener;
  ASSERT_TRUE(listener.Start(m_address, [&](uint32_t id, bool connected) {
    // The observer runs on the listener's thread, so the list is guarded by the mutex that the
    // test holds while it reads.
    std::lock_guard<std::mutex> lock(mutex);
    notices.emplace_back(id, connected);
    heard.notify_all();
  }));
  Control("@a connect");
  Control("add b");  // an added device is no change
  Control("@b disconnect");
  Control("@a disconnect");
  std::unique_lock<std::mutex> lock(mutex);
  // The condition is checked before waiting, so notices that came before this line are counted and
  // not missed.
  ASSERT_TRUE(heard.wait_for(lock, std::chrono::seconds(10), [&] { return notices.size() >= 3; }));
  EXPECT_EQ(notices, (std::vector<std::pair<uint32_t, bool>>{{1, true}, {2, false}, {1, false}}));
  // Stop joins the listener's thread, and an observer waiting for this mutex would never let it
  // end.
  lock.unlock();
  listener.Stop();
}

TEST_F(WireSessionTest, TheFlatInitWaitsForADeviceUntilCancelled) {
  Control("add a connected=no");
  CWireClient client(m_address);
  // This flag is read while the other thread runs, so it is atomic; hr is plain and read only
  // after the join.
  std::atomic<bool> returned{false};
  uint32_t hr = 99;
  std::unique_ptr<CWireSession> session = client.OpenFlatSession();
  ASSERT_TRUE(session);
  std::thread waiter([&] {
    hr = session->WaitFlatInit();
    returned = true;
  });
  // Answered once the init is waiting. Without it the check below could pass just because the
  // thread had not begun yet.
  Control("wait-init");
  EXPECT_FALSE(returned.load());
  Control("connect");
  waiter.join();
  ASSERT_EQ(hr, kSimHrOk);
  EXPECT_EQ(session->CeGetFileAttributes(u"\\Temp"), kSimAttrDirectory);  // initialised already
  // With init-hang the wait goes on while a device is there, until cancelled.
  Control("fault init-hang count=1");
  std::unique_ptr<CWireSession> hanging = client.OpenFlatSession();
  std::thread waiting([&] { hr = hanging->WaitFlatInit(); });
  Control("wait-call fault");  // the wait has met the fault
  // The wait is blocked on its connection, and cancelling from this thread makes the call fail,
  // which WaitFlatInit turns into kSimHrFail.
  hanging->Cancel();
  waiting.join();
  EXPECT_EQ(hr, kSimHrFail);
  Control("fault initex-silent count=1");
  // The fault counts one question, so the first is told to be silent and the next gets the normal
  // mode.
  EXPECT_EQ(client.FlatInitMode(), kFlatSilent);
  EXPECT_EQ(client.FlatInitMode(), kFlatProceed);
  Control("fault initex-fail");
  EXPECT_EQ(client.FlatInitMode(), kFlatFail);
}

// A read of the first device held at a gate, then ended by end(): the read
// fails as a lost device's does.
void ExpectHeldReadFails(WireTest& test, const std::function<void()>& end) {
  test.Control("add a");
  test.Control("file \\big.bin size=200000");
  test.Control("fault gate gate=g block=1");
  CWireClient client(test.m_address);
  auto session = client.OpenSession(1);
  ASSERT_EQ(session->CeRapiInit(), kSimHrOk);
  const uint32_t h = session->CeCreateFile(u"\\big.bin", kSimGenericRead, kSimShareRead, kSimOpenExisting, 0);
  // The read blocks at the gate, so it needs a thread of its own while this one ends the device or
  // the host.
  std::thread reader([&] {
    std::vector<uint8_t> buffer(65536);
    uint32_t done = 0;
    EXPECT_FALSE(session->CeReadFile(h, buffer.data(), 65536, &done));
    EXPECT_EQ(session->CeGetLastError(), kSimErrNotConnected);
  });
  // Ending earlier could come before the read has begun, and then no waiting call would be tested.
  ASSERT_TRUE(test.Device("a")->WaitGateHeld("g", 10000));
  end();
  reader.join();
  // The loss is lasting: a later call on the same session fails with the same error and does not
  // wait.
  EXPECT_EQ(session->CeGetFileAttributes(u"\\big.bin"), kSimInvalidValue);
  EXPECT_EQ(session->CeGetLastError(), kSimErrNotConnected);
}

TEST_F(WireSessionTest, ABusySessionFailsWhenTheDeviceGoes) {
  ExpectHeldReadFails(*this, [this] { Control("disconnect"); });
}

TEST_F(WireSessionTest, StoppingTheHostEndsWaitingCallsAndLaterOnes) {
  ExpectHeldReadFails(*this, [this] { m_host->Stop(); });
  // No new connection can be made to the stopped host, and Enum gives an empty list for that.
  EXPECT_TRUE(CWireClient(m_address).Enum().empty());
}

}  // namespace
