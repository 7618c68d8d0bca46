// The desktop copy of a device backup through the engine: a desktop file of
// the same name, size and marker counts as synchronised only when it is
// that device file's copy, and Delete From Device compares the two byte for
// byte before it deletes the device file.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/sys/codepage.h"
#include "sync/copy_checks.h"
#include "sync/tests/engine_harness.h"
#include "testkit/param_name.h"

namespace {

constexpr char16_t kName[] = u"Backup_20091230.exe";
constexpr char16_t kDevicePath[] = u"\\Backups\\Backup_20091230.exe";
constexpr char16_t kCopyPath[] = u"D:\\B\\Backup_20091230.exe";
constexpr char16_t kAsidePath[] = u"D:\\B\\Backup_20091230_1.exe";

// size bytes of a finished backup: a pattern of seed, ending with the
// completion marker.
std::string BackupBytes(size_t size, uint32_t seed) {
  static const char kMarker[] = "E25890B3-443B-4277-815B-F25FBBB86242";
  std::string bytes(size - 36, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = char(state >> 24);
  }
  return bytes + kMarker;
}

// Hears the comparison; cancels after cancelAfter blocks (0: never), or once
// cancelWhen says so.
class CCompareRecorder : public IDeviceCompareProgress {
 public:
  std::vector<int> percents;
  size_t cancelAfter = 0;
  std::function<bool()> cancelWhen;

  void OnCompareProgress(int percent) override { percents.push_back(percent); }
  bool IsCompareCancelled() override {
    if (cancelWhen && cancelWhen()) return true;
    return cancelAfter != 0 && percents.size() > cancelAfter;
  }
  std::string Joined() const {
    std::string text;
    for (int percent : percents) text += (text.empty() ? "" : " ") + std::to_string(percent);
    return text;
  }
};

class DesktopCopyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Configure(DEVICE_MODE_AUTOMATIC);
  }
  // The device's backup: size bytes of seed, made at m_made.
  std::string PutDeviceBackup(size_t size, uint32_t seed) {
    const std::string bytes = BackupBytes(size, seed);
    PutDeviceFile(u"\\Backups", kName, bytes, m_made);
    return bytes;
  }
  std::string Status() {
    CJyxLockGuard guard(m_engine->GetLock());
    const CSyncedFile* item = FindSyncedFile(m_engine->GetSyncedFiles(), kName);
    return item ? JyxUtf16ToUtf8(GetSyncedItemStatusText(item).GetString()) : "(none)";
  }
  std::string DeleteFromDevice(IDeviceCompareProgress* progress = nullptr, std::string* reason = nullptr) {
    CString why;
    const ESyncedItemResult result = m_engine->DeleteFromDevice(Identity(kName), progress, &why);
    if (reason) *reason = JyxUtf16ToUtf8(why.GetString());
    return ItemResultName(result);
  }
  bool OnDevice() {
    SSimFindData entry;
    return m_source.device->Stat(kDevicePath, &entry) == kSimOk;
  }
  bool SettingsChangedPosted() const {
    for (const CScenarioHost::SMessage& message : m_host.queue) {
      if (message.message == WM_SYNC_SETTINGS_CHANGED) return true;
    }
    return false;
  }

  const uint64_t m_made = Time("2009-12-30T10:00:00");
  const uint64_t m_otherPhoneMade = Time("2009-12-30T11:30:00");
};

// Another phone's backup of that date in the desktop folder, of the same
// name, size and marker: by its creation time where the volume keeps it,
// else by a first or last block that differs, it is not this phone's copy.
// The row is not synchronised and Delete From Device refuses until the copy
// runs, which keeps the other file under a numbered name and fetches this
// phone's backup.
struct SOtherPhoneRow {
  const char* name;
  bool keepsCreationTime;
  bool otherCreationTime;
  size_t differsAt;  // the byte of the other backup that differs
};

class OtherPhoneTest : public DesktopCopyTest, public ::testing::WithParamInterface<SOtherPhoneRow> {};

