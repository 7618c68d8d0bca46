// The desktop object: its registration, the enumeration, device facts, and
// connection notices on the advising thread.

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/rapi/com/tests/com_test_util.h"

namespace {

// A sink that writes down what it hears and on which thread.
class CRecordingSink : public IRAPISink {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(iid, IID_IRAPISink)) return E_NOINTERFACE;
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  // Release never deletes, because the tests keep their sinks on the stack. The count only shows
  // whether whoever took references gave them back.
  ULONG STDMETHODCALLTYPE Release() override { return --m_references; }
  HRESULT STDMETHODCALLTYPE OnDeviceConnected(IRAPIDevice* device) override {
    return Hear(device, "connected");
  }
  HRESULT STDMETHODCALLTYPE OnDeviceDisconnected(IRAPIDevice* device) override {
    return Hear(device, "disconnected");
  }

  // Hands out a copy made under the lock, so a test can compare it while a sink on another thread
  // is still adding entries.
  std::vector<std::string> Heard() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heard;
  }
  size_t Count() { return Heard().size(); }
  std::vector<DWORD> Threads() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads;
  }
  ULONG References() const { return m_references; }

 private:
  HRESULT Hear(IRAPIDevice* device, const std::string& what) {
    // The device of a notice answers questions like an enumerated one.
    RAPI_DEVICEINFO info{};
    // The placeholder stays when the device no longer answers, so a notice of a device that has
    // gone is recorded as "disconnected ?".
    std::string name = "?";
    if (SUCCEEDED(device->GetDeviceInfo(&info))) {
      // Each wide character is narrowed on its own, which is enough for the plain ASCII names
      // these tests give their devices.
      name = std::string(info.bstrName, info.bstrName + SysStringLen(info.bstrName));
      SysFreeString(info.bstrName);
      SysFreeString(info.bstrPlatform);
    }
    // The lock is taken only after the device has been asked, so it is not held during that call.
    // Both lists grow under one lock, which keeps entry i of the texts and entry i of the thread
    // ids about the same notice.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_heard.push_back(what + " " + name);
    m_threads.push_back(GetCurrentThreadId());
    return S_OK;
  }

  // Starts at 1 for the test's own hold on the sink, so a sink nobody else references reads 1
  // again at the end.
  std::atomic<ULONG> m_references{1};
  std::mutex m_mutex;
  std::vector<std::string> m_heard;
  std::vector<DWORD> m_threads;
};

using ComDesktopTest = ComTest;

