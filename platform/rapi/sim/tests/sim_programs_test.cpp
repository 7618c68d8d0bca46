// The device programs' scripts: the lock file, the backup and its marker,
// the "ExternalBackup" registry values, and the restorer's record.

#include <cstring>

#include "platform/rapi/sim/sim_registry.h"
#include "platform/rapi/sim/tests/sim_test_util.h"

namespace {

constexpr const char16_t* kBackupProgram = u"\\Program Files\\Qor Backup\\QORBackup.exe";
constexpr const char16_t* kRestoreProgram = u"\\Program Files\\Qor Backup\\QORBackupRestore.exe";
// Both programs take this same file, so a running backup keeps the restorer from working and the
// other way round.
constexpr const char16_t* kLock = u"\\Temp\\QorBackup.lock";

// Holds one session for the whole test and reads the outcome as a client would: the lock file
// through that session, the reported values straight from the device. Reading the values does not
// go through m_session.
class SimProgramsTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // The scripts write their backups into this folder, so it is made before any program starts.
    Fixture("folder \\Backups\n");
    m_session = Session();
  }

  // The lock-file rule the tray program uses: idle when the lock file can be
  // deleted or is not there.
  bool IsIdle() {
    // The result of the deletion is ignored because the attributes decide: a held lock survives
    // the deletion and the answer is false, while a missing or closed one is gone afterwards.
    // Asking therefore removes a stale lock file, so a test that wants to see one must check the
    // attributes before it calls this.
    m_session->CeDeleteFile(kLock);
    return m_session->CeGetFileAttributes(kLock) == kSimInvalidValue;
  }

  // True means only that the process was created. Its script runs on by itself, and even a bad
  // command line shows up only in the run record, so callers wait for a gate or for the programs
  // to be idle before they check results.
  bool Start(const char16_t* program, const std::u16string& commandLine) {
    SSimProcessInfo info;
    return m_session->CeCreateProcess(program, commandLine.c_str(), &info);
  }

  // The ExternalBackup value as a number, a text, or "-" when absent.
  std::string Value(const char16_t* name) {
    uint32_t type = 0;
    std::string bytes;
    if (!m_device->GetRegValue(kSimHkeyLocalMachine, u"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup", name,
                               &type, &bytes)) {
      return "-";
    }
    // The number is copied out of the byte string rather than read through a cast pointer, which
    // would need suitable alignment. Any other type or length is treated as text below.
    if (type == kSimRegDword && bytes.size() == 4) {
      uint32_t value = 0;
      std::memcpy(&value, bytes.data(), 4);
      return std::to_string(value);
    }
    std::u16string text;
    // Text is stored as UTF-16 with the low byte first, so 0x64 0x00 becomes 'd'. The casts to
    // uint8_t keep bytes above 0x7F from being sign-extended into the other half. Zero units, such
    // as the terminator, are dropped, and a single odd byte at the end is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const char16_t c =
          static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
      if (c) text += c;
    }
    return JyxUtf16ToUtf8(text);
  }

  // Joins the four values in a fixed order so that one comparison checks them all: "1 1 - -" is a
  // finished backup, "- 1 1 -" a failed one without a text, and "- - - -" means nothing was
  // reported.
  std::string Protocol() {
    return Value(u"StoringFinished") + " " + Value(u"Finished") + " " + Value(u"CriticalError") + " " +
           Value(u"ErrorText");
  }

  // The size is tested first because size() - 36 would wrap around for shorter content, and
  // compare would then throw for a start position beyond the end.
  static bool EndsWithMarker(const std::string& content) {
    return content.size() >= 36 && content.compare(content.size() - 36, 36, kSimCompletionMarker) == 0;
  }

  std::unique_ptr<CSimSession> m_session;
};