TEST_P(OtherPhoneTest, OtherBackupIsKeptAsideAndThisOneCopied) {
  const SOtherPhoneRow& row = GetParam();
  m_desktop.keepsCreationTime = row.keepsCreationTime;
  const std::string mine = PutDeviceBackup(200000, 1);
  std::string other = mine;
  other[row.differsAt] = char(other[row.differsAt] ^ 0x21);
  m_desktop.PutFile(kCopyPath, other, row.otherCreationTime ? m_otherPhoneMade : m_made);

  ASSERT_EQ(Run("connect"), "3 7 8");
  EXPECT_EQ(Status(), "Not finished");
  EXPECT_EQ(DeleteFromDevice(), "no-desktop-copy");
  EXPECT_EQ(Run("copy"), "9");
  EXPECT_EQ(m_desktop.Content(kAsidePath), other);
  EXPECT_EQ(m_desktop.Content(kCopyPath), mine);
  EXPECT_EQ(m_desktop.Names(kDesktopFolder).size(), 2u);
  EXPECT_EQ(Status(), "Synchronized");
  m_host.queue.clear();
  EXPECT_EQ(DeleteFromDevice(), "done");
  EXPECT_FALSE(OnDevice());
}

INSTANTIATE_TEST_SUITE_P(
    Backups, OtherPhoneTest,
    ::testing::Values(SOtherPhoneRow{"OtherCreationTime", true, true, 70000},
                      SOtherPhoneRow{"OtherFirstBlockWhereTimesAreNotKept", false, false, 10},
                      SOtherPhoneRow{"OtherLastBlockWhereTimesAreNotKept", false, false, 199000}),
    testkit::SParamName());

// A copy replaced by another backup of its size, which a scan tells only by
// its times: another phone's backup copied over the copy (another creation
// time; where the volume does not keep creation times, another last-write
// time), or the device file replaced by another backup. What was learnt of
// the copy is forgotten at the scan and learnt again: the row is not
// synchronised and Delete From Device refuses, and the copy keeps the
// earlier file under a numbered name and fetches the device file again.
struct SReplacedRow {
  const char* name;
  bool keepsCreationTime;
  bool onDevice;  // the device file is replaced, else the copy
  bool otherCreationTime;
  size_t differsAt;
};

class ReplacedFileTest : public DesktopCopyTest, public ::testing::WithParamInterface<SReplacedRow> {};

TEST_P(ReplacedFileTest, IsLearntAgain) {
  const SReplacedRow& row = GetParam();
  m_desktop.keepsCreationTime = row.keepsCreationTime;
  const std::string mine = PutDeviceBackup(200000, 1);
  ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  ASSERT_EQ(Status(), "Synchronized");
  std::string other = mine;
  other[row.differsAt] = char(other[row.differsAt] ^ 0x21);
  if (row.onDevice) {
    PutDeviceFile(u"\\Backups", kName, other, m_otherPhoneMade);
  } else {
    const uint64_t* times = m_desktop.Get(kCopyPath)->times;
    const uint64_t creation = row.otherCreationTime ? m_otherPhoneMade : times[0];
    const uint64_t lastWrite = row.otherCreationTime ? times[2] : m_otherPhoneMade;
    m_desktop.PutFile(kCopyPath, other, creation, times[1], lastWrite);
  }
  const std::string before = m_desktop.Content(kCopyPath);

  ASSERT_EQ(Run("tick"), "7 8");
  EXPECT_EQ(Status(), "Not finished");
  EXPECT_EQ(DeleteFromDevice(), "no-desktop-copy");
  EXPECT_EQ(Run("copy"), "9");
  EXPECT_EQ(m_desktop.Content(kAsidePath), before);
  EXPECT_EQ(m_desktop.Content(kCopyPath), DeviceContent(kDevicePath));
  EXPECT_EQ(Status(), "Synchronized");
}

