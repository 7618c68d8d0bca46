// The download's decision rows: what the desktop file already holds decides
// where the copy starts, whether the file is cut, and whether it is moved
// aside. Each row checks the final bytes, the moved-aside file, where the
// writing started and the callbacks.

#include <gtest/gtest.h>

#include <string>

#include "sync/tests/sim_link.h"
#include "testkit/param_name.h"

namespace {

constexpr char16_t kDevicePath[] = u"\\Backups\\Backup_20090105.exe";
constexpr char16_t kTarget[] = u"D:\\B\\Backup_20090105.exe";
constexpr char16_t kAside[] = u"D:\\B\\Backup_20090105_1.exe";

// What the desktop holds before the download.
enum class EDesktop {
  // Not passed to DesktopBytes; the test puts no old file for it.
  None,          // no file
  Prefix,        // the first `length` bytes of the device file
  PrefixMarked,  // the same with its last 36 bytes the completion marker
  LastChanged,   // a prefix whose last byte differs
  FirstChanged,  // a prefix whose first byte differs
  Longer,        // the device file and 10 bytes more
};

struct SDownloadRow {
  const char* name;
  EDesktop desktop;
  uint64_t length;         // bytes of the prefix
  int64_t creationShift;   // desktop creation time minus the device's, in 100 ns
  bool keepsTimes;         // the desktop volume keeps creation times
  bool movedAside;         // the old file is at kAside afterwards
  // Resuming steps back 1024 bytes from the end of the old file, so 100000 bytes on the desktop
  // give 98976 here.
  int64_t firstWrite;      // offset of the first write into the target
  // The question comes up when the two creation times are more than two seconds apart: 0 for a
  // shift of 2 seconds, 1 for a shift of 3.
  int timeChecks;          // how often the volume was asked
};

class DownloadTest : public SimLinkTest, public ::testing::WithParamInterface<SDownloadRow> {};

// Builds the old desktop file from the device's bytes. PrefixMarked needs a length of at least 36
// and the two changed kinds at least 1, because the code counts from the ends without a check.
// Prefix takes the default branch and gets the cut bytes as they are.
std::string DesktopBytes(const SDownloadRow& row, const std::string& device) {
  std::string bytes = device.substr(0, size_t(row.length));
  switch (row.desktop) {
    case EDesktop::PrefixMarked:
      bytes.replace(bytes.size() - 36, 36, "E25890B3-443B-4277-815B-F25FBBB86242");
      break;
    case EDesktop::LastChanged:
      bytes.back() = char(bytes.back() ^ 0x5A);
      break;
    case EDesktop::FirstChanged:
      bytes[0] = char(bytes[0] ^ 0x5A);
      break;
    case EDesktop::Longer:
      // Replaces the prefix, so the row's length has no effect: the result is 200010 bytes.
      bytes = device + std::string(10, 'x');
      break;
    default:
      break;
  }
  return bytes;
}

TEST_P(DownloadTest, StartsWhereTheDesktopFileAllows) {
  const SDownloadRow& row = GetParam();
  Fixture("file \\Backups\\Backup_20090105.exe size=200000 marker=yes times=2009-01-05T10:00:00");
  const std::string device = DeviceContent(kDevicePath);
  const uint64_t created = DeviceCreation(kDevicePath);
  m_desktop.keepsCreationTime = row.keepsTimes;
  m_desktop.PutFolder(u"D:\\B");
  std::string old;
  if (row.desktop != EDesktop::None) {
    old = DesktopBytes(row, device);
    m_desktop.PutFile(kTarget, old, created + row.creationShift);
  }

  CRecordingCallback callback;
  EXPECT_EQ(m_link->DownloadFile(kDevicePath, kTarget, 7, &callback), COPY_OK);

  EXPECT_EQ(m_desktop.Content(kTarget), device);
  EXPECT_EQ(m_desktop.Has(kAside), row.movedAside);
  if (row.movedAside) {
    EXPECT_EQ(m_desktop.Content(kAside), old);
  }
  const CFakeDesktopFiles::SEntry* target = m_desktop.Get(kTarget);
  ASSERT_TRUE(target);
  bool wrote = false;
  // Empty writes are passed over, as they say nothing about where the copy began; the first one
  // with bytes decides.
  for (const CFakeDesktopFiles::SWrite& write : target->writes) {
    if (write.count == 0) continue;
    EXPECT_EQ(int64_t(write.offset), row.firstWrite);
    wrote = true;
    break;
  }
  // Without this a target that was never written to would pass, since the loop would check
  // nothing.
  EXPECT_TRUE(wrote);
  EXPECT_EQ(m_desktop.timeChecks, row.timeChecks);
  EXPECT_EQ(callback.events.back(), "f0");
  EXPECT_EQ(callback.events[callback.events.size() - 2], "p100");
  EXPECT_EQ(callback.lastContext, 7);
}

// Creation times count in units of 100 ns, so one second is 10,000,000 of them.
constexpr int64_t kSecond = 10000000;

class DownloadCaseTest : public SimLinkTest {};

// A changed last byte in a 100000 byte file has the target cut and copied from 0, but in a 200000
// byte file, as long as the device's, the old file is moved aside. A prefix ending in the marker
// counts as a finished backup of its own and is moved aside rather than continued.
INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadTest,
    ::testing::Values(
        SDownloadRow{"NoDesktopFile", EDesktop::None, 0, 0, true, false, 0, 0},
        SDownloadRow{"InterruptedCopyResumes", EDesktop::Prefix, 100000, 0, true, false, 100000 - 1024, 0},
        SDownloadRow{"ShortCopyStartsAtZero", EDesktop::Prefix, 1000, 0, true, false, 0, 0},
        SDownloadRow{"CopyOf1024StartsAtZero", EDesktop::Prefix, 1024, 0, true, false, 0, 0},
        SDownloadRow{"CreationWithinTwoSecondsResumes", EDesktop::Prefix, 100000, 2 * kSecond, true, false,
                     100000 - 1024, 0},
        SDownloadRow{"OtherCreationTimeMovesAside", EDesktop::Prefix, 100000, 3 * kSecond, true, true, 0, 1},
        SDownloadRow{"VolumeWithoutCreationTimesResumesByContent", EDesktop::Prefix, 100000, 600 * kSecond, false,
                     false, 100000 - 1024, 1},
        SDownloadRow{"VolumeWithoutCreationTimesStillChecksContent", EDesktop::FirstChanged, 100000, 600 * kSecond,
                     false, true, 0, 1},
        SDownloadRow{"LongerFileMovesAside", EDesktop::Longer, 0, 0, true, true, 0, 0},
        SDownloadRow{"OtherFirstBlockMovesAside", EDesktop::FirstChanged, 100000, 0, true, true, 0, 0},
        SDownloadRow{"FinishedShorterFileMovesAside", EDesktop::PrefixMarked, 100000, 0, true, true, 0, 0},
        SDownloadRow{"OtherLastBlockIsCutAndCopiedAgain", EDesktop::LastChanged, 100000, 0, true, false, 0, 0},
        SDownloadRow{"SameLengthOtherLastBlockMovesAside", EDesktop::LastChanged, 200000, 0, true, true, 0, 0},
        SDownloadRow{"WholeCopyWritesItsLastKilobyteAgain", EDesktop::Prefix, 200000, 0, true, false,
                     200000 - 1024, 0}),
    testkit::SParamName());

