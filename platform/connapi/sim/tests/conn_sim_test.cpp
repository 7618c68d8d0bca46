// The simulated phones: the script, the device list, scripted results, the
// installation's reports, cancel, gates and unplugging, and the log.

#include <gtest/gtest.h>

#include <thread>

#include "platform/connapi/connapi_values.h"
#include "platform/connapi/sim/conn_sim.h"

namespace {

// Drives a CConnSim through its API calls and its text commands, and compares result codes,
// returned records, progress reports and log lines with fixed expectations. SOpened runs a script,
// starts the library and opens a device-management handle; SInstalling builds on it with a file
// system on S1 and a registered callback. A test then makes its calls and reads the state back
// through Answer, the call names or the log. The literal handle numbers and live counts depend on
// the exact calls the fixtures make and on their order.
const char kTwoPhones[] =
    "phone S1 name=\"Ann's E61\" model=E61 type=0x02000020\n"
    "# a comment line\n"
    "phone S2 name=Communicator model=9300 maker=\"Other Maker\" type=0x02000100\n"
    "phone S3 name=Away type=0x01000001 connected=no\n";

// Uses a non-fatal check, so after a refused command the test goes on with whatever the answer
// holds; the failure message names the command and the simulator's error.
std::vector<std::string> Answer(CConnSim& sim, const std::string& command) {
  std::vector<std::string> answer;
  std::string error;
  EXPECT_TRUE(sim.Command(command, answer, error)) << command << ": " << error;
  return answer;
}

// A started library with a device-management handle.
struct SOpened {
  CConnSim sim;
  uint32_t dm = 0;
  explicit SOpened(const char* script) {
    std::string error;
    // The script runs before the first API call, so its phones and faults are in place when the
    // library starts.
    EXPECT_TRUE(sim.RunScript(script, error)) << error;
    EXPECT_EQ(sim.DmInitialize(kConnDmApiVersion), kConnResultOk);
    EXPECT_EQ(sim.OpenDm(dm), kConnResultOk);
  }
};

// Reads the list three times without freeing, so that the record count can be checked at the end.
TEST(ConnSim, TheDeviceListHoldsTheConnectedPhonesInTheOrderOfConnection) {
  SOpened opened(kTwoPhones);
  CConnSim& sim = opened.sim;
  uint32_t count = 0;
  EXPECT_EQ(sim.GetDeviceCount(opened.dm, count), kConnResultOk);
  EXPECT_EQ(count, 2u);
  std::vector<SSimPhoneFacts> phones;
  // Room for five is more than needed: only S1 and S2 come back, because S3 is scripted with
  // connected=no.
  ASSERT_EQ(sim.GetDevices(opened.dm, 5, phones), kConnResultOk);
  ASSERT_EQ(phones.size(), 2u);
  EXPECT_EQ(phones[0].serial, u"S1");
  EXPECT_EQ(phones[0].name, u"Ann's E61");
  // The script gives S1 no maker, so this is the default; S2 overrides it.
  EXPECT_EQ(phones[0].manufacturer, u"Nokia");
  EXPECT_EQ(phones[1].manufacturer, u"Other Maker");
  // Less room gets fewer records; replugging S1 puts it last.
  EXPECT_EQ(sim.GetDevices(opened.dm, 1, phones), kConnResultOk);
  EXPECT_EQ(phones.size(), 1u);
  Answer(sim, "disconnect S1");
  Answer(sim, "connect S3");
  Answer(sim, "connect S1");
  EXPECT_EQ(sim.GetDevices(opened.dm, 5, phones), kConnResultOk);
  ASSERT_EQ(phones.size(), 3u);
  EXPECT_EQ(phones[0].serial, u"S2");
  EXPECT_EQ(phones[1].serial, u"S3");
  EXPECT_EQ(phones[2].serial, u"S1");
  // Reusing the vector frees nothing in the simulator: the three reads gave out 2, 1 and 3
  // records, which makes 6 still live.
  EXPECT_EQ(Answer(sim, "live"), std::vector<std::string>{"records=6 infos=0 dm=1 fs=0"});
  EXPECT_EQ(sim.FreeDevices(6), kConnResultOk);
  // The call above gave back all six, so even one more is refused.
  EXPECT_EQ(sim.FreeDevices(1), kConnResultInvalidParameter);
  uint32_t type = 0;
  EXPECT_EQ(sim.GetDeviceType(opened.dm, u"S2", kConnDeviceInfoGeneral, type), kConnResultOk);
  EXPECT_EQ(type, kConnDeviceTypeS80);
  EXPECT_EQ(sim.GetDeviceType(opened.dm, u"S9", kConnDeviceInfoGeneral, type), kConnResultDeviceNotFound);
  // S2 exists, so the refusal comes from the unknown information kind 7 and not from the phone.
  EXPECT_EQ(sim.GetDeviceType(opened.dm, u"S2", 7, type), kConnResultInvalidParameter);
}

TEST(ConnSim, CallsNeedTheStartedLibraryAndAnOpenHandle) {
  SOpened opened(kTwoPhones);
  CConnSim& sim = opened.sim;
  uint32_t count = 0;
  // The library is running here, so a wrong handle gets its own error; after DmTerminate the
  // missing start is reported instead, even for a handle that was once good.
  EXPECT_EQ(sim.GetDeviceCount(opened.dm + 7, count), kConnResultInvalidHandle);
  EXPECT_EQ(sim.DmTerminate(), kConnResultOk);
  // A device manager left open when the library shut down can no longer be
  // used or closed.
  EXPECT_EQ(sim.GetDeviceCount(opened.dm, count), kConnResultNotInitialized);
  EXPECT_EQ(sim.CloseDm(opened.dm), kConnResultNotInitialized);
  EXPECT_EQ(sim.DmInitialize(29), kConnResultVersionNotSupported);
  uint32_t media = 1, fs = 0, id = 0;
  EXPECT_EQ(sim.OpenFs(u"S1", media, fs, id), kConnResultNotInitialized);
  // Refused calls are recorded as well as successful ones, and the first two entries come from the
  // SOpened constructor. Script lines leave no entry.
  EXPECT_EQ(sim.CallNames(), (std::vector<std::string>{"DMAPI_Initialize", "CONAOpenDM", "CONAGetDeviceCount",
                                                       "DMAPI_Terminate", "CONAGetDeviceCount", "CONACloseDM",
                                                       "DMAPI_Initialize", "CONAOpenFS"}));
  // Index 1 follows DMAPI_Initialize at index 0; the first handle given out is 1.
  EXPECT_EQ(sim.Log()[1], "CONAOpenDM dm=1 -> 0x0");
}

TEST(ConnSim, AFaultAnswersForItsCallAsOftenAsScripted) {
  SOpened opened("phone S1\nfault CONAGetDeviceCount result=0x80100011 count=2\n");
  CConnSim& sim = opened.sim;
  // Starts at 9 so that the check for 0 below proves the failing call wrote the count.
  uint32_t count = 9;
  EXPECT_EQ(sim.GetDeviceCount(opened.dm, count), kConnResultDeviceNotFound);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(sim.GetDeviceCount(opened.dm, count), kConnResultDeviceNotFound);
  // Both scripted answers are used up, so the third call reaches the real list with its one phone.
  EXPECT_EQ(sim.GetDeviceCount(opened.dm, count), kConnResultOk);
  EXPECT_EQ(count, 1u);
  // Without a count the fault keeps answering until clear-faults, which is why it is tried twice.
  Answer(sim, "fault CONAGetDevices result=5");
  std::vector<SSimPhoneFacts> phones;
  EXPECT_EQ(sim.GetDevices(opened.dm, 1, phones), 5u);
  EXPECT_EQ(sim.GetDevices(opened.dm, 1, phones), 5u);
  Answer(sim, "clear-faults");
  EXPECT_EQ(sim.GetDevices(opened.dm, 1, phones), kConnResultOk);
  // A count of its own, and records filled by a failing call: they are
  // given out all the same and must be freed.
  Answer(sim, "fault CONAGetDeviceCount result=0 value=0xFFFFFFFF count=1");
  EXPECT_EQ(sim.GetDeviceCount(opened.dm, count), kConnResultOk);
  EXPECT_EQ(count, 0xFFFFFFFFu);
  // With after=yes the list is filled first and the error returned afterwards.
  Answer(sim, "fault CONAGetDevices result=0x80100011 after=yes count=1");
  EXPECT_EQ(sim.GetDevices(opened.dm, 4, phones), kConnResultDeviceNotFound);
  EXPECT_EQ(phones.size(), 1u);
  // One record is from the successful read after clear-faults and one from the failing call just
  // made; the two reads that answered 5 gave out none.
  EXPECT_EQ(Answer(sim, "live"), std::vector<std::string>{"records=2 infos=0 dm=1 fs=0"});
}

TEST(ConnSim, BadScriptLinesAreRefusedWithTheirLine) {
  struct SCase {
    const char* script;
    const char* error;
  };
  const SCase cases[] = {
      {"phone S1\nphone S1\n", "line 2: phone S1 exists"},
      {"phone S1 colour=red\n", "line 1: unknown option colour"},
      {"phone S1 type=0x1g\n", "line 1: bad type"},
      {"install S9 steps=2\n", "line 1: install needs a known phone"},
      {"phone S1\ninstall S1 steps=0\n", "line 2: steps from 1 to 1000, delay at most 10000"},
      {"fault CONAFly result=1\n", "line 1: fault needs a call's name"},
      {"fault CONAOpenFS result=1 after=yes\n", "line 1: after only for CONAGetDevices"},
      {"fault CONAGetDevices result=1 value=2\n", "line 1: after only for CONAGetDevices"},
      {"phone \"S1\n", "line 1: unclosed quote"},
      {"dance\n", "line 1: dance: unknown command or phone"},
  };
  for (const SCase& c : cases) {
    // A fresh simulator for each case keeps a phone S1 made by one script from clashing with the
    // next.
    CConnSim sim;
    std::string error;
    EXPECT_FALSE(sim.RunScript(c.script, error)) << c.script;
    // Only the start of the message is compared, so the simulator may add detail after it.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.script;
  }
}

// An opened file system on S1 with the callback registered.
struct SInstalling : SOpened {
  uint32_t fs = 0;
  // The base constructor has already taken handle 1 for device management, so the file system gets
  // 2, the number seen in the log. The script must define a connected S1.
  explicit SInstalling(const char* script) : SOpened(script) {
    uint32_t media = kConnMediaDefault, id = 0;
    EXPECT_EQ(sim.FsInitialize(kConnFsApiVersion), kConnResultOk);
    EXPECT_EQ(sim.OpenFs(u"S1", media, fs, id), kConnResultOk);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(sim.RegisterNotify(fs, kConnCallbackRegister, true), kConnResultOk);
  }
  // Builds a complete, valid request, so a test changes just the field it is about.
  SSimInstallRequest Request() const {
    SSimInstallRequest request;
    request.fileSystem = fs;
    request.kind = kConnApplicationSis;
    request.fileName = u"app.sis";
    request.folder = u"C:\\Pkg\\";
    request.options = kConnInstallOptions;
    request.packageFound = true;
    // Three bytes, which the file listing later shows as size=3.
    request.package = {1, 2, 3};
    return request;
  }
};

TEST(ConnSim, AnInstallationReportsItsStepsAndStoresThePackage) {
  SInstalling installing("phone S1\ninstall S1 steps=4\n");
  std::vector<uint32_t> reports;
  const uint32_t result =
      installing.sim.Install(installing.Request(), [&](uint32_t state, uint32_t progress) {
        EXPECT_EQ(state, kConnStateInstalling);
        reports.push_back(progress);
        return kConnResultOk;
      });
  EXPECT_EQ(result, kConnResultOk);
  // One report opens the installation, then each of the 4 steps adds 25 percent: five reports, the
  // same number the log line gives.
  EXPECT_EQ(reports, (std::vector<uint32_t>{kConnProgressNone, 25, 50, 75, 100}));
  EXPECT_EQ(Answer(installing.sim, "installed S1"),
            std::vector<std::string>{"\"app.sis\" folder=\"C:\\Pkg\\\" kind=1 options=0x50010"});
  EXPECT_EQ(Answer(installing.sim, "files S1"),
            std::vector<std::string>{"\"C:\\Data\\Installs\\app.sis\" size=3"});
  EXPECT_EQ(installing.sim.Log().back(),
            "CONAInstallApplication fs=2 kind=1 \"app.sis\" options=0x50010 \"C:\\Pkg\\\" reports=5 -> 0x0");
}

TEST(ConnSim, FailedCancelledAndUnpluggedInstallationsInstallNothing) {
  struct SCase {
    const char* script;
    uint32_t cancelAt;  // the report that answers cancel (0: none)
    bool packageFound;
    uint32_t result;
    // Three steps make four reports when nothing interrupts them, counting the opening one.
    // Unplugging at step 2 leaves two, the opening report and that of step 1, so the phone goes
    // before step 2 reports. A missing package or a scripted fault ends the call before any
    // report.
    uint32_t reports;
  };
  const SCase cases[] = {
      {"install S1 steps=3 result=0x80100070", 0, true, kConnResultInstallFailed, 4},
      {"install S1 steps=3", 3, true, kConnResultCancelled, 3},
      {"install S1 steps=3", 1, true, kConnResultCancelled, 1},
      {"install S1 steps=3 disconnect-step=2", 0, true, kConnResultDeviceNotFound, 2},
      {"install S1 steps=3", 0, false, kConnResultFileNotFound, 0},
      {"fault CONAInstallApplication result=0x80100002", 0, true, kConnResultInvalidParameter, 0},
  };
  for (const SCase& c : cases) {
    // The joined string is a temporary, but it lives until the constructor has returned, and the
    // script has been run by then.
    SInstalling installing((std::string("phone S1\n") + c.script + "\n").c_str());
    SSimInstallRequest request = installing.Request();
    request.packageFound = c.packageFound;
    uint32_t reports = 0;
    const uint32_t result = installing.sim.Install(request, [&](uint32_t, uint32_t) {
      // The counter is raised before the comparison, so the first report is number 1 and a
      // cancelAt of 0 never matches.
      return ++reports == c.cancelAt ? kConnResultCancelled : kConnResultOk;
    });
    EXPECT_EQ(result, c.result) << c.script;
    EXPECT_EQ(reports, c.reports) << c.script;
    EXPECT_TRUE(Answer(installing.sim, "installed S1").empty()) << c.script;
  }
}

TEST(ConnSim, AnInstallationWaitsAtItsGateUntilReleased) {
  SInstalling installing("phone S1\ninstall S1 steps=2 gate=g gate-step=2\n");
  std::vector<uint32_t> reports;
  // Install blocks at the gate, so it needs a thread of its own while this one sends the commands.
  std::thread worker([&] {
    installing.sim.Install(installing.Request(), [&](uint32_t, uint32_t progress) {
      reports.push_back(progress);
      return kConnResultOk;
    });
  });
  Answer(installing.sim, "wait-gate g");
  // The worker is held at the gate now, so its vector can be read without a lock. The gate of step
  // 2 stands before that step's report: 50 has come, 100 has not.
  EXPECT_EQ(reports, (std::vector<uint32_t>{kConnProgressNone, 50}));
  Answer(installing.sim, "release g");
  Answer(installing.sim, "wait-call CONAInstallApplication");
  // The join makes the worker's last write visible before the vector is read again.
  worker.join();
  EXPECT_EQ(reports, (std::vector<uint32_t>{kConnProgressNone, 50, 100}));
  std::vector<std::string> answer;
  std::string error;
  // No installation stands at the gate any more, so the short wait must run out. Command is called
  // directly because Answer would count the refusal as a failure.
  EXPECT_FALSE(installing.sim.Command("wait-gate g ms=10", answer, error));
  EXPECT_EQ(error, "timeout");
}

}  // namespace
