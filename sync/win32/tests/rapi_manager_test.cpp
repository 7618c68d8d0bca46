// CRAPIManager over the Remote API's COM server (CoCreateInstance of
// CLSID_RAPI, registered in the prefix) and the simulated devices of a device
// host in this process: start and stop, listeners, connection notices told
// apart by device, the tiers of what operations need, an operation's own
// device reference, the file delete with the device gone, and a download cut
// off and resumed into a real folder.

#include <windows.h>

#include <string>
#include <thread>

#include "foundation/sys/codepage.h"
#include "foundation/sys/win32/wide.h"
#include "platform/rapi/com/tests/com_test_util.h"
#include "platform/rapi/sim/sim_script.h"
#include "sync/tests/sim_link.h"
#include "sync/win32/desktop_files_win32.h"
#include "sync/win32/rapi_manager.h"
#include "sync/win32/rapi_session.h"

namespace {

class CTestListener : public CRAPIManager::IDeviceCallBack {
 public:
  void OnConnected() override { heard += "c"; }
  void OnDisconnected() override { heard += "d"; }
  std::string heard;
};

class RAPIManagerTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    UseAnsweringLimit();
  }
  void TearDown() override {
    m_manager.Uninit();
    ComTest::TearDown();
  }

  // The limit of this thread's device calls for calls that are to answer
  // (SetUp sets it): the program's own was seen missed on a loaded
  // machine. A test sets a short one only for the call meant to hang.
  void UseAnsweringLimit() { m_manager.SetCallLimit(kTestWaitMs); }

  // Pumps notices until listener has heard text.
  static bool HearsUntil(const CTestListener& listener, const std::string& text) {
    return PumpUntil([&] { return listener.heard == text; }, kTestWaitMs);
  }

  // The name the manager's device gives, "" without a connected one.
  std::string HeldName() {
    CDeviceInfo info;
    return m_manager.GetDeviceInfo(info) ? JyxUtf16ToUtf8(info.Name.GetString()) : "";
  }

  // A control command that must fail; its message.
  std::string ControlError(const std::string& command) {
    std::vector<std::string> data;
    std::string error;
    EXPECT_FALSE(m_control.Run(command, &data, &error)) << command;
    return error;
  }

  // The name a device object gives.
  static std::string NameOf(IRAPIDevice* device) {
    RAPI_DEVICEINFO info{};
    if (FAILED(device->GetDeviceInfo(&info))) return "";
    const std::string name = JyxUtf16ToUtf8(FromBstr(info.bstrName).GetString());
    SysFreeString(info.bstrName);
    SysFreeString(info.bstrPlatform);
    return name;
  }

  // The references device has, asked through the object itself.
  static ULONG References(IRAPIDevice* device) {
    device->AddRef();
    return device->Release();
  }

  CRAPIManager m_manager;
};