// Progress comes once per 65536 byte block, rounded down: 65536 of 200000 is 32 percent, 131072 is
// 65, 196608 is 98, and the short last block makes 100.
TEST_F(DownloadCaseTest, NewFileGetsTheDeviceTimesAndEveryBlockReports) {
  Fixture("file \\Backups\\Backup_20090105.exe size=200000 marker=yes times=2009-01-05T10:00:00");
  m_desktop.PutFolder(u"D:\\B");
  CRecordingCallback callback;
  EXPECT_EQ(m_link->DownloadFile(kDevicePath, kTarget, 3, &callback), COPY_OK);
  EXPECT_EQ(callback.Joined(), "p32 p65 p98 p100 f0");
  const CFakeDesktopFiles::SEntry* target = m_desktop.Get(kTarget);
  ASSERT_TRUE(target);
  for (uint64_t time : target->times) EXPECT_EQ(time, Time("2009-01-05T10:00:00"));
}

// With no bytes there is no block to report, so the finish is the sole callback; the file must
// still be created and get the device's time.
TEST_F(DownloadCaseTest, EmptyDeviceFileMakesAnEmptyFileWithoutProgress) {
  Fixture("file \\Backups\\Backup_20090105.exe text=\"\" times=2009-01-05T10:00:00");
  CRecordingCallback callback;
  EXPECT_EQ(m_link->DownloadFile(kDevicePath, kTarget, 0, &callback), COPY_OK);
  EXPECT_EQ(callback.Joined(), "f0");
  EXPECT_EQ(m_desktop.Content(kTarget), "");
  EXPECT_EQ(m_desktop.Get(kTarget)->times[0], Time("2009-01-05T10:00:00"));
}