TEST_F(ComDesktopTest, TheClassIsRegisteredMachineWideForEveryThread) {
  wchar_t model[32] = {};
  // RegGetValueW counts in bytes, so this is the size of the whole array and not its 32
  // characters.
  DWORD size = sizeof(model);
  ASSERT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, L"CLSID\\{35440327-1517-4B72-865E-3FFE8E97002F}\\InprocServer32",
                         L"ThreadingModel", RRF_RT_REG_SZ, nullptr, model, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(model, L"Both");
  IRAPIDesktop* desktop = NewDesktop();
  ASSERT_TRUE(desktop);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(desktop->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  unknown->Release();
  IRAPISession* notDesktop = nullptr;
  EXPECT_EQ(desktop->QueryInterface(IID_IRAPISession, reinterpret_cast<void**>(&notDesktop)), E_NOINTERFACE);
  // A refused interface must also clear the out pointer, not just return the error.
  EXPECT_EQ(notDesktop, nullptr);
  desktop->Release();
  // A thread in the multi-threaded apartment gets the object as well.
  HRESULT fromMta = E_FAIL;
  std::thread([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IRAPIDesktop* other = nullptr;
    fromMta =
        CoCreateInstance(CLSID_RAPI, nullptr, CLSCTX_ALL, IID_IRAPIDesktop, reinterpret_cast<void**>(&other));
    // The object is released before CoUninitialize ends this thread's apartment. The join that
    // follows makes fromMta, written here by reference, ready to read.
    if (other) other->Release();
    CoUninitialize();
  }).join();
  EXPECT_EQ(fromMta, S_OK);
}

TEST_F(ComDesktopTest, EnumerationGivesNoneOneAndTwoDevices) {
  IRAPIDesktop* desktop = NewDesktop();
  ASSERT_TRUE(desktop);
  // Asks for a new enumerator on each call, so the result shows the devices connected at that
  // moment, in the order they are listed.
  auto names = [&] {
    std::vector<std::string> found;
    IRAPIEnumDevices* devices = nullptr;
    EXPECT_EQ(desktop->EnumDevices(&devices), S_OK);
    IRAPIDevice* device = nullptr;
    while (devices->Next(&device) == S_OK) {
      RAPI_DEVICEINFO info{};
      EXPECT_EQ(device->GetDeviceInfo(&info), S_OK);
      found.emplace_back(info.bstrName, info.bstrName + SysStringLen(info.bstrName));
      SysFreeString(info.bstrName);
      SysFreeString(info.bstrPlatform);
      device->Release();
    }
    // After a device has been listed, the variable still holds its released pointer, so null here
    // shows that the last Next cleared it.
    EXPECT_EQ(device, nullptr);
    devices->Release();
    return found;
  };
  EXPECT_TRUE(names().empty());
  Control("add a");
  Control("@a device name=Alpha platform=PocketPC os=5.2 id={A1B2C3D4-0000-4000-8000-000000000001}");
  EXPECT_EQ(names(), std::vector<std::string>{"Alpha"});
  // Beta is added unconnected and named first, so it enters the enumeration only with the connect
  // command.
  Control("add b connected=no");
  Control("@b device name=Beta");
  Control("@b connect");
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta"}));
  IRAPIDevice* alpha = FirstDevice(desktop);
  RAPI_DEVICEINFO info{};
  ASSERT_EQ(alpha->GetDeviceInfo(&info), S_OK);
  // The last two groups of the id's text, 8000 and 000000000001, become the eight bytes of Data4:
  // 80, six zeros, 01.
  const GUID expected = {0xA1B2C3D4, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
  EXPECT_TRUE(IsEqualGUID(info.DeviceId, expected));
  EXPECT_EQ(info.dwOsVersionMajor, 5u);
  EXPECT_EQ(info.dwOsVersionMinor, 2u);
  EXPECT_EQ(std::wstring(info.bstrPlatform), L"PocketPC");
  SysFreeString(info.bstrName);
  SysFreeString(info.bstrPlatform);
  RAPI_DEVICESTATUS status = RAPI_DEVICE_DISCONNECTED;
  EXPECT_EQ(alpha->GetConnectionStatus(&status), S_OK);
  EXPECT_EQ(status, RAPI_DEVICE_CONNECTED);
  // With count=1 the fault is used up by one status query. The value 3 must come through
  // unchanged, and the query after the disconnect gets the real state again.
  Control("@a fault status status=3 count=1");
  EXPECT_EQ(alpha->GetConnectionStatus(&status), S_OK);
  EXPECT_EQ(static_cast<int>(status), 3);
  Control("@a disconnect");
  EXPECT_EQ(alpha->GetConnectionStatus(&status), S_OK);
  EXPECT_EQ(status, RAPI_DEVICE_DISCONNECTED);
  // The device object outlives the connection: it still reports its status, but device facts and
  // new sessions fail.
  EXPECT_TRUE(FAILED(alpha->GetDeviceInfo(&info)));
  IRAPISession* session = nullptr;
  EXPECT_TRUE(FAILED(alpha->CreateSession(&session)));
  EXPECT_EQ(names(), std::vector<std::string>{"Beta"});
  alpha->Release();
  desktop->Release();
}

TEST_F(ComDesktopTest, NoticesArriveOnTheAdvisingThreadWhileItPumps) {
  Control("add a connected=no");
  Control("@a device name=Alpha");
  IRAPIDesktop* desktop = NewDesktop();
  CRecordingSink sink;
  CRecordingSink other;
  DWORD cookie = 0, otherCookie = 0;
  ASSERT_EQ(desktop->Advise(&sink, &cookie), S_OK);
  ASSERT_EQ(desktop->Advise(&other, &otherCookie), S_OK);
  EXPECT_NE(cookie, otherCookie);
  // A sink advised on another thread hears on that thread.
  CRecordingSink remote;
  std::atomic<bool> stop{false};
  std::atomic<DWORD> remoteThread{0};
  std::thread pumping([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    DWORD remoteCookie = 0;
    // The desktop pointer is used directly from this second apartment, and the sink belongs to the
    // thread that makes this call.
    desktop->Advise(&remote, &remoteCookie);
    // Set only after Advise has returned, so a nonzero id tells the test thread that the remote
    // sink is in place before the device connects.
    remoteThread = GetCurrentThreadId();
    PumpUntil([&] { return stop.load(); }, 60000);
    desktop->UnAdvise(remoteCookie);
    CoUninitialize();
  });
  ASSERT_TRUE(PumpUntil([&] { return remoteThread != 0; }));
  Control("@a connect");
  // Nothing arrives while this thread does not pump: the notices wait in its queue.
  EXPECT_EQ(sink.Count(), 0u);
  ASSERT_TRUE(PumpUntil([&] { return sink.Count() == 1 && other.Count() == 1; }));
  EXPECT_EQ(sink.Heard(), std::vector<std::string>{"connected Alpha"});
  EXPECT_EQ(sink.Threads(), std::vector<DWORD>{GetCurrentThreadId()});
  ASSERT_EQ(desktop->UnAdvise(cookie), S_OK);
  // A cookie is good for one UnAdvise; using it again is an invalid argument.
  EXPECT_EQ(desktop->UnAdvise(cookie), E_INVALIDARG);
  Control("@a disconnect");
  // The notices reach both sinks in order: once the still advised one has
  // heard the disconnection, the unadvised one would have heard it too.
  ASSERT_TRUE(PumpUntil([&] { return other.Count() == 2; }));
  EXPECT_EQ(sink.Count(), 1u);
  EXPECT_EQ(other.Heard(), (std::vector<std::string>{"connected Alpha", "disconnected ?"}));
  // The remote sink is served by its own thread's pump; the pumping here only passes the time
  // until both of its notices have been counted.
  ASSERT_TRUE(PumpUntil([&] { return remote.Count() == 2; }));
  EXPECT_EQ(remote.Threads(), (std::vector<DWORD>{remoteThread.load(), remoteThread.load()}));
  // The worker sees the flag in its pump loop, unadvises its sink on its own thread and ends. It
  // must be joined before the desktop is released, because it still uses that pointer.
  stop = true;
  pumping.join();
  // The sinks are stack objects, so the last one is unadvised before the test returns and destroys
  // it.
  desktop->UnAdvise(otherCookie);
  desktop->Release();
  EXPECT_EQ(sink.References(), 1u);  // every reference the desktop took is given back
  EXPECT_EQ(other.References(), 1u);
}

}  // namespace
