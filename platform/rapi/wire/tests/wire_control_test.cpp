// The control commands, sent over the control channel and answered once
// they have taken effect.

#include "foundation/sys/codepage.h"
#include "foundation/sys/file.h"
#include "platform/rapi/sim/sim_session.h"
#include "platform/rapi/wire/tests/wire_test_util.h"

namespace {

using WireControlTest = WireTest;

// Devices get the ids 1 and 2 in the order they are added. A command with "@key" goes to that
// device, one without goes to the first device added, here dev1.
TEST_F(WireControlTest, DevicesAreAddedAndChangedByCommands) {
  const std::u16string fixture = m_temp + u"\\phone.txt";
  {
    CJyxFile file;
    ASSERT_TRUE(file.Create(fixture.c_str()));
    const std::string text = "device name=Phone\nfile \\Backups\\a.exe size=100 marker=yes\n";
    ASSERT_TRUE(file.Write(text.data(), static_cast<uint32_t>(text.size())));
  }
  // The quotes keep the path one argument even if the temporary folder's name has spaces.
  Control("add dev1 fixture=\"" + JyxUtf16ToUtf8(fixture) + "\"");
  Control("add dev2 connected=no");
  EXPECT_EQ(Control("devices"), (std::vector<std::string>{"1 dev1 connected", "2 dev2 disconnected"}));
  Control("@dev2 connect");
  Control("disconnect");  // the first device added
  // The hub lists ids, not keys: dev1 has just been disconnected and dev2, which is 2, connected.
  EXPECT_EQ(m_hub->Connected(), std::vector<uint32_t>{2});
  Control("@dev2 reg HKLM Software\\X Value dword 7");
  // Type 4 is a dword, and its bytes are shown as stored, low byte first, so 7 becomes 07000000.
  EXPECT_EQ(Control("@dev2 reg-get HKLM Software\\X Value"), std::vector<std::string>{"type=4 07000000"});
  Control("@dev2 file \\n.txt text=hi");
  // Content is answered in hex: 'h' is 68 and 'i' is 69.
  EXPECT_EQ(Control("@dev2 content \\n.txt"), std::vector<std::string>{"6869"});
  // This goes to dev1, which is disconnected by now; the commands still reach its files.
  const auto stat = Control("stat \\Backups\\a.exe");
  ASSERT_EQ(stat.size(), 1u);
  // Only the start is compared, because the times that follow are not fixed by the fixture.
  EXPECT_EQ(stat[0].rfind("attributes=0x20 size=100 created=", 0), 0u) << stat[0];
  EXPECT_EQ(ControlError("add dev1"), "the device key 'dev1' is taken");
  EXPECT_EQ(ControlError("add ../x"), "add KEY [connected=yes|no] [fixture=FILE]");
  EXPECT_EQ(ControlError("add dev3 fixtrue=x"), "unknown option 'fixtrue'");
  EXPECT_EQ(ControlError("@nobody connect"), "no device 'nobody'");
  EXPECT_EQ(ControlError("@dev2 file \\n.txt sizes=1"), "unknown option 'sizes'");
  EXPECT_EQ(ControlError("@dev2 stat \\missing"), "no such entry");
  EXPECT_EQ(ControlError("frobnicate"), "unknown command 'frobnicate'");
  // Nothing ever waits at gate g on dev2, so the wait gives up after its one millisecond.
  EXPECT_EQ(ControlError("@dev2 wait-gate g ms=1"), "timeout");
}

TEST_F(WireControlTest, GatesFaultsProgramsAndTheLog) {
  Control("add dev1");
  Control("program \\p.exe backup size=70000 gate=g gate-block=2");
  auto device = Device("dev1");
  auto session = device->CreateSession();
  ASSERT_EQ(session->CeRapiInit(), kSimHrOk);
  SSimProcessInfo info;
  ASSERT_TRUE(session->CeCreateProcess(u"\\p.exe", u"/full_backup \"\\b.exe\"", &info));
  Control("wait-gate g");  // acknowledged only once the program waits there
  // The program is held at the gate and so still runs. The same wait without a limit of one
  // millisecond succeeds below, after the release.
  EXPECT_EQ(ControlError("wait-programs ms=1"), "timeout");
  Control("release g");
  Control("wait-programs");
  const auto programs = Control("programs");
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(programs[0], std::to_string(info.processId) + " ok \"\\p.exe\" \"\\b.exe\" marker=no \"\"");
  // With count=1 the fault is used up by the init on the next line. The second one has no count,
  // so it has to be cleared before an init can succeed again.
  Control("fault refuse-session count=1");
  EXPECT_EQ(device->CreateSession()->CeRapiInit(), kSimHrFail);
  Control("fault refuse-session");
  Control("clear-faults");
  EXPECT_EQ(device->CreateSession()->CeRapiInit(), kSimHrOk);
  // Without this the log would also list the inits and the process start, and the comparison with
  // a single line would fail.
  Control("clear-log");
  session->CeGetFileAttributes(u"\\b.exe");
  EXPECT_EQ(Control("log"), std::vector<std::string>{"s" + std::to_string(session->Id()) +
                                                     " CeGetFileAttributes \"\\b.exe\" -> 0x20 error 0"});
}

// A device program started and ended from the channel, a file grown and a
// file held open by "another program" on the device.
TEST_F(WireControlTest, ProgramsAppendsAndHoldsFromTheChannel) {
  Control("add dev1");
  Control("program \\p.exe backup size=200000 gate=g gate-block=2");
  Control("file \\Backups\\a.exe text=abc");
  // A doubled quote inside a quoted argument stands for one quote, so the program gets
  // /full_backup "\Backups\b.exe". The answer is one line with the process id, which the later
  // commands use.
  const auto started = Control("start-program \\p.exe \"/full_backup \"\"\\Backups\\b.exe\"\"\"");
  ASSERT_EQ(started.size(), 1u);
  Control("wait-gate g");
  // The program is stopped while it waits at the gate, so it cannot have finished: its run is
  // listed as stopped, not ok, and a second stop finds nothing running.
  Control("stop-program " + started[0]);
  const auto programs = Control("programs");
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(programs[0], started[0] + " stopped \"\\p.exe\" \"\\Backups\\b.exe\" marker=no \"\"");
  EXPECT_EQ(ControlError("stop-program " + started[0]), "no such running program");
  EXPECT_EQ(ControlError("start-program \\missing.exe x"), "not started (error 2)");

  Control("append \\Backups\\a.exe text=de");
  EXPECT_EQ(Control("content \\Backups\\a.exe"), std::vector<std::string>{"6162636465"});
  const auto hold = Control("hold \\Backups\\a.exe access=read-write share=read");
  ASSERT_EQ(hold.size(), 1u);
  auto session = Device("dev1")->CreateSession();
  ASSERT_EQ(session->CeRapiInit(), kSimHrOk);
  // The hold shares reading, so the request to read is not what clashes. The open itself shares
  // only reading, and the hold already has write access.
  EXPECT_EQ(session->CeCreateFile(u"\\Backups\\a.exe", kSimGenericRead, kSimShareRead, kSimOpenExisting, 0),
            kSimInvalidValue);
  EXPECT_EQ(session->CeGetLastError(), kSimErrSharingViolation);
  Control("release-file " + hold[0]);
  EXPECT_EQ(ControlError("release-file " + hold[0]), "no such hold");
  // Deleting works now that the hold is gone, which shows that release-file closed it.
  EXPECT_TRUE(session->CeDeleteFile(u"\\Backups\\a.exe"));
  EXPECT_EQ(ControlError("hold \\Backups\\a.exe share=all"),
            "hold PATH [access=read|write|read-write] [share=none|read|write|read-write]");
}

TEST_F(WireControlTest, OnlyTheTokenOpensTheChannel) {
  SWireAddress wrong = m_address;
  wrong.token = "not-the-token";
  CWireControlClient intruder;
  // The wrong token is tried with both greetings, the control one here and the one for sessions on
  // the next line.
  EXPECT_FALSE(intruder.Open(wrong));
  EXPECT_FALSE(CWireConnection::Open(wrong));
  std::vector<std::string> data;
  std::string error;
  // The command is sent although Open failed. It must report an error, and the empty hub below
  // shows that it had no effect.
  EXPECT_FALSE(intruder.Run("add dev1", &data, &error));
  EXPECT_EQ(error, "no answer");
  EXPECT_TRUE(m_hub->Devices().empty());
  // The fixture's own channel, opened before the refused ones, still answers.
  Control("ping");
}

}  // namespace