INSTANTIATE_TEST_SUITE_P(
    Copies, ReplacedFileTest,
    ::testing::Values(SReplacedRow{"CopyOfAnotherCreationTime", true, false, true, 70000},
                      SReplacedRow{"CopyOfAnotherLastWriteWhereTimesAreNotKept", false, false, false, 10},
                      SReplacedRow{"DeviceFileOfAnotherCreationTime", true, true, true, 70000}),
    testkit::SParamName());

// A desktop file that is the device file's copy (as every copy this program
// made, also before it learnt to check, carries the device file's creation
// time) stays synchronised and is not copied again; where the volume does
// not keep creation times its end blocks are read once for the device file,
// not at every scan.
struct SCopyRow {
  const char* name;
  bool keepsCreationTime;
  int firstRunReads;  // CeReadFile calls of the first run: the scan's marker, and the blocks
};

class EarlierCopyTest : public DesktopCopyTest, public ::testing::WithParamInterface<SCopyRow> {};

TEST_P(EarlierCopyTest, StaysSynchronizedAndIsCheckedOnce) {
  const SCopyRow& row = GetParam();
  m_desktop.keepsCreationTime = row.keepsCreationTime;
  const std::string mine = PutDeviceBackup(200000, 1);
  m_desktop.PutFile(kCopyPath, mine, row.keepsCreationTime ? m_made : m_otherPhoneMade);
  m_source.device->ClearCalls();
  ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  EXPECT_EQ(Status(), "Synchronized");
  EXPECT_EQ(CallCount(*m_source.device, "CeReadFile"), row.firstRunReads);
  m_source.device->ClearCalls();
  ASSERT_EQ(Run("tick copy"), "7 8 9");
  EXPECT_EQ(CallCount(*m_source.device, "CeReadFile"), 1);
  EXPECT_EQ(Status(), "Synchronized");
  EXPECT_TRUE(m_desktop.Get(kCopyPath)->writes.empty());
  EXPECT_EQ(m_desktop.Names(kDesktopFolder).size(), 1u);
  EXPECT_EQ(m_desktop.timeChecks, 1);
}

INSTANTIATE_TEST_SUITE_P(Copies, EarlierCopyTest,
                         ::testing::Values(SCopyRow{"TimesKept", true, 1},
                                           SCopyRow{"TimesNotKept", false, 3}),
                         testkit::SParamName());

// A desktop file of the device file's name and size that cannot be read
// when the copy run checks it (held by another program): the read failure
// is told with the desktop's words, the row stays not synchronised, and
// the file is neither written nor moved; once it can be read, the check
// finds it is the copy.
TEST_F(DesktopCopyTest, UnreadableDesktopFileIsToldAsAReadFailure) {
  m_desktop.keepsCreationTime = false;
  const std::string mine = PutDeviceBackup(200000, 1);
  m_desktop.PutFile(kCopyPath, mine, m_otherPhoneMade);
  ASSERT_EQ(Run("connect"), "3 7 8");
  m_desktop.failReads = true;
  EXPECT_EQ(Run("copy"), "10");
  EXPECT_EQ(JyxUtf16ToUtf8(m_engine->GetSyncErrorText().GetString()),
            "Backup_20091230.exe could not be read from the desktop folder D:\\B.\nThe fake desktop failed.");
  EXPECT_EQ(Status(), "Not finished");
  EXPECT_TRUE(m_desktop.Get(kCopyPath)->writes.empty());
  EXPECT_EQ(m_desktop.Names(kDesktopFolder).size(), 1u);
  m_desktop.failReads = false;
  EXPECT_EQ(Run("tick copy"), "7 8 9");
  EXPECT_EQ(Status(), "Synchronized");
  EXPECT_TRUE(m_desktop.Get(kCopyPath)->writes.empty());
}