// The gate freezes the backup half-way so that the working state can be checked without a race,
// and releasing it lets the same run finish. The 150000 bytes make three blocks: two of 65536 and
// one of 18928.
TEST_F(SimProgramsTest, ABackupHoldsTheLockWritesItsFileAndReportsFinished) {
  Fixture(
      "program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup size=150000 block=65536 gate=g "
      "gate-block=2\n");
  ASSERT_TRUE(IsIdle());
  ASSERT_TRUE(Start(kBackupProgram, u"/full_backup \"\\Backups\\Backup_20091231.exe\""));
  ASSERT_TRUE(m_device->WaitGateHeld("g", 10000));
  // Working: the lock file is held, the backup lacks its marker, nothing is reported.
  EXPECT_FALSE(IsIdle());
  // Has to follow IsIdle directly, since it reads the error left by the last call made there.
  EXPECT_EQ(m_session->CeGetLastError(), 0u);  // the attributes were found
  EXPECT_FALSE(m_session->CeDeleteFile(kLock));
  EXPECT_EQ(m_session->CeGetLastError(), kSimErrSharingViolation);
  // The gate stops the program before block 2, so just the first block has been written.
  EXPECT_EQ(Content(u"\\Backups\\Backup_20091231.exe").size(), 65536u);
  EXPECT_EQ(Protocol(), "- - - -");
  m_device->ReleaseGate("g");
  ASSERT_TRUE(m_device->WaitProgramsIdle(10000));
  // Waiting for the program to end comes first, because the values are reported only once the
  // backup is done.
  EXPECT_EQ(Protocol(), "1 1 - -");
  const std::string backup = Content(u"\\Backups\\Backup_20091231.exe");
  // The marker is part of the requested size: the file is 150000 bytes long including the 36 bytes
  // at its end.
  EXPECT_EQ(backup.size(), 150000u);
  EXPECT_TRUE(EndsWithMarker(backup));
  // Asks for the attributes instead of calling IsIdle, which would itself delete a leftover lock
  // file and hide that the program had not done so.
  EXPECT_EQ(m_session->CeGetFileAttributes(kLock), kSimInvalidValue);  // removed by the program
  const auto runs = m_device->ProgramRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].result, "ok");
  EXPECT_EQ(runs[0].targetPath, u"\\Backups\\Backup_20091231.exe");
}

