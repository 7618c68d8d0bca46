// The upload: a new device file, a resumed one, a longer stale one that is
// cut, one of another creation time that is left alone, and the faults that
// must never pass for a finished copy.

#include <gtest/gtest.h>

#include <string>

#include "sync/tests/sim_link.h"
#include "testkit/param_name.h"

namespace {

constexpr char16_t kSource[] = u"D:\\B\\Backup_20090105.exe";
constexpr char16_t kDevicePath[] = u"\\Backups\\Backup_20090105.exe";
constexpr uint64_t kCreated = 0x01C96F0000000000ull;

class UploadTest : public SimLinkTest {
 protected:
  // A finished backup of size bytes on the desktop (a device pattern, so that
  // the device can hold its prefixes).
  std::string PutDesktopBackup(uint64_t size, bool marker = true) {
    Fixture(("file \\Patterns\\p.exe size=" + std::to_string(size) + (marker ? " marker=yes" : "")).c_str());
    const std::string bytes = DeviceContent(u"\\Patterns\\p.exe");
    m_desktop.PutFile(kSource, bytes, kCreated, kCreated + 1, kCreated + 2);
    return bytes;
  }
  void PutDevice(const std::string& bytes, uint64_t creation) {
    PutDeviceFile(u"\\Backups", u"Backup_20090105.exe", bytes, creation);
    m_source.device->ClearCalls();
  }
};

TEST_F(UploadTest, NewDeviceFileGetsTheDesktopTimes) {
  const std::string bytes = PutDesktopBackup(150000);
  Fixture("folder \\Backups");
  CRecordingCallback callback;
  EXPECT_EQ(m_link->UploadFile(kSource, kDevicePath, -2, &callback), COPY_OK);
  EXPECT_EQ(DeviceContent(kDevicePath), bytes);
  EXPECT_EQ(callback.Joined(), "p43 p87 p100 f0");
  EXPECT_EQ(callback.lastContext, -2);
  SSimFindData entry;
  ASSERT_EQ(m_source.device->Stat(kDevicePath, &entry), kSimOk);
  EXPECT_EQ(entry.creationTime, kCreated);
}

struct SUploadRow {
  const char* name;
  uint64_t deviceLength;  // bytes of the desktop file already on the device
  bool changeFirst;       // the device copy's first byte differs
  uint64_t stale;         // further bytes after them (a longer stale file)
  uint64_t written;       // bytes the upload writes
};

class UploadResumeTest : public UploadTest, public ::testing::WithParamInterface<SUploadRow> {};

TEST_P(UploadResumeTest, WritesFromWhereTheDeviceFileAllows) {
  const SUploadRow& row = GetParam();
  const std::string bytes = PutDesktopBackup(150000);
  std::string device = bytes.substr(0, size_t(row.deviceLength)) + std::string(size_t(row.stale), 'z');
  if (row.changeFirst) device[0] = char(device[0] ^ 1);
  PutDevice(device, kCreated);
  EXPECT_EQ(m_link->UploadFile(kSource, kDevicePath, 0, nullptr), COPY_OK);
  EXPECT_EQ(DeviceContent(kDevicePath), bytes);
  EXPECT_EQ(DeviceBytesWritten(), row.written);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UploadResumeTest,
    ::testing::Values(SUploadRow{"InterruptedCopyResumes", 100000, false, 0, 150000 - (100000 - 1024)},
                      SUploadRow{"ShortCopyStartsAtZero", 1024, false, 0, 150000},
                      SUploadRow{"OtherFirstBlockStartsAtZero", 100000, true, 0, 150000},
                      SUploadRow{"LongerStaleFileIsWrittenAndCut", 150000, false, 5000, 150000}),
    testkit::SParamName());

TEST_F(UploadTest, OtherCreationTimeLeavesTheDeviceFileAlone) {
  PutDesktopBackup(150000);
  PutDevice("someone else's file", kCreated + 1);
  CRecordingCallback callback;
  EXPECT_EQ(m_link->UploadFile(kSource, kDevicePath, 0, &callback), COPY_DEVICE_FILE_CONFLICT);
  EXPECT_EQ(callback.Joined(), "e4 f4");
  EXPECT_EQ(DeviceContent(kDevicePath), "someone else's file");
  EXPECT_EQ(DeviceBytesWritten(), 0u);
}

struct SUploadFault {
  const char* name;
  const char* fixture;
  bool marker;  // the desktop file is a finished backup
  int result;
};

class UploadFaultTest : public UploadTest, public ::testing::WithParamInterface<SUploadFault> {};

// A copy that would reach the restorer broken is a failure, never a success.
TEST_P(UploadFaultTest, BrokenCopyIsAFailure) {
  const SUploadFault& row = GetParam();
  PutDesktopBackup(150000, row.marker);
  Fixture("folder \\Backups");
  Fixture(row.fixture);
  CRecordingCallback callback;
  const int result = m_link->UploadFile(kSource, kDevicePath, 0, &callback);
  EXPECT_EQ(result, row.result);
  EXPECT_EQ(callback.events.back(), "f" + std::to_string(row.result));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UploadFaultTest,
    ::testing::Values(SUploadFault{"ShortWrite", "fault short-write at=70000", true, COPY_TARGET_FAILED},
                      SUploadFault{"DeviceGoesAway", "fault disconnect block=1", true, COPY_TARGET_FAILED},
                      SUploadFault{"NotAFinishedBackup", "# nothing", false, COPY_TARGET_FAILED},
                      SUploadFault{"NotConnected", "fault status status=0", true, COPY_NO_DEVICE}),
    testkit::SParamName());

TEST_F(UploadTest, MissingDesktopFileAndCancel) {
  Fixture("folder \\Backups");
  CRecordingCallback missing;
  EXPECT_EQ(m_link->UploadFile(u"D:\\B\\none.exe", kDevicePath, 0, &missing), COPY_OPEN_FAILED);
  EXPECT_EQ(missing.Joined(), "e3 f3");

  PutDesktopBackup(150000);
  CRecordingCallback cancel;
  cancel.cancelAt = 1;
  EXPECT_EQ(m_link->UploadFile(kSource, kDevicePath, 0, &cancel), COPY_CANCELLED);
  EXPECT_EQ(cancel.Joined(), "p43 f8");
}

}  // namespace
