#pragma once
// Each test runs a device host of its own in this process and names it in
// QOR_RAPI_CONTROL, so that the COM server and RAPI.dll (registered and
// installed in the prefix) reach its devices; the test thread is a COM
// single-threaded apartment, as the programs' user-interface threads are.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/sys/temp.h"
#include "platform/rapi/rapi.h"
#include "platform/rapi/sim/sim_device.h"
#include "platform/rapi/sim/sim_hub.h"
#include "platform/rapi/wire/wire_client.h"
#include "platform/rapi/wire/wire_host.h"

class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(JyxCreateTempFolder(m_temp));
    m_hub = std::make_unique<CSimHub>();
    m_host = std::make_unique<CWireHost>(*m_hub, m_temp + u"\\devices");
    std::string address;
    ASSERT_TRUE(m_host->Start(&address));
    ASSERT_TRUE(ParseWireAddress(address, &m_address));
    ASSERT_TRUE(m_control.Open(m_address));
    ASSERT_TRUE(
        SetEnvironmentVariableW(L"QOR_RAPI_CONTROL", std::wstring(address.begin(), address.end()).c_str()));
  }

  void TearDown() override {
    SetEnvironmentVariableW(L"QOR_RAPI_CONTROL", nullptr);
    m_host.reset();
    m_hub.reset();
    if (!m_temp.empty()) JyxRemoveTree(m_temp.c_str());
    CoUninitialize();
  }

  // A control command, which must succeed; its data lines.
  std::vector<std::string> Control(const std::string& command) {
    std::vector<std::string> data;
    std::string error;
    EXPECT_TRUE(m_control.Run(command, &data, &error)) << command << ": " << error;
    return data;
  }

  std::shared_ptr<CSimDevice> Device(const std::string& key) {
    uint32_t id = 0;
    return m_hub->Find(key, &id);
  }

  static IRAPIDesktop* NewDesktop() {
    IRAPIDesktop* desktop = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_RAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IRAPIDesktop,
                               reinterpret_cast<void**>(&desktop)),
              S_OK);
    return desktop;
  }

  // The first enumerated device, or null.
  static IRAPIDevice* FirstDevice(IRAPIDesktop* desktop) {
    IRAPIEnumDevices* devices = nullptr;
    IRAPIDevice* device = nullptr;
    if (SUCCEEDED(desktop->EnumDevices(&devices))) {
      devices->Next(&device);
      devices->Release();
    }
    return device;
  }

  // An initialised session of the first device, or null.
  static IRAPISession* FirstSession(IRAPIDesktop* desktop) {
    IRAPIDevice* device = FirstDevice(desktop);
    IRAPISession* session = nullptr;
    if (device && SUCCEEDED(device->CreateSession(&session)) && FAILED(session->CeRapiInit())) {
      session->Release();
      session = nullptr;
    }
    if (device) device->Release();
    return session;
  }

  // Pumps this thread's messages until done() or timeoutMs; done(). done()
  // is looked at after every message, and every 20 ms for what other threads
  // change.
  static bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
      const ULONGLONG now = GetTickCount64();
      if (now >= end) return false;
      const DWORD wait = end - now < 20 ? static_cast<DWORD>(end - now) : 20;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return true;
  }

  std::u16string m_temp;
  std::unique_ptr<CSimHub> m_hub;
  std::unique_ptr<CWireHost> m_host;
  SWireAddress m_address;
  CWireControlClient m_control;
};