// The three ways a backup can go wrong: an error with a text, an error without one, and a program
// that disappears without reporting anything and leaves its lock file behind.
TEST_F(SimProgramsTest, BackupOutcomes) {
  struct Case {
    const char* options;
    const char* protocol;  // StoringFinished Finished CriticalError ErrorText
    const char* result;
    bool staleLock;  // the lock file stays behind (closed)
  } cases[] = {
      {"outcome=error text=\"Not enough memory\"", "- 1 1 Not enough memory", "error", false},
      {"outcome=error-silent", "- 1 1 -", "error", false},
      {"outcome=vanish", "- - - -", "vanish", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The program line is given again for the same path in each round, and the new options then
    // apply to the next start.
    Fixture((std::string("program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup size=200000 ") +
             c.options)
                .c_str());
    // A fresh target for each round, b1.exe to b3.exe, keeps the marker check from reading the
    // file of an earlier round.
    const std::u16string target = u"\\Backups\\b" + JyxUtf8ToUtf16(std::to_string(++n)) + u".exe";
    ASSERT_TRUE(Start(kBackupProgram, u"/full_backup \"" + target + u"\""));
    ASSERT_TRUE(m_device->WaitProgramsIdle(10000));
    EXPECT_EQ(Protocol(), c.protocol) << c.options;
    EXPECT_EQ(m_device->ProgramRuns().back().result, c.result) << c.options;
    // A failed backup never gets its marker.
    EXPECT_FALSE(EndsWithMarker(Content(target.c_str()))) << c.options;
    // Must stand before IsIdle, which deletes the stale lock file this line looks for.
    EXPECT_EQ(m_session->CeGetFileAttributes(kLock) != kSimInvalidValue, c.staleLock) << c.options;
    EXPECT_TRUE(IsIdle()) << c.options;  // a stale lock file is removed by the rule
    // Clears the values so that the next round starts from "- - - -"; otherwise the vanishing
    // program would seem to have reported the error of the round before. The results are not
    // checked, as some of the values were not written in a given round.
    for (const char16_t* name : {u"StoringFinished", u"Finished", u"CriticalError", u"ErrorText"}) {
      uint32_t key = 0;
      m_session->CeRegOpenKeyEx(kSimHkeyLocalMachine, u"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup", &key);
      m_session->CeRegDeleteValue(key, name);
      m_session->CeRegCloseKey(key);
    }
  }
}

TEST_F(SimProgramsTest, AHangingProgramKeepsTheDeviceBusyUntilStopped) {
  // The gate shows that the program runs and holds its lock.
  Fixture(
      "program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup size=100000 outcome=hang gate=g "
      "gate-block=1\n");
  ASSERT_TRUE(Start(kBackupProgram, u"/full_backup \"\\Backups\\h.exe\""));
  ASSERT_TRUE(m_device->WaitGateHeld("g", 10000));
  m_device->ReleaseGate("g");
  // The short wait is meant to run out: the gate is open again, but the program does not end by
  // itself.
  EXPECT_FALSE(m_device->WaitProgramsIdle(50));
  EXPECT_FALSE(IsIdle());
  // A second program cannot take the lock and ends at once.
  Fixture("program \"\\Program Files\\Qor Backup\\QORBackupRestore.exe\" restore\n");
  SSimProcessInfo info;
  // Creating the process succeeds although the lock is taken; the refusal appears only as
  // "no-lock" in the run record.
  ASSERT_TRUE(m_session->CeCreateProcess(kRestoreProgram, u"/external_open \"\\Backups\\h.exe\"", &info));
  // Waits for this one process, because waiting for all programs to be idle would time out on the
  // hanging one.
  ASSERT_TRUE(m_device->WaitProgramEnded(info.processId, 10000));
  m_device->StopPrograms();
  const auto runs = m_device->ProgramRuns();
  ASSERT_EQ(runs.size(), 2u);
  // StopPrograms leaves the result at "hang", whereas a single StopProgram on a hanging program
  // records "stopped", as a later test shows.
  EXPECT_EQ(runs[0].result, "hang");
  EXPECT_EQ(runs[1].result, "no-lock");
  EXPECT_EQ(Protocol(), "- - - -");
  EXPECT_TRUE(IsIdle());
}

// The run records are read by index in the order of the starts. The marker is looked for in the
// target file, so a partial or missing target gives false.
TEST_F(SimProgramsTest, TheRestorerRecordsItsPathAndTheMarker) {
  Fixture(
      "file \\Backups\\done.exe size=1000 marker=yes\n"
      "file \\Backups\\partial.exe size=1000\n"
      "program \"\\Program Files\\Qor Backup\\QORBackupRestore.exe\" restore blocks=2\n");
  ASSERT_TRUE(Start(kRestoreProgram, u"/external_open \"\\Backups\\done.exe\""));
  // Without this wait the next restorer could find the lock still held and end with "no-lock"
  // instead of recording its target.
  ASSERT_TRUE(m_device->WaitProgramsIdle(10000));
  ASSERT_TRUE(Start(kRestoreProgram, u"/external_open \"\\Backups\\partial.exe\""));
  ASSERT_TRUE(m_device->WaitProgramsIdle(10000));
  Fixture(
      "program \"\\Program Files\\Qor Backup\\QORBackupRestore.exe\" restore outcome=error text=Broken\n");
  ASSERT_TRUE(Start(kRestoreProgram, u"/external_open \"\\Backups\\missing.exe\""));
  // This run and the next follow without a wait, yet both must report the bad command line and not
  // a missing lock. The restorer accepts its own switch only, with the path in quotes.
  ASSERT_TRUE(Start(kRestoreProgram, u"/full_backup \"\\Backups\\done.exe\""));  // the other program's switch
  ASSERT_TRUE(Start(kRestoreProgram, u"/external_open \\Backups\\done.exe"));    // no quotes
  ASSERT_TRUE(m_device->WaitProgramsIdle(10000));
  const auto runs = m_device->ProgramRuns();
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].targetPath, u"\\Backups\\done.exe");
  EXPECT_TRUE(runs[0].targetHasMarker);
  EXPECT_EQ(runs[0].result, "ok");
  EXPECT_EQ(runs[1].targetPath, u"\\Backups\\partial.exe");
  EXPECT_FALSE(runs[1].targetHasMarker);
  EXPECT_EQ(runs[2].result, "error");
  EXPECT_EQ(runs[2].message, u"Broken");
  EXPECT_FALSE(runs[2].targetHasMarker);
  EXPECT_EQ(runs[3].result, "bad-command-line");
  EXPECT_EQ(runs[4].result, "bad-command-line");
  EXPECT_TRUE(IsIdle());
}