TEST_F(RAPIManagerTest, StartTakesTheFirstDeviceAndStopReleasesEverything) {
  Control("add a");
  Control("@a device name=Alpha platform=PocketPC os=5.1");
  Control("@a reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \"\\Apps\\Qor\"");
  m_manager.Init();
  EXPECT_EQ(m_manager.GetConnectedFlag(), 1);
  CTestListener listener;
  m_manager.AddDeviceCallBack(&listener);
  m_manager.AddDeviceCallBack(nullptr);
  EXPECT_EQ(listener.heard, "c");
  CDeviceInfo info;
  ASSERT_TRUE(m_manager.GetDeviceInfo(info));
  EXPECT_EQ(info.Name, CString(u"Alpha"));
  EXPECT_EQ(info.Platform, CString(u"PocketPC"));
  EXPECT_EQ(info.VersionMajor, 5u);
  EXPECT_EQ(info.Installed, 1);
  EXPECT_EQ(m_manager.GetDeviceBackupProgramPath(), CString(u"\\Apps\\Qor\\QORBackup.exe"));
  IRAPISession* session = nullptr;
  ASSERT_TRUE(m_manager.OpenSession(&session));
  EXPECT_EQ(session->CeGetFileAttributes(L"\\Temp"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  session->Release();

  m_manager.Uninit();
  EXPECT_EQ(m_manager.GetConnectedFlag(), 0);
  EXPECT_FALSE(m_manager.GetDeviceInfo(info));
  // The sink is gone from the desktop object: later notices reach nobody.
  Control("@a disconnect");
  Control("@a connect");
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(listener.heard, "c");
}

TEST_F(RAPIManagerTest, WithoutADeviceEveryOperationSaysSo) {
  Control("add a connected=no");
  m_manager.Init();
  CTestListener listener;
  m_manager.AddDeviceCallBack(&listener);
  EXPECT_EQ(listener.heard, "d");
  CDeviceInfo info;
  EXPECT_FALSE(m_manager.GetDeviceInfo(info));
  EXPECT_EQ(m_manager.GetDeviceInstallDir(), CString(u"\\Program Files\\Qor Backup"));
  EXPECT_FALSE(m_manager.IsDeviceIdle());
  EXPECT_FALSE(m_manager.RemoteFileExists(u"\\Temp"));
  EXPECT_FALSE(m_manager.StartFullBackup(u"\\Backups\\x.exe"));
  EXPECT_FALSE(m_manager.DeleteDeviceFile(u"\\Backups\\x.exe"));
  EXPECT_EQ(m_manager.DownloadFile(u"\\x.exe", u"C:\\x.exe", 0, nullptr), COPY_NO_DEVICE);
  IRAPISession* session = nullptr;
  EXPECT_FALSE(m_manager.OpenSession(&session));
  EXPECT_EQ(session, nullptr);

  // Without a desktop object at all, the same.
  m_manager.Uninit();
  m_manager.InitWithDesktop(nullptr);
  EXPECT_FALSE(m_manager.RemoteFileExists(u"\\Temp"));
}

TEST_F(RAPIManagerTest, SinkAnswersItsInterfaceAndIUnknown) {
  CRAPIManager::CRAPISink* sink = new CRAPIManager::CRAPISink;
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(sink->QueryInterface(IID_IRAPIDesktop, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(sink->QueryInterface(IID_IRAPISink, nullptr), E_POINTER);
  EXPECT_EQ(sink->QueryInterface(IID_IRAPISink, &out), S_OK);
  EXPECT_EQ(out, static_cast<IRAPISink*>(sink));
  EXPECT_EQ(sink->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(sink->AddRef(), 4u);
  // Without a manager the notices fail.
  EXPECT_EQ(sink->OnDeviceDisconnected(nullptr), E_FAIL);
  EXPECT_EQ(sink->Release(), 3u);
  EXPECT_EQ(sink->Release(), 2u);
  EXPECT_EQ(sink->Release(), 1u);
  EXPECT_EQ(sink->Release(), 0u);
}

TEST_F(RAPIManagerTest, NoticesReplaceTheDeviceAndDropOnlyOurs) {
  Control("add a");
  Control("@a device name=Alpha id={A1B2C3D4-0000-4000-8000-000000000001}");
  Control("add b connected=no");
  Control("@b device name=Beta id={A1B2C3D4-0000-4000-8000-000000000002}");
  m_manager.Init();
  CTestListener one;
  CTestListener two;
  m_manager.AddDeviceCallBack(&one);
  m_manager.AddDeviceCallBack(&two);
  Control("@b connect");
  ASSERT_TRUE(HearsUntil(two, "cc"));
  EXPECT_EQ(HeldName(), "Beta");
  // Alpha goes: its notice leaves Beta, which the next notice shows (no "d"
  // between).
  Control("@a disconnect");
  Control("@a connect");
  ASSERT_TRUE(HearsUntil(two, "ccc"));
  EXPECT_EQ(HeldName(), "Alpha");
  // A notice naming Beta by a connected device object leaves Alpha too.
  IRAPIDesktop* desktop = NewDesktop();
  IRAPIEnumDevices* devices = nullptr;
  ASSERT_EQ(desktop->EnumDevices(&devices), S_OK);
  IRAPIDevice* first = nullptr;
  IRAPIDevice* second = nullptr;
  devices->Next(&first);
  devices->Next(&second);
  devices->Release();
  ASSERT_TRUE(first && second);
  IRAPIDevice* beta = NameOf(first) == "Beta" ? first : second;
  ASSERT_EQ(NameOf(beta), "Beta");
  EXPECT_EQ(m_manager.OnDeviceDisconnected(beta), S_OK);
  EXPECT_EQ(m_manager.GetConnectedFlag(), 1);
  // Ours goes, also named by an object of its own; a notice without a device
  // drops whatever is held.
  m_manager.RemoveDeviceCallBack(&one);
  m_manager.RemoveDeviceCallBack(&one);
  Control("@a disconnect");
  ASSERT_TRUE(HearsUntil(two, "cccd"));
  EXPECT_EQ(m_manager.GetConnectedFlag(), 0);
  EXPECT_EQ(m_manager.OnDeviceConnected(beta), S_OK);
  EXPECT_EQ(HeldName(), "Beta");
  EXPECT_EQ(m_manager.OnDeviceDisconnected(nullptr), S_OK);
  EXPECT_EQ(m_manager.GetConnectedFlag(), 0);
  EXPECT_EQ(one.heard, "ccc");
  EXPECT_EQ(two.heard, "cccdcd");
  EXPECT_EQ(References(beta), 1u);
  first->Release();
  second->Release();
  desktop->Release();
}

// What an operation needs before its session: a held device whose status is
// not 1 still serves the operations that need only a held one.
TEST_F(RAPIManagerTest, StatusOfNowDecidesTheConnectedTier) {
  Control("add a");
  Control("@a fault status status=0");
  m_manager.Init();
  CTestListener listener;
  m_manager.AddDeviceCallBack(&listener);
  EXPECT_EQ(listener.heard, "d");
  EXPECT_TRUE(m_manager.RemoteFileExists(u"\\Temp"));
  CDeviceInfo info;
  EXPECT_TRUE(m_manager.GetDeviceInfo(info));
  EXPECT_FALSE(m_manager.IsDeviceIdle());
  EXPECT_EQ(m_manager.DownloadFile(u"\\x.exe", u"C:\\x.exe", 0, nullptr), COPY_NO_DEVICE);
  Control("@a clear-faults");
  EXPECT_TRUE(m_manager.IsDeviceIdle());
}

// An operation keeps the device object it took: a notice that replaces the
// manager's device while a download waits inside the device leaves the
// download its own reference, and it finishes.
TEST_F(RAPIManagerTest, OperationHoldsItsOwnReference) {
  Control("add a");
  Control("@a file \\Backups\\B.exe size=200000 marker=yes");
  Control("@a fault gate gate=g block=2");
  IRAPIDesktop* desktop = NewDesktop();
  IRAPIDevice* device = FirstDevice(desktop);
  ASSERT_TRUE(device);
  m_manager.InitWithDesktop(desktop);
  EXPECT_EQ(m_manager.OnDeviceConnected(device), S_OK);
  EXPECT_EQ(References(device), 2u);

  const CString target = CString(m_temp.c_str()) + u"\\B.exe";
  int result = -1;
  std::thread worker([&] { result = m_manager.DownloadFile(u"\\Backups\\B.exe", target, 0, nullptr); });
  Control("wait-gate g ms=" + std::to_string(kTestWaitMs));
  EXPECT_EQ(References(device), 3u);
  IRAPIDevice* other = FirstDevice(desktop);
  EXPECT_EQ(m_manager.OnDeviceConnected(other), S_OK);
  other->Release();
  EXPECT_EQ(References(device), 2u);
  Control("release g");
  worker.join();
  EXPECT_EQ(result, COPY_OK);
  EXPECT_EQ(References(device), 1u);
  device->Release();
  desktop->Release();
}

// A device that hangs in CreateSession: the delete on the user-interface
// thread gives up at the program's own limit; while the given-up delete
// waits, others fail without asking the device; its late session deletes
// nothing.
TEST_F(RAPIManagerTest, DeviceFileDeleteOnAHangingDeviceGivesUpAtTheLimit) {
  Control("add a");
  Control("@a file \\Backups\\x.exe text=x");
  m_manager.Init();
  EXPECT_TRUE(m_manager.DeleteDeviceFile(u"\\Backups\\x.exe"));
  EXPECT_FALSE(m_manager.RemoteFileExists(u"\\Backups\\x.exe"));
  Control("@a file \\Backups\\x.exe text=x");
  Control("@a fault session-hang count=1");
  // The delete's session is its first device call, and the one that hangs.
  m_manager.SetCallLimit(300);
  std::shared_ptr<CSimDevice> device = Device("a");
  const int result = DeleteBesideTheTest(
      m_manager, u"\\Backups\\x.exe",
      [&] { Control("@a wait-call fault ms=" + std::to_string(kTestWaitMs)); },
      [&] { Control("@a clear-faults"); });
  ASSERT_NE(result, -1) << "the delete waited for the hanging device";
  EXPECT_EQ(result, 0);
  const int sessions = CallCount(*device, "CreateSession");
  EXPECT_FALSE(m_manager.DeleteDeviceFile(u"\\Backups\\x.exe"));
  EXPECT_EQ(CallCount(*device, "CreateSession"), sessions);
  Control("@a clear-faults");
  Control("@a wait-call CeRapiUninit ms=" + std::to_string(kTestWaitMs));
  EXPECT_EQ(Control("@a content \\Backups\\x.exe"), std::vector<std::string>{"78"});
  // Once the late call has ended, deletes reach the device again.
  ASSERT_TRUE(PumpUntil([&] { return !m_manager.HasCallsWaitingForTheDevice(); }, kTestWaitMs));
  UseAnsweringLimit();
  EXPECT_TRUE(m_manager.DeleteDeviceFile(u"\\Backups\\x.exe"));
}

// A device whose object stops answering (its status, its identity): the
// user-interface thread's calls into it give up at the program's own limit
// (a new listener hears that no device is connected, a connection notice
// is taken without the device's identifier), and once it answers it is
// reached again.
TEST_F(RAPIManagerTest, DeviceObjectThatHangsGivesUpAtTheLimit) {
  Control("add a");
  Control("@a device name=Alpha id={A1B2C3D4-0000-4000-8000-000000000001}");
  Control("add b connected=no");
  Control("@b device name=Beta id={A1B2C3D4-0000-4000-8000-000000000002}");
  m_manager.Init();
  std::shared_ptr<CSimDevice> alpha = Device("a");
  std::shared_ptr<CSimDevice> beta = Device("b");
  CTestListener listener;
  // The status is the new listener's first device call, and the one that
  // hangs.
  m_manager.SetCallLimit(300);
  Control("@a fault device-hang count=1");
  {
    const CDeviceHangGuard guard(*alpha);
    m_manager.AddDeviceCallBack(&listener);
    EXPECT_FALSE(guard.Froze()) << "the status was waited for without a limit";
  }
  EXPECT_EQ(listener.heard, "d");
  Control("@a clear-faults");
  ASSERT_TRUE(PumpUntil([&] { return !m_manager.HasCallsWaitingForTheDevice(); }, kTestWaitMs));
  UseAnsweringLimit();
  EXPECT_TRUE(m_manager.IsDeviceConnected());

  // Beta comes, and does not tell who it is at once: its identifier is the
  // notice's first device call.
  m_manager.SetCallLimit(300);
  Control("@b fault device-hang count=1");
  {
    const CDeviceHangGuard guard(*beta);
    Control("@b connect");
    ASSERT_TRUE(HearsUntil(listener, "dc"));
    EXPECT_FALSE(guard.Froze()) << "the identifier was waited for without a limit";
  }
  Control("@b clear-faults");
  ASSERT_TRUE(PumpUntil([&] { return !m_manager.HasCallsWaitingForTheDevice(); }, kTestWaitMs));
  UseAnsweringLimit();
  EXPECT_EQ(HeldName(), "Beta");
  m_manager.RemoveDeviceCallBack(&listener);
}

// Two devices connected, the later one held: every device-side call of the
// tray program (deletes of files and registry values, the restore's upload,
// both program starts, the registry reads) reaches the held device and
// leaves the other alone.
TEST_F(RAPIManagerTest, EveryDeviceCallReachesTheHeldDevice) {
  const char* fixture =
      " file \\Backups\\old.exe text=old\n"
      " reg HKLM \"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" Finished dword 1\n"
      " program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup size=1000\n"
      " program \"\\Program Files\\Qor Backup\\QORBackupRestore.exe\" restore blocks=1";
  Control("add a");
  Control("add b connected=no");
  for (const char* key : {"@a", "@b"}) {
    Control(std::string(key) + " device id={A1B2C3D4-0000-4000-8000-00000000000" +
            (key[1] == 'a' ? "A" : "B") + "}");
    std::string lines = fixture;
    for (size_t start = 0; start < lines.size();) {
      const size_t end = lines.find('\n', start);
      Control(std::string(key) + lines.substr(start, end - start));
      start = end == std::string::npos ? lines.size() : end + 1;
    }
  }
  m_manager.Init();
  CTestListener listener;
  m_manager.AddDeviceCallBack(&listener);
  Control("@b connect");
  ASSERT_TRUE(HearsUntil(listener, "cc"));
  const CString desktop = CString(m_temp.c_str()) + u"\\Backup_20091201.exe";
  {
    std::string bytes(2000, 'd');
    bytes.replace(bytes.size() - 36, 36, "E25890B3-443B-4277-815B-F25FBBB86242");
    const HANDLE file = CreateFileW(W(desktop), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }

  EXPECT_TRUE(m_manager.DeleteDeviceFile(u"\\Backups\\old.exe"));
  const CString key = kDeviceExternalBackupKey;
  uint32_t finished = 0;
  EXPECT_TRUE(m_manager.ReadDeviceRegDword(key, u"Finished", finished));
  EXPECT_TRUE(m_manager.DeleteDeviceRegValue(key, u"Finished"));
  EXPECT_EQ(ControlError("@b reg-get HKLM \"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" Finished"),
            "no such value");
  EXPECT_EQ(m_manager.UploadFile(desktop, u"\\Backups\\Backup_20091201.exe", -2, nullptr), COPY_OK);
  EXPECT_TRUE(m_manager.StartFullBackup(u"\\Backups\\Backup_20091231.exe"));
  Control("@b wait-programs ms=" + std::to_string(kTestWaitMs));
  EXPECT_TRUE(m_manager.StartExternalOpen(u"\\Backups\\Backup_20091201.exe"));
  Control("@b wait-programs ms=" + std::to_string(kTestWaitMs));

  // All of it on b.
  EXPECT_EQ(ControlError("@b stat \\Backups\\old.exe"), "no such entry");
  const auto uploaded = Control("@b stat \\Backups\\Backup_20091201.exe");
  ASSERT_EQ(uploaded.size(), 1u);
  EXPECT_NE(uploaded[0].find(" size=2000 "), std::string::npos) << uploaded[0];
  const auto programs = Control("@b programs");
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_NE(programs[0].find("\"\\Backups\\Backup_20091231.exe\""), std::string::npos) << programs[0];
  EXPECT_NE(programs[1].find("\"\\Backups\\Backup_20091201.exe\" marker=yes"), std::string::npos)
      << programs[1];
  // Nothing on a.
  EXPECT_EQ(Control("@a content \\Backups\\old.exe"), std::vector<std::string>{"6f6c64"});
  EXPECT_EQ(Control("@a reg-get HKLM \"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" Finished"),
            std::vector<std::string>{"type=4 01000000"});
  EXPECT_EQ(ControlError("@a stat \\Backups\\Backup_20091201.exe"), "no such entry");
  EXPECT_TRUE(Control("@a programs").empty());
  m_manager.RemoveDeviceCallBack(&listener);
}

// A view of one device (the engine's, for that device's backups) reaches
// it only while the manager holds it: with the other device held, the view's
// delete touches neither; with its own device held again, it deletes there.
TEST_F(RAPIManagerTest, ViewOfOneDeviceReachesOnlyThatDevice) {
  Control("add a");
  Control("add b connected=no");
  for (const char* key : {"@a", "@b"}) {
    Control(std::string(key) + " device id={A1B2C3D4-0000-4000-8000-00000000000" + (key[1] == 'a' ? "A" : "B") +
            "}");
    Control(std::string(key) + " file \\Backups\\old.exe text=old");
  }
  SJyxGuid first;
  ASSERT_TRUE(ParseSimGuid("{A1B2C3D4-0000-4000-8000-00000000000A}", &first));
  m_manager.Init();
  CTestListener listener;
  m_manager.AddDeviceCallBack(&listener);
  Control("@b connect");
  ASSERT_TRUE(HearsUntil(listener, "cc"));
  CDeviceOf view(m_manager, first);
  EXPECT_FALSE(view.HoldsConnectedDevice());
  EXPECT_FALSE(view.RemoteFileExists(u"\\Backups\\old.exe"));
  EXPECT_FALSE(view.DeleteDeviceFile(u"\\Backups\\old.exe"));
  EXPECT_EQ(Control("@a content \\Backups\\old.exe"), std::vector<std::string>{"6f6c64"});
  EXPECT_EQ(Control("@b content \\Backups\\old.exe"), std::vector<std::string>{"6f6c64"});
  // a comes back: its notice makes it the held device.
  Control("@b disconnect");
  ASSERT_TRUE(HearsUntil(listener, "ccd"));
  Control("@a disconnect");
  Control("@a connect");
  ASSERT_TRUE(PumpUntil([&] { return view.HoldsConnectedDevice(); }, kTestWaitMs));
  EXPECT_TRUE(view.DeleteDeviceFile(u"\\Backups\\old.exe"));
  EXPECT_EQ(ControlError("@a stat \\Backups\\old.exe"), "no such entry");
  EXPECT_EQ(Control("@b content \\Backups\\old.exe"), std::vector<std::string>{"6f6c64"});
  m_manager.RemoveDeviceCallBack(&listener);
}

// The copy is cut off after two blocks and run again: it goes on near where
// it stopped, in the same file, whether or not this volume kept the
// creation time the first run set.
TEST_F(RAPIManagerTest, ResumedDownloadIsByteEqualWithoutAMovedAsideFile) {
  Control("add a");
  Control("@a file \\Backups\\Backup_20090105.exe size=300000 marker=yes times=2009-01-05T10:00:00");
  m_manager.Init();
  const CString folder = CString(m_temp.c_str()) + u"\\B";
  ASSERT_TRUE(CreateDirectoryW(W(folder), nullptr));
  const CString target = folder + u"\\Backup_20090105.exe";

  CRecordingCallback first;
  first.cancelAt = 2;
  EXPECT_EQ(m_manager.DownloadFile(u"\\Backups\\Backup_20090105.exe", target, 7, &first), COPY_CANCELLED);
  EXPECT_EQ(first.Joined(), "p21 p43 f8");
  SFileFindData entry;
  ASSERT_TRUE(GetWin32DesktopFiles().Find(target, &entry));
  EXPECT_EQ(entry.size, 131072u);

  std::shared_ptr<CSimDevice> device = Device("a");
  device->ClearCalls();
  CRecordingCallback second;
  EXPECT_EQ(m_manager.DownloadFile(u"\\Backups\\Backup_20090105.exe", target, 7, &second), COPY_OK);
  EXPECT_EQ(second.lastContext, 7);
  std::string bytes;
  ASSERT_EQ(device->ReadFileContent(u"\\Backups\\Backup_20090105.exe", &bytes), kSimOk);
  std::unique_ptr<IDesktopFile> copy = GetWin32DesktopFiles().OpenRead(target);
  ASSERT_TRUE(copy);
  std::string copied(bytes.size() + 1, '\0');
  uint32_t got = 0;
  EXPECT_TRUE(copy->Read(copied.data(), uint32_t(copied.size()), &got));
  copied.resize(got);
  EXPECT_TRUE(copied == bytes);
  std::vector<SFileFindData> entries;
  ASSERT_TRUE(GetWin32DesktopFiles().ListFolder(folder, entries));
  std::string names;
  for (const SFileFindData& found : entries) {
    if (found.name != u"." && found.name != u"..") names += JyxUtf16ToUtf8(found.name.GetString()) + " ";
  }
  EXPECT_EQ(names, "Backup_20090105.exe ");
  // Two blocks compared, then the rest from 1024 bytes before the old end.
  uint64_t read = 0;
  for (const SSimCall& call : device->Calls()) {
    if (call.op == "CeReadFile") read += call.result;
  }
  EXPECT_EQ(read, 2 * 65536 + (300000 - (131072 - 1024)));
  RecordProperty("KeepsCreationTime", GetWin32DesktopFiles().KeepsCreationTime(folder) ? "yes" : "no");
}

}  // namespace

namespace {

// Asks the link, inside OnError, what the device said of the failure.
class CReasonCallback : public CRecordingCallback {
 public:
  explicit CReasonCallback(CRAPIManager& manager) : m_manager(manager) {}
  void OnError(int code, int context) override {
    CRecordingCallback::OnError(code, context);
    reason = m_manager.LastCopyDeviceReason();
  }
  CString reason;

 private:
  CRAPIManager& m_manager;
};

// A copy that fails on the device over the COM server: the device's error
// number comes through the session and is told in the system's words.
TEST_F(RAPIManagerTest, DeviceFailureOfACopyIsToldInTheSystemsWords) {
  Control("add a");
  Control("@a file \\Backups\\Backup_20090105.exe size=3000 marker=yes");
  Control("@a fault read-error path=\\Backups\\Backup_20090105.exe at=0");
  m_manager.Init();
  const CString target = CString(m_temp.c_str()) + u"\\Backup_20090105.exe";
  CReasonCallback callback(m_manager);
  EXPECT_EQ(m_manager.DownloadFile(u"\\Backups\\Backup_20090105.exe", target, 0, &callback),
            COPY_SOURCE_FAILED);
  const CString words = SystemErrorWords(30);
  ASSERT_FALSE(words.IsEmpty());
  EXPECT_EQ(JyxUtf16ToUtf8(callback.reason.GetString()),
            "The device reported: " + JyxUtf16ToUtf8(words.GetString()) + " (error 30)");
  EXPECT_TRUE(SystemErrorWords(0x7FFF0123).IsEmpty());
}

}  // namespace
