// CRAPIManager with desktop and device objects of the test's own: start and
// stop, the sink's COM rules, listeners, and connection notices told apart by
// the device identifier.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "sync/win32/rapi_manager.h"
#include "sync/win32/rapi_session.h"

namespace {

// Counts references like a COM object; the test owns it on the stack.
template <class Interface>
class CTestObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
  long refs = 1;
};

class CTestDevice : public CTestObject<IRAPIDevice> {
 public:
  explicit CTestDevice(uint32_t id) { this->id.Data1 = id; }
  HRESULT STDMETHODCALLTYPE GetConnectionStatus(RAPI_DEVICESTATUS* status) override {
    if (asked) {
      SetEvent(asked);
      WaitForSingleObject(answer, INFINITE);
    }
    *status = RAPI_DEVICESTATUS(this->status);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceInfo(RAPI_DEVICEINFO* info) override {
    if (!answers) return E_FAIL;
    info->DeviceId = id;
    info->dwOsVersionMajor = 5;
    info->dwOsVersionMinor = 1;
    info->bstrName = SysAllocString(L"Phone");
    info->bstrPlatform = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateSession(IRAPISession** session) override {
    ++sessions;
    *session = nullptr;
    return E_FAIL;
  }
  GUID id{};
  int status = 1;
  bool answers = true;
  int sessions = 0;
  // When set, GetConnectionStatus sets asked and waits for answer.
  HANDLE asked = nullptr;
  HANDLE answer = nullptr;
};

class CTestEnum : public CTestObject<IRAPIEnumDevices> {
 public:
  HRESULT STDMETHODCALLTYPE Next(IRAPIDevice** device) override {
    *device = first;
    if (!first) return S_FALSE;
    first->AddRef();
    first = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
  IRAPIDevice* first = nullptr;
};

class CTestDesktop : public CTestObject<IRAPIDesktop> {
 public:
  HRESULT STDMETHODCALLTYPE EnumDevices(IRAPIEnumDevices** out) override {
    devices.first = first;
    devices.AddRef();
    *out = &devices;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IRAPISink* pSink, DWORD* cookie) override {
    if (failAdvise) return E_FAIL;
    sink = pSink;
    sink->AddRef();
    *cookie = 42;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnAdvise(DWORD cookie) override {
    unadvised = cookie;
    if (sink) sink->Release();
    sink = nullptr;
    return S_OK;
  }
  CTestEnum devices;
  IRAPIDevice* first = nullptr;
  IRAPISink* sink = nullptr;
  bool failAdvise = false;
  DWORD unadvised = 0;
};

class CTestListener : public CRAPIManager::IDeviceCallBack {
 public:
  void OnConnected() override { heard += "c"; }
  void OnDisconnected() override { heard += "d"; }
  std::string heard;
};

TEST(RAPIManagerTest, StartTakesTheFirstDeviceAndStopReleasesEverything) {
  CTestDevice device(1);
  CTestDesktop desktop;
  desktop.first = &device;
  {
    CRAPIManager manager;
    manager.InitWithDesktop(&desktop);
    EXPECT_EQ(manager.GetConnectedFlag(), 1);
    EXPECT_EQ(device.refs, 2);
    ASSERT_TRUE(desktop.sink);
    EXPECT_TRUE(manager.IsDeviceConnected());
    CTestListener listener;
    manager.AddDeviceCallBack(&listener);
    EXPECT_EQ(listener.heard, "c");

    IRAPISink* sink = desktop.sink;
    sink->AddRef();
    manager.Uninit();
    EXPECT_EQ(desktop.unadvised, 42u);
    EXPECT_EQ(device.refs, 1);
    EXPECT_EQ(desktop.refs, 1);
    EXPECT_EQ(manager.GetConnectedFlag(), 0);
    // A notice after the stop no longer reaches the manager.
    EXPECT_EQ(sink->OnDeviceConnected(&device), E_FAIL);
    EXPECT_EQ(listener.heard, "c");
    EXPECT_EQ(sink->Release(), 0u);
  }
}

TEST(RAPIManagerTest, WithoutADesktopObjectOrDeviceNothingIsConnected) {
  CRAPIManager manager;
  manager.InitWithDesktop(nullptr);
  CTestListener listener;
  manager.AddDeviceCallBack(&listener);
  manager.AddDeviceCallBack(nullptr);
  EXPECT_EQ(listener.heard, "d");
  CDeviceInfo info;
  EXPECT_FALSE(manager.GetDeviceInfo(info));
  EXPECT_EQ(manager.DownloadFile(u"\\x.exe", u"C:\\x.exe", 0, nullptr), COPY_NO_DEVICE);
  IRAPISession* session = nullptr;
  EXPECT_FALSE(manager.OpenSession(&session));
  EXPECT_EQ(session, nullptr);

  CTestDesktop desktop;
  desktop.failAdvise = true;
  manager.InitWithDesktop(&desktop);
  EXPECT_EQ(manager.GetConnectedFlag(), 0);
  manager.Uninit();
  EXPECT_EQ(desktop.unadvised, 0u);
}

TEST(RAPIManagerTest, SinkAnswersItsInterfaceAndIUnknown) {
  CRAPIManager::CRAPISink* sink = new CRAPIManager::CRAPISink;
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(sink->QueryInterface(IID_IRAPIDesktop, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(sink->QueryInterface(IID_IRAPISink, nullptr), E_POINTER);
  EXPECT_EQ(sink->QueryInterface(IID_IRAPISink, &out), S_OK);
  EXPECT_EQ(out, static_cast<IRAPISink*>(sink));
  EXPECT_EQ(sink->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(sink->AddRef(), 4u);
  EXPECT_EQ(sink->OnDeviceDisconnected(nullptr), E_FAIL);
  EXPECT_EQ(sink->Release(), 3u);
  EXPECT_EQ(sink->Release(), 2u);
  EXPECT_EQ(sink->Release(), 1u);
  EXPECT_EQ(sink->Release(), 0u);
}

TEST(RAPIManagerTest, NoticesReplaceAndDropTheDevice) {
  CTestDevice first(1);
  CTestDevice second(2);
  CTestDesktop desktop;
  CRAPIManager manager;
  manager.InitWithDesktop(&desktop);
  CTestListener one;
  CTestListener two;
  manager.AddDeviceCallBack(&one);
  manager.AddDeviceCallBack(&two);
  ASSERT_TRUE(desktop.sink);

  EXPECT_EQ(desktop.sink->OnDeviceConnected(&first), S_OK);
  EXPECT_EQ(desktop.sink->OnDeviceConnected(&second), S_OK);
  EXPECT_EQ(first.refs, 1);
  EXPECT_EQ(second.refs, 2);
  // A disconnection of another device leaves ours.
  EXPECT_EQ(desktop.sink->OnDeviceDisconnected(&first), S_OK);
  EXPECT_EQ(manager.GetConnectedFlag(), 1);
  EXPECT_EQ(second.refs, 2);
  // Ours goes, also when the notice names it through another object.
  CTestDevice sameAsSecond(2);
  EXPECT_EQ(desktop.sink->OnDeviceDisconnected(&sameAsSecond), S_OK);
  EXPECT_EQ(manager.GetConnectedFlag(), 0);
  EXPECT_EQ(second.refs, 1);
  EXPECT_EQ(one.heard, "dccd");
  EXPECT_EQ(two.heard, "dccd");

  // When a notice's device does not answer, ours is dropped.
  manager.RemoveDeviceCallBack(&one);
  manager.RemoveDeviceCallBack(&one);
  EXPECT_EQ(desktop.sink->OnDeviceConnected(&first), S_OK);
  CTestDevice silent(3);
  silent.answers = false;
  EXPECT_EQ(desktop.sink->OnDeviceDisconnected(&silent), S_OK);
  EXPECT_EQ(manager.GetConnectedFlag(), 0);
  EXPECT_EQ(desktop.sink->OnDeviceConnected(&first), S_OK);
  EXPECT_EQ(desktop.sink->OnDeviceDisconnected(nullptr), S_OK);
  EXPECT_EQ(first.refs, 1);
  EXPECT_EQ(one.heard, "dccd");
  EXPECT_EQ(two.heard, "dccdcdcd");
  manager.Uninit();
}

TEST(RAPIManagerTest, ListenerHearsTheStatusOfNow) {
  CTestDevice device(1);
  device.status = 0;
  CTestDesktop desktop;
  desktop.first = &device;
  CRAPIManager manager;
  manager.InitWithDesktop(&desktop);
  CTestListener listener;
  manager.AddDeviceCallBack(&listener);
  EXPECT_EQ(listener.heard, "d");
  // Operations that need only a held device still try it.
  EXPECT_FALSE(manager.RemoteFileExists(u"\\"));
  EXPECT_EQ(device.sessions, 1);
  EXPECT_FALSE(manager.IsDeviceIdle());
  EXPECT_EQ(device.sessions, 1);
  manager.Uninit();
}

// An operation keeps the device object it took, also when a notice releases
// the manager's reference while the operation runs.
TEST(RAPIManagerTest, OperationHoldsItsOwnReference) {
  CTestDevice device(1);
  CTestDesktop desktop;
  desktop.first = &device;
  CRAPIManager manager;
  manager.InitWithDesktop(&desktop);
  EXPECT_EQ(device.refs, 2);
  device.asked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  device.answer = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  struct SCall {
    CRAPIManager* manager;
    bool connected;
  } call{&manager, true};
  const HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* context) -> DWORD {
        SCall* call = static_cast<SCall*>(context);
        call->connected = call->manager->IsDeviceConnected();
        return 0;
      },
      &call, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(device.asked, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(device.refs, 3);
  desktop.sink->OnDeviceDisconnected(&device);
  EXPECT_EQ(device.refs, 2);
  SetEvent(device.answer);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_TRUE(call.connected);
  EXPECT_EQ(device.refs, 1);
  CloseHandle(device.asked);
  CloseHandle(device.answer);
  device.asked = nullptr;
  manager.Uninit();
}

TEST(RAPIManagerTest, DeviceFileDeleteWithTheDeviceGoneReturnsAtOnce) {
  CTestDevice device(1);
  CTestDesktop desktop;
  desktop.first = &device;
  CRAPIManager manager;
  manager.InitWithDesktop(&desktop);
  const DWORD start = GetTickCount();
  EXPECT_FALSE(manager.DeleteDeviceFile(u"\\Backups\\x.exe"));
  desktop.sink->OnDeviceDisconnected(&device);
  EXPECT_FALSE(manager.DeleteDeviceFile(u"\\Backups\\x.exe"));
  EXPECT_LT(GetTickCount() - start, 2000u);
  manager.Uninit();
}

}  // namespace