// One that is gone by the time the copy run checks it is simply copied.
TEST_F(DesktopCopyTest, DesktopFileGoneBeforeTheCheckIsCopied) {
  m_desktop.keepsCreationTime = false;
  const std::string mine = PutDeviceBackup(200000, 1);
  m_desktop.PutFile(kCopyPath, mine, m_otherPhoneMade);
  ASSERT_EQ(Run("connect"), "3 7 8");
  ASSERT_TRUE(m_desktop.Remove(kCopyPath));
  EXPECT_EQ(Run("copy"), "9");
  EXPECT_EQ(m_desktop.Content(kCopyPath), mine);
  EXPECT_EQ(Status(), "Synchronized");
}

// A desktop copy of the right name, size, marker and creation time whose
// middle differs from the device file: the device file rewritten in place
// (same size and times), or a resumed copy joined from two versions of it
// (the resume compares only its end blocks). Delete From Device compares,
// refuses and says so; the row is no longer synchronised, and the next run
// keeps the differing file under a numbered name and copies anew.
enum class EDiffer { RewrittenInPlace, JoinedResume };

struct SDifferRow {
  const char* name;
  EDiffer how;
};

class DifferingCopyTest : public DesktopCopyTest, public ::testing::WithParamInterface<SDifferRow> {};

TEST_P(DifferingCopyTest, IsNotDeletedAndIsCopiedAnew) {
  const std::string first = PutDeviceBackup(300000, 1);
  std::string second = first;
  second[100000] = char(second[100000] ^ 0x5A);
  if (GetParam().how == EDiffer::RewrittenInPlace) {
    ASSERT_EQ(Run("connect copy"), "3 7 8 9");
    PutDeviceFile(u"\\Backups", kName, second, m_made);
  } else {
    // The desktop disk fills at 200000 bytes; the device file is rewritten
    // before the copy resumes.
    m_desktop.writeRoom = 200000;
    ASSERT_EQ(Run("connect copy"), "3 7 8 10");
    m_desktop.writeRoom = -1;
    PutDeviceFile(u"\\Backups", kName, second, m_made);
    ASSERT_EQ(Run("tick copy"), "7 8 9");
  }
  const std::string spoilt = m_desktop.Content(kCopyPath);
  ASSERT_EQ(spoilt.size(), second.size());
  ASSERT_NE(spoilt, second);
  EXPECT_EQ(Status(), "Synchronized");

  m_host.queue.clear();
  CCompareRecorder progress;
  EXPECT_EQ(DeleteFromDevice(&progress), "copy-differs");
  EXPECT_EQ(progress.Joined(), "0 21");
  EXPECT_EQ(DeviceContent(kDevicePath), second);
  EXPECT_EQ(Status(), "Not finished");
  EXPECT_EQ(DeleteFromDevice(), "no-desktop-copy");
  EXPECT_TRUE(SettingsChangedPosted());
  EXPECT_EQ(Run("deliver copy"), "7 8 9");
  EXPECT_EQ(m_desktop.Content(kAsidePath), spoilt);
  EXPECT_EQ(m_desktop.Content(kCopyPath), second);
  EXPECT_EQ(Status(), "Synchronized");
  EXPECT_EQ(DeleteFromDevice(), "done");
  EXPECT_FALSE(OnDevice());
}

INSTANTIATE_TEST_SUITE_P(Copies, DifferingCopyTest,
                         ::testing::Values(SDifferRow{"RewrittenInPlace", EDiffer::RewrittenInPlace},
                                           SDifferRow{"JoinedResume", EDiffer::JoinedResume}),
                         testkit::SParamName());

// The equal copy: the device file is read once, every block heard, and
// deleted; the row keeps its desktop file.
TEST_F(DesktopCopyTest, EqualCopyIsComparedOnceAndDeleted) {
  PutDeviceBackup(300000, 1);
  ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  m_host.queue.clear();
  m_source.device->ClearCalls();
  CCompareRecorder progress;
  EXPECT_EQ(DeleteFromDevice(&progress), "done");
  EXPECT_EQ(progress.Joined(), "0 21 43 65 87 100");
  EXPECT_EQ(CallCount(*m_source.device, "CeReadFile"), 5);
  EXPECT_FALSE(OnDevice());
  EXPECT_EQ(Status(), "Desktop");
  EXPECT_TRUE(SettingsChangedPosted());
}

