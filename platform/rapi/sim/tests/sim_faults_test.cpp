// Each fault of the connection, set through the fixture format.

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/rapi/sim/sim_registry.h"
#include "platform/rapi/sim/tests/sim_test_util.h"

namespace {

// Drives the faults of the simulated device from the caller's side: a test puts fault lines
// through Fixture, makes session calls and checks their results and last errors. SetUp leaves two
// large files and one session for the tests to share. A fault without a count stays in force until
// ClearFaults, so tests that set several clear them or let a count run out. Faults that block run
// on a second thread, while the test thread waits until the call is held, then releases, clears or
// disconnects. It joins that thread before it looks at plain variables the thread wrote.
constexpr uint32_t kBlock = 65536;

class SimFaultsTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // 200000 bytes are three full blocks (196608 bytes) and 3392 more. Offset 100000, used by most
    // read faults below, lies inside the second block, which runs from 65536 to 131072.
    Fixture("file \\big.bin size=200000\nfile \\other.bin size=200000\n");
    m_session = Session();
  }

  uint32_t OpenRead(const char16_t* path) {
    return m_session->CeCreateFile(path, kSimGenericRead, kSimShareRead, kSimOpenExisting, 0);
  }

  // Reads the file in 64 KiB blocks: how many bytes each call gave, -1 for a failed call.
  std::vector<int64_t> ReadBlocks(const char16_t* path, int blocks) {
    std::vector<int64_t> result;
    const uint32_t h = OpenRead(path);
    std::vector<uint8_t> buffer(kBlock);
    // The loop goes on after a failed read, so the later results show whether the fault is still
    // in force and where the position stayed.
    for (int i = 0; i < blocks; ++i) {
      uint32_t done = 0;
      // A failed call is stored as -1 because 0 is a valid result: a successful read at the end of
      // the file.
      result.push_back(m_session->CeReadFile(h, buffer.data(), kBlock, &done) ? int64_t{done} : -1);
    }
    // A caller that asks for the last error after ReadBlocks gets the one in force after this
    // close, not necessarily the one the read left.
    m_session->CeCloseHandle(h);
    return result;
  }

  std::unique_ptr<CSimSession> m_session;
};

TEST_F(SimFaultsTest, ReadFaultsCutOrFailTheBlockThatReachesTheirOffset) {
  // In the short-read row with count=1 the second read stops at 100000 and gives 100000 - 65536 =
  // 34464. The fault is then used up, so the third read runs to 165536 and the fourth gives the
  // 34464 bytes left before 200000.
  struct Case {
    const char* fault;
    std::vector<int64_t> blocks;  // of \big.bin: 65536, 65536, 65536, 3392 bytes without faults
  } cases[] = {
      {"fault read-error path=\\big.bin at=100000", {65536, -1, -1, -1}},
      // A failed read leaves the position where it was.
      {"fault read-error path=\\big.bin at=100000 count=1", {65536, -1, 65536, 65536}},
      // Past the offset the file seems to end there.
      {"fault short-read path=\\big.bin at=100000", {65536, 34464, 0, 0}},
      {"fault short-read path=\\big.bin at=100000 count=1", {65536, 34464, 65536, 34464}},
      {"fault short-read path=\\other.bin at=100000", {65536, 65536, 65536, 3392}},  // another file
      {"fault read-error at=0", {-1, -1, -1, -1}},                                   // every file
  };
  for (const Case& c : cases) {
    // Rows without a count would otherwise still act on the rows after them.
    m_device->ClearFaults();
    Fixture(c.fault);
    EXPECT_EQ(ReadBlocks(u"\\big.bin", 4), c.blocks) << c.fault;
  }
  m_device->ClearFaults();
  Fixture("fault read-error path=\\big.bin at=10");
  const uint32_t h = OpenRead(u"\\big.bin");
  char buffer[16];
  uint32_t done = 5;
  EXPECT_TRUE(m_session->CeReadFile(h, buffer, 10, &done));  // ends before the offset
  // The position is now 10, the fault's own offset, so a read of a single byte already reaches it.
  EXPECT_FALSE(m_session->CeReadFile(h, buffer, 1, &done));
  EXPECT_EQ(m_session->CeGetLastError(), kSimErrReadFault);
  // The read before this one gave 10 bytes, so the 0 shows that a failed read resets the count.
  EXPECT_EQ(done, 0u);
}

TEST_F(SimFaultsTest, AShortWriteStoresLessAndStillSucceeds) {
  Fixture("fault short-write path=\\Up\\copy.bin at=60");
  // The folder is made after the fault was set: a fault may name a path that does not exist yet.
  ASSERT_TRUE(m_session->CeCreateDirectory(u"\\Up"));
  const uint32_t h = m_session->CeCreateFile(u"\\Up\\copy.bin", kSimGenericWrite, 0, kSimCreateNew, 0);
  const std::string data(100, 'w');
  uint32_t done = 0;
  EXPECT_TRUE(m_session->CeWriteFile(h, data.data(), 100, &done));
  EXPECT_EQ(done, 60u);
  // The position is already at offset 60, so nothing is stored, yet the call still returns true. A
  // caller notices a short write only by comparing done with the size it asked for.
  EXPECT_TRUE(m_session->CeWriteFile(h, data.data(), 100, &done));
  EXPECT_EQ(done, 0u);
  m_session->CeCloseHandle(h);
  EXPECT_EQ(Content(u"\\Up\\copy.bin"), std::string(60, 'w'));
}