// The first block is written before its progress call, so cancelling there leaves exactly 65536
// bytes, a prefix of the kind a later download can resume. A cancel gives a finish with code 8 and
// no error event.
TEST_F(DownloadCaseTest, CancelAfterTheFirstBlockKeepsThePartialFile) {
  Fixture("file \\Backups\\Backup_20090105.exe size=200000 marker=yes");
  CRecordingCallback callback;
  callback.cancelAt = 1;
  EXPECT_EQ(m_link->DownloadFile(kDevicePath, kTarget, 0, &callback), COPY_CANCELLED);
  EXPECT_EQ(callback.Joined(), "p32 f8");
  EXPECT_EQ(m_desktop.Content(kTarget), DeviceContent(kDevicePath).substr(0, 65536));
}

// The old file has neither the device's creation time nor its bytes, so it must be moved. With _1
// taken it goes to _2, and the file at _1 is not overwritten. This also runs the download without
// a callback.
TEST_F(DownloadCaseTest, TakenNumbersAreSkippedWhenMovingAside) {
  Fixture("file \\Backups\\Backup_20090105.exe size=1000 marker=yes times=2009-01-05T10:00:00");
  m_desktop.PutFile(kTarget, "old", 1);
  m_desktop.PutFile(kAside, "first", 1);
  EXPECT_EQ(m_link->DownloadFile(kDevicePath, kTarget, 0, nullptr), COPY_OK);
  EXPECT_EQ(m_desktop.Content(u"D:\\B\\Backup_20090105_2.exe"), "old");
  EXPECT_EQ(m_desktop.Content(kAside), "first");
}

struct SFailureRow {
  const char* name;
  const char16_t* source;
  const char* fixture;  // extra fixture lines
  bool held;            // the link holds a device
  bool failMoves;
  // Bytes the desktop accepts before a write fails; -1 in the rows that do not test it. With
  // 100000 the first block of 65536 fits and the second does not, hence p32 before the error.
  int64_t writeRoom;
  int result;
  const char* events;
};

class DownloadFailureTest : public SimLinkTest, public ::testing::WithParamInterface<SFailureRow> {};

TEST_P(DownloadFailureTest, ReportsTheFailureOnceAndFinishes) {
  const SFailureRow& row = GetParam();
  Fixture("file \\Backups\\Backup_20090105.exe size=200000 marker=yes times=2009-01-05T10:00:00");
  if (*row.fixture) Fixture(row.fixture);
  m_source.held = row.held;
  m_desktop.failMoves = row.failMoves;
  m_desktop.writeRoom = row.writeRoom;
  // A file with another creation time and content forces the download to try the move that is set
  // to fail.
  if (row.failMoves) m_desktop.PutFile(kTarget, "another file", 1);
  CRecordingCallback callback;
  EXPECT_EQ(m_link->DownloadFile(row.source, kTarget, 0, &callback), row.result);
  EXPECT_EQ(callback.Joined(), row.events);
  // A failed move must end the download before the target is written, or the old file would be
  // lost.
  if (row.failMoves) {
    EXPECT_EQ(m_desktop.Content(kTarget), "another file");
  }
}

// The two read faults lie at 70000, inside the second block (65536 to 131071), so p32 has already
// gone out. A held device whose status is 0 gives the same result as no device.
INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadFailureTest,
    ::testing::Values(
        SFailureRow{"NoDevice", kDevicePath, "", false, false, -1, COPY_NO_DEVICE, "e1 f1"},
        SFailureRow{"NotConnectedNow", kDevicePath, "fault status status=0", true, false, -1, COPY_NO_DEVICE, "e1 f1"},
        SFailureRow{"MissingDeviceFile", u"\\Backups\\none.exe", "", true, false, -1, COPY_OPEN_FAILED, "e3 f3"},
        SFailureRow{"FourGigabytes", kDevicePath, "fault huge-size", true, false, -1, COPY_SOURCE_FAILED, "e5 f5"},
        SFailureRow{"DeviceTimes", kDevicePath, "fault time-error", true, false, -1, COPY_SOURCE_FAILED, "e5 f5"},
        SFailureRow{"DeviceRead", kDevicePath, "fault read-error at=70000", true, false, -1, COPY_SOURCE_FAILED, "p32 e5 f5"},
        SFailureRow{"ShortDeviceRead", kDevicePath, "fault short-read at=70000", true, false, -1, COPY_SOURCE_FAILED,
                    "p32 e5 f5"},
        SFailureRow{"DesktopWrite", kDevicePath, "", true, false, 100000, COPY_TARGET_FAILED, "p32 e6 f6"},
        SFailureRow{"MoveAsideFails", kDevicePath, "", true, true, -1, COPY_DESKTOP_TARGET_FAILED, "e2 f2"}),
    testkit::SParamName());

}  // namespace