// A comparison that cannot be made whole: a device read that fails, a
// desktop copy that cannot be read (told as that, not as a missing copy), a
// device that stops answering, a cancel between blocks or while the device
// hangs. The delete is refused and told, the device file stays, and nothing
// changes in the list.
enum class EBreak {
  ReadFails,
  DesktopCannotBeRead,
  DeviceStopsAnswering,
  CancelBetweenBlocks,
  CancelWhileTheDeviceHangs
};

struct SBreakRow {
  const char* name;
  EBreak how;
  const char* result;
  const char* heard;
  const char* reason;
};

class BrokenComparisonTest : public DesktopCopyTest, public ::testing::WithParamInterface<SBreakRow> {};

TEST_P(BrokenComparisonTest, RefusesTheDelete) {
  const SBreakRow& row = GetParam();
  const std::string backup = PutDeviceBackup(300000, 1);
  ASSERT_EQ(Run("connect copy"), "3 7 8 9");
  CCompareRecorder progress;
  switch (row.how) {
    case EBreak::ReadFails:
      Fixture("fault read-error path=\\Backups\\Backup_20091230.exe at=140000");
      break;
    case EBreak::DesktopCannotBeRead:
      // Held by another program since it was listed.
      m_desktop.failReads = true;
      break;
    case EBreak::DeviceStopsAnswering:
      // Given up at the limit (a stop would count as a cancel): the
      // program's own, which the calls before the hang meet on a loaded
      // machine, and which the hang then takes whole.
      m_link->SetSessionCallLimit(kDeviceSessionCallLimitMs);
      Fixture("fault gate gate=g block=3");
      break;
    case EBreak::CancelBetweenBlocks:
      progress.cancelAfter = 2;
      break;
    case EBreak::CancelWhileTheDeviceHangs:
      // However long the limit, a cancel gives the hanging read up at once.
      m_link->SetSessionCallLimit(60000);
      Fixture("fault gate gate=g block=3");
      progress.cancelWhen = [this] { return m_source.device->WaitGateHeld("g", 0); };
      break;
  }
  m_host.queue.clear();
  std::string reason;
  {
    const CDeviceHangGuard guard(*m_source.device);
    EXPECT_EQ(DeleteFromDevice(&progress, &reason), row.result);
    EXPECT_FALSE(guard.Froze()) << "the comparison waited for the hanging device";
  }
  EXPECT_EQ(progress.Joined(), row.heard);
  EXPECT_EQ(reason, row.reason);
  m_source.device->ReleaseGate("g");
  ASSERT_TRUE(WaitUntilAnswering(*m_link));
  EXPECT_EQ(DeviceContent(kDevicePath), backup);
  EXPECT_EQ(Status(), "Synchronized");
  EXPECT_TRUE(m_host.queue.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, BrokenComparisonTest,
    ::testing::Values(
        SBreakRow{"ReadFails", EBreak::ReadFails, "not-compared", "0 21 43",
                  "Backup_20091230.exe could not be read from the device.\nThe device reported error 30."},
        SBreakRow{"DesktopCannotBeRead", EBreak::DesktopCannotBeRead, "not-compared", "",
                  "Backup_20091230.exe could not be read from the desktop folder D:\\B.\nThe fake desktop "
                  "failed."},
        SBreakRow{"DeviceStopsAnswering", EBreak::DeviceStopsAnswering, "not-compared", "0 21 43",
                  "The device did not answer in time. Nothing was changed on the device; please check its "
                  "connection and try again."},
        SBreakRow{"CancelBetweenBlocks", EBreak::CancelBetweenBlocks, "cancelled", "0 21 43", ""},
        SBreakRow{"CancelWhileTheDeviceHangs", EBreak::CancelWhileTheDeviceHangs, "cancelled", "0 21 43",
                  ""}),
    testkit::SParamName());

}  // namespace