TEST_F(SimFaultsTest, TimeAndSizeFaults) {
  // Each fault names one file, and the other file serves as the control: big.bin keeps its normal
  // size and other.bin keeps its times.
  Fixture("fault time-error path=\\big.bin\nfault huge-size path=\\other.bin\n");
  uint64_t creation = 0;
  const uint32_t big = OpenRead(u"\\big.bin");
  EXPECT_FALSE(m_session->CeGetFileTime(big, &creation, nullptr, nullptr));
  EXPECT_EQ(m_session->CeGetLastError(), kSimErrGenFailure);
  uint32_t high = 0;
  EXPECT_EQ(m_session->CeGetFileSize(big, &high), 200000u);
  EXPECT_EQ(high, 0u);
  const uint32_t other = OpenRead(u"\\other.bin");
  EXPECT_TRUE(m_session->CeGetFileTime(other, &creation, nullptr, nullptr));
  EXPECT_EQ(m_session->CeGetFileSize(other, &high), 200000u);
  // The fault adds 2^32 to the size, so the low part stays 200000 and only the high part gives it
  // away. A caller that ignores the high part sees nothing unusual.
  EXPECT_EQ(high, 1u);
  SSimFindData entry;
  const uint32_t find = m_session->CeFindFirstFile(u"\\other.bin", &entry);
  EXPECT_EQ(entry.size, (1ull << 32) + 200000);
  m_session->CeFindClose(find);
}

TEST_F(SimFaultsTest, ADelayWaitsBeforeEveryBlock) {
  Fixture("fault delay path=\\big.bin ms=30 count=2");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadBlocks(u"\\big.bin", 4), (std::vector<int64_t>{65536, 65536, 65536, 3392}));
  // Two delayed blocks of 30 ms make at least 60 ms. Only the lower bound is checked, as a busy
  // machine can take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  // A disconnect ends a waiting call: without it this read would wait ten minutes.
  Fixture("fault delay ms=600000");
  std::thread reader([&] { EXPECT_EQ(ReadBlocks(u"\\other.bin", 1), std::vector<int64_t>{-1}); });
  // Nothing waits for the reader to get going, so the disconnect may come before its open or
  // during its delay. The read gives -1 both ways.
  m_device->Disconnect();
  reader.join();
}

TEST_F(SimFaultsTest, AGateHoldsItsBlockUntilReleased) {
  Fixture("fault gate gate=g1 path=\\big.bin block=2");
  // Atomic because the test thread looks at it while the reader is still running; result is read
  // only after the join and needs no lock.
  std::atomic<int> blocksDone{0};
  std::vector<int64_t> result;
  std::thread reader([&] {
    const uint32_t h = OpenRead(u"\\big.bin");
    std::vector<uint8_t> buffer(kBlock);
    for (int i = 0; i < 3; ++i) {
      uint32_t done = 0;
      result.push_back(m_session->CeReadFile(h, buffer.data(), kBlock, &done) ? int64_t{done} : -1);
      ++blocksDone;
    }
  });
  // Blocks count from 1, so the reader has one finished block when it is held at the second.
  // Without this wait the count below could be read too early.
  ASSERT_TRUE(m_device->WaitGateHeld("g1", 10000));
  EXPECT_EQ(blocksDone.load(), 1);
  m_device->ReleaseGate("g1");
  reader.join();
  EXPECT_EQ(result, (std::vector<int64_t>{65536, 65536, 65536}));
  // A held block fails when the device goes away.
  Fixture("fault gate gate=g2 block=1");
  std::thread held([&] {
    EXPECT_EQ(ReadBlocks(u"\\other.bin", 1), std::vector<int64_t>{-1});
    EXPECT_EQ(m_session->CeGetLastError(), kSimErrNotConnected);
  });
  ASSERT_TRUE(m_device->WaitGateHeld("g2", 10000));
  m_device->Disconnect();
  held.join();
}

TEST_F(SimFaultsTest, ADisconnectFollowsItsBlock) {
  std::vector<bool> heard;
  m_device->SetConnectionListener([&](bool connected) { heard.push_back(connected); });
  // The block named in the fault still arrives whole; the connection is gone for the read after
  // it.
  Fixture("fault disconnect path=\\big.bin block=2");
  EXPECT_EQ(ReadBlocks(u"\\big.bin", 3), (std::vector<int64_t>{65536, 65536, -1}));
  EXPECT_EQ(m_session->CeGetLastError(), kSimErrNotConnected);
  EXPECT_FALSE(m_device->IsConnected());
  // One entry means that the listener heard of the loss once, although a further read failed after
  // it.
  EXPECT_EQ(heard, std::vector<bool>{false});
}