TEST_F(SimProgramsTest, ProgramsThatDoNotStartAndBackupsFromHostFiles) {
  const std::u16string source = m_temp + u"\\source.bin";
  {
    // The inner scope closes the host file before the fixture below names it as the source of the
    // backup.
    CJyxFile file;
    ASSERT_TRUE(file.Create(source.c_str()));
    ASSERT_TRUE(file.Write("archive bytes", 13));
  }
  Fixture(("program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup block=5 src=\"" +
           JyxUtf16ToUtf8(source) + "\"\n" + "program \\Windows\\broken.exe backup outcome=no-start\n")
              .c_str());
  SSimProcessInfo info;
  // The program exists as a file but is set not to start, so creation itself fails, unlike the
  // outcomes that appear only after a start.
  EXPECT_FALSE(m_session->CeCreateProcess(u"\\Windows\\broken.exe", u"/full_backup \"\\b.exe\"", &info));
  EXPECT_EQ(m_session->CeGetLastError(), kSimErrBadExeFormat);
  ASSERT_TRUE(Start(kBackupProgram, u"/full_backup \"\\Backups\\copy.exe\""));
  ASSERT_TRUE(m_device->WaitProgramsIdle(10000));
  // With block=5 the 13 source bytes are written as 5, 5 and 3. The copy equals the source
  // exactly; no marker is added to it.
  EXPECT_EQ(Content(u"\\Backups\\copy.exe"), "archive bytes");
  EXPECT_EQ(Protocol(), "1 1 - -");
}

// One run started and ended from outside, as the control channel does: the
// stopped run leaves its half-written backup and a stale lock file, and a
// later run goes on until it is stopped in turn.
TEST_F(SimProgramsTest, OneRunStartedAndStoppedFromOutside) {
  Fixture(
      "program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup size=300000 gate=g gate-block=2\n"
      "program \\Windows\\other.exe restore outcome=hang gate=h gate-block=1\n");
  uint32_t backup = 0;
  uint32_t other = 0;
  // RunProgram returns the error code itself, so no session and no last error are involved. A
  // folder is refused differently from a missing file.
  EXPECT_EQ(m_device->RunProgram(u"\\Windows\\missing.exe", u"", &backup), kSimErrFileNotFound);
  EXPECT_EQ(m_device->RunProgram(u"\\Windows", u"", &backup), kSimErrAccessDenied);
  ASSERT_EQ(m_device->RunProgram(kBackupProgram, u"/full_backup \"\\Backups\\s.exe\"", &backup), kSimOk);
  ASSERT_TRUE(m_device->WaitGateHeld("g", 10000));
  EXPECT_TRUE(m_device->StopProgram(backup));
  // Stopping works once per run: an ended run and an unknown id both give false.
  EXPECT_FALSE(m_device->StopProgram(backup));
  EXPECT_FALSE(m_device->StopProgram(12345));
  EXPECT_EQ(m_device->ProgramRuns()[0].result, "stopped");
  // No block size is given in this fixture, so the count at gate block 2 also shows the default
  // block of 65536 bytes.
  EXPECT_EQ(Content(u"\\Backups\\s.exe").size(), 65536u);
  EXPECT_EQ(Protocol(), "- - - -");
  // Checked by attributes so that the stale file stays in place: the next program has to take the
  // lock although the file is already there.
  EXPECT_NE(m_session->CeGetFileAttributes(kLock), kSimInvalidValue);

  ASSERT_EQ(m_device->RunProgram(u"\\Windows\\other.exe", u"/external_open \"\\Backups\\s.exe\"", &other),
            kSimOk);
  // The gate shows that it runs and holds the lock.
  ASSERT_TRUE(m_device->WaitGateHeld("h", 10000));
  m_device->ReleaseGate("h");
  EXPECT_FALSE(IsIdle());
  EXPECT_TRUE(m_device->StopProgram(other));
  EXPECT_EQ(m_device->ProgramRuns()[1].result, "stopped");
  EXPECT_TRUE(IsIdle());
}

}  // namespace
