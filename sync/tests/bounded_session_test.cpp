// The link's operations over bounded sessions, against a simulated device
// that stops answering: while a session is made, in the middle of a copy, in
// the middle of a scan; a thread asked to stop waits only a little; a late
// answer of the device does nothing more; and over many comings, hangs and
// goings the link keeps no threads beyond its idle ones, none after its end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "foundation/bounded_calls.h"
#include "foundation/sys/cpu.h"
#include "sync/device_calls.h"
#include "sync/link_callbacks.h"
#include "sync/tests/sim_link.h"

namespace {

constexpr char16_t kDevicePath[] = u"\\Backups\\Backup_20090105.exe";
constexpr char16_t kTarget[] = u"D:\\B\\Backup_20090105.exe";

// The call meant to hang gets a short limit of its own, or is given up on
// once the device is seen hanging; every call that answers has the
// answering limits (SimLinkTest::UseAnsweringLimits).
class BoundedSessionTest : public SimLinkTest {
 protected:
  void TearDown() override {
    if (m_source.device) {
      m_source.device->ClearFaults();
      m_source.device->ReleaseGate("g");
    }
    if (m_link) WaitUntilAnswering(*m_link);
    SimLinkTest::TearDown();
  }
  // call() beside the test; -1 when it waited for the device (the device is
  // then let go on).
  int Beside(const std::function<int()>& call, const std::function<void()>& untilHung) {
    return CallBesideTheTest(call, untilHung, [this] {
      m_source.device->ClearFaults();
      m_source.device->ReleaseGate("g");
    });
  }
};

// The opening hangs: the operation reports no device at the limit, further
// ones give up at once without asking the device, and the session that comes
// late does nothing; once it has ended, the device is reached again.
TEST_F(BoundedSessionTest, OpeningThatHangsIsGivenUpAndALateSessionDoesNothing) {
  Fixture("folder \\Backups\nfault session-hang count=1");
  CSimDevice& device = *m_source.device;
  // The opening is the operation's first device call.
  m_link->SetSessionCallLimit(200);
  const int found = Beside([&] { return m_link->RemoteFileExists(u"\\Backups") ? 1 : 0; },
                           [&] { EXPECT_TRUE(device.WaitForCall("fault", kTestWaitMs)); });
  ASSERT_NE(found, -1) << "the operation waited for the hanging device";
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(m_link->HasCallsWaitingForTheDevice());
  const int sessions = CallCount(device, "CreateSession");
  CDeviceInfo info;
  EXPECT_FALSE(m_link->GetDeviceInfo(info));
  EXPECT_FALSE(m_link->IsDeviceIdle());
  EXPECT_EQ(CallCount(device, "CreateSession"), sessions);

  device.ClearFaults();
  ASSERT_TRUE(WaitUntilAnswering(*m_link));
  EXPECT_EQ(CallCount(device, "CeGetFileAttributes"), 0);
  UseAnsweringLimits();
  EXPECT_TRUE(m_link->RemoteFileExists(u"\\Backups"));
}

// A read that hangs in the middle of a download: the copy fails once the
// read is given up on, told as the device's failure, and the read that
// comes late is the last call of that session.
TEST_F(BoundedSessionTest, ReadThatHangsInACopyFailsTheCopyAndNothingFollowsIt) {
  Fixture("file \\Backups\\Backup_20090105.exe size=200000 marker=yes\nfault gate gate=g block=2");
  m_desktop.PutFolder(u"D:\\B");
  CSimDevice& device = *m_source.device;
  CRecordingCallback callback;
  const int result = Beside(
      [&] {
        const CGiveUpOnceHung giveUp(CGiveUpOnceHung::GateHeld(device, "g"));
        return m_link->DownloadFile(kDevicePath, kTarget, 0, &callback);
      },
      [&] { EXPECT_TRUE(device.WaitGateHeld("g", kTestWaitMs)); });
  ASSERT_NE(result, -1) << "the copy waited for the hanging device";
  EXPECT_NE(result, COPY_OK);
  EXPECT_NE(callback.Joined().find("f" + std::to_string(result)), std::string::npos) << callback.Joined();
  EXPECT_TRUE(m_link->HasCallsWaitingForTheDevice());
  const size_t before = device.Calls().size();
  device.ReleaseGate("g");
  ASSERT_TRUE(WaitUntilAnswering(*m_link));
  // The device logs a call once it has answered: of the session, the read
  // that hung, then the session's end and release, and nothing else.
  std::string after;
  const std::vector<SSimCall> calls = device.Calls();
  for (size_t i = before; i < calls.size(); ++i) {
    if (calls[i].session != 0) after += calls[i].op + " ";
  }
  EXPECT_EQ(after, "CeReadFile CeRapiUninit release ");
}

// A scan the device stops answering in has seen only part of the folder:
// it fails instead of pruning what it did not see.
TEST_F(BoundedSessionTest, ScanThatHangsMidwayFails) {
  Fixture(
      "file \\Backups\\Backup_20090101.exe size=1000 marker=yes\n"
      "file \\Backups\\Backup_20090102.exe size=1000 marker=yes\n"
      "fault gate gate=g block=2");
  CJyxLock lock;
  CRemoteFilesArray files;
  CSimDevice& device = *m_source.device;
  const int scanned = Beside(
      [&] {
        const CGiveUpOnceHung giveUp(CGiveUpOnceHung::GateHeld(device, "g"));
        return m_link->ScanRemoteFolder(lock, files, u"\\Backups") ? 1 : 0;
      },
      [&] { EXPECT_TRUE(device.WaitGateHeld("g", kTestWaitMs)); });
  for (int i = 0; i < files.GetCount(); ++i) delete files[i];
  ASSERT_NE(scanned, -1) << "the scan waited for the hanging device";
  EXPECT_EQ(scanned, 0);
}

bool AlwaysStopping(void*) {
  return true;
}

// A thread that is asked to stop waits for a hanging device only a little,
// however long the limit.
TEST_F(BoundedSessionTest, ThreadAskedToStopGivesUpAtOnce) {
  m_link->SetSessionCallLimit(60000);
  Fixture("folder \\Backups\nfault session-hang count=1");
  const int found = Beside(
      [&] {
        const CDeviceCallStopScope stop(AlwaysStopping, nullptr);
        return m_link->RemoteFileExists(u"\\Backups") ? 1 : 0;
      },
      [&] { EXPECT_TRUE(m_source.device->WaitForCall("fault", kTestWaitMs)); });
  EXPECT_EQ(found, 0) << "-1: the thread waited for the device although it was to stop";
  EXPECT_FALSE(CDeviceCallStopScope::IsStopRequested());
}

// The tray program's long run: a device comes and is used, stops answering
// (while a session is made, in its device object's calls, in the middle of
// a copy) and goes, again and again. The link keeps at most its idle
// threads meanwhile, and once it is destroyed the process has the threads
// it had before.
TEST_F(BoundedSessionTest, ADeviceThatComesHangsAndGoesAgainAndAgainLeavesNoThreads) {
  Fixture("file \\Backups\\Backup_20090105.exe size=100000 marker=yes");
  m_desktop.PutFolder(u"D:\\B");
  CSimDevice& device = *m_source.device;
  const SJyxGuid id = device.Facts().id;
  const char* const kHangs[] = {"session-hang", "device-hang", "gate gate=g block=2"};
  const uint32_t before = JyxCountProcessThreads();
  for (int cycle = 0; cycle < 24; ++cycle) {
    device.Connect();
    m_source.held = true;
    UseAnsweringLimits();
    CDeviceOf view(*m_link, id);
    ASSERT_TRUE(view.RemoteFileExists(kDevicePath)) << cycle;
    CDeviceInfo info;
    ASSERT_TRUE(m_link->GetDeviceInfo(info)) << cycle;

    Fixture((std::string("fault ") + kHangs[cycle % 3] + " count=1").c_str());
    CRecordingCallback copied;
    const std::u16string target = u"D:\\B\\" + std::u16string(1, char16_t(u'a' + cycle)) + u".exe";
    const CDeviceHangGuard guard(device);
    switch (cycle % 3) {
      case 0:
        // The delete's session is its first device call, and the hanging one.
        m_link->SetCallLimit(10);
        EXPECT_FALSE(m_link->DeleteDeviceFile(kDevicePath)) << cycle;
        break;
      case 1:
        // So is the view's question of who the device is.
        m_link->SetSessionCallLimit(10);
        EXPECT_FALSE(view.IsDeviceConnected()) << cycle;
        break;
      default: {
        // The read of the second block hangs, after the copy's first calls.
        const CGiveUpOnceHung giveUp(CGiveUpOnceHung::GateHeld(device, "g"));
        EXPECT_NE(m_link->DownloadFile(kDevicePath, target.c_str(), 0, &copied), COPY_OK) << cycle;
        break;
      }
    }
    EXPECT_FALSE(guard.Froze()) << cycle << ": the call waited for the hanging device";
    EXPECT_TRUE(m_link->HasCallsWaitingForTheDevice()) << cycle;
    // Gone: what waited for it ends.
    device.Disconnect();
    m_source.held = false;
    ASSERT_TRUE(WaitUntilAnswering(*m_link)) << cycle;
    device.ClearFaults();
  }
  // Back, and answering.
  device.Connect();
  m_source.held = true;
  UseAnsweringLimits();
  EXPECT_TRUE(CDeviceOf(*m_link, id).RemoteFileExists(kDevicePath));
  // Threads on their way out are waited for, well within the time an idle
  // thread waits for a call: one left idle is not taken for them.
  constexpr uint32_t kEndedWithinMs = kBoundedThreadIdleMs / 2;
  EXPECT_TRUE(
      WaitUntil([&] { return JyxCountProcessThreads() <= before + kBoundedIdleThreads; }, kEndedWithinMs))
      << JyxCountProcessThreads() << " threads, " << before << " before";
  m_link.reset();
  // An idle thread that the end reached late is joined once it has ended.
  EXPECT_TRUE(WaitUntil([] { return CBoundedCalls::LingeringThreadCount() == 0; }, kEndedWithinMs));
  // Joined threads leave the process's count once the system has ended them.
  EXPECT_TRUE(WaitUntil([&] { return JyxCountProcessThreads() == before; }, kEndedWithinMs))
      << JyxCountProcessThreads() << " threads, " << before << " before";
}

}  // namespace