TEST_F(SimFaultsTest, SessionAndDeviceFaults) {
  Fixture(
      "fault refuse-session count=1\n"
      "fault status status=0 count=1\n"
      "fault init-hang count=1\n"
      "reg HKLM SOFTWARE\\Velmora\\Qor\\ExternalBackup Finished dword 1\n"
      "reg HKLM SOFTWARE\\Velmora\\Qor\\ExternalBackup CriticalError dword 0\n"
      "fault undeletable key=SOFTWARE\\Velmora\\Qor\\ExternalBackup value=Finished\n");
  // A refused session is still an object; the refusal shows in CeRapiInit, and later calls on it
  // fail as well.
  auto refused = m_device->CreateSession();
  EXPECT_EQ(refused->CeRapiInit(), kSimHrFail);
  EXPECT_EQ(refused->CeGetFileAttributes(u"\\"), kSimInvalidValue);
  auto accepted = m_device->CreateSession();
  EXPECT_EQ(accepted->CeRapiInit(), kSimHrOk);
  EXPECT_EQ(m_device->ConnectionStatus(), 0);  // connected all the same, without a notice
  EXPECT_TRUE(m_device->IsConnected());
  EXPECT_EQ(m_device->ConnectionStatus(), 1);
  // TakeFault uses up one count and tells whether there was one, so the second call finds nothing.
  // InitExFail was never set.
  EXPECT_TRUE(m_device->TakeFault(ESimFault::InitHang));
  EXPECT_FALSE(m_device->TakeFault(ESimFault::InitHang));
  EXPECT_FALSE(m_device->TakeFault(ESimFault::InitExFail));
  uint32_t key = 0;
  ASSERT_EQ(accepted->CeRegOpenKeyEx(kSimHkeyLocalMachine, u"SOFTWARE\\Velmora\\Qor\\ExternalBackup", &key),
            0u);
  // The name is given in another letter case than in the fixture, and the fault still matches it.
  EXPECT_EQ(accepted->CeRegDeleteValue(key, u"finished"), kSimErrAccessDenied);
  EXPECT_EQ(accepted->CeRegDeleteValue(key, u"CriticalError"), 0u);
  EXPECT_TRUE(m_device->GetRegValue(kSimHkeyLocalMachine, u"SOFTWARE\\Velmora\\Qor\\ExternalBackup",
                                    u"Finished", nullptr, nullptr));
}

// A device that hangs in CreateSession: the call waits until the faults are
// cleared (a session then) or the device goes (none); the firing is logged.
TEST_F(SimFaultsTest, SessionHangWaitsForClearingOrADisconnect) {
  Fixture("fault session-hang count=2\n");
  std::unique_ptr<CSimSession> first;
  std::thread opener([&] { first = m_device->CreateSession(); });
  // The firing is logged before the call starts to wait. Clearing the faults earlier could remove
  // the fault before the thread meets it, and the hang would go untested.
  ASSERT_TRUE(m_device->WaitForCall("fault", 10000));
  EXPECT_NE(LastCall("fault").find("session-hang"), std::string::npos);
  m_device->ClearFaults();
  opener.join();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->CeRapiInit(), kSimHrOk);

  Fixture("fault session-hang\n");
  // The firing from the first half is still in the log and would satisfy the next WaitForCall at
  // once.
  m_device->ClearCalls();
  std::unique_ptr<CSimSession> second;
  std::thread gone([&] { second = m_device->CreateSession(); });
  ASSERT_TRUE(m_device->WaitForCall("fault", 10000));
  m_device->Disconnect();
  gone.join();
  EXPECT_FALSE(second);
  // The disconnect also ends the session opened earlier, not just the call that was waiting.
  EXPECT_EQ(first->CeGetFileAttributes(u"\\"), kSimInvalidValue);
}

// A device object that hangs in GetConnectionStatus or GetDeviceInfo: the
// call waits until the faults are cleared (the answer then) or the device
// goes (status 0, no information); each firing is logged.
TEST_F(SimFaultsTest, DeviceHangWaitsForClearingOrADisconnect) {
  Fixture("fault device-hang count=2\n");
  // Starts as neither of the two answers, 0 and 1, so the value checked must come from the call.
  int32_t status = -1;
  std::thread asker([&] { status = m_device->ConnectionStatus(); });
  ASSERT_TRUE(m_device->WaitForCall("fault", 10000));
  EXPECT_NE(LastCall("fault").find("device-hang"), std::string::npos);
  m_device->ClearFaults();
  asker.join();
  EXPECT_EQ(status, 1);

  Fixture("fault device-hang count=1\n");
  m_device->ClearCalls();
  bool told = true;
  SSimFacts facts;
  std::thread gone([&] { told = m_device->DeviceInfo(&facts); });
  ASSERT_TRUE(m_device->WaitForCall("fault", 10000));
  m_device->Disconnect();
  gone.join();
  EXPECT_FALSE(told);
  // Used up: the device answers at once again.
  m_device->Connect();
  EXPECT_EQ(m_device->ConnectionStatus(), 1);
  EXPECT_TRUE(m_device->DeviceInfo(&facts));
}

}  // namespace
