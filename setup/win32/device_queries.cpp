// The device queries through the Remote API.

#include "setup/win32/device_queries.h"

#include "foundation/sys/win32/wide.h"
#include "platform/rapi/rapi.h"
#include "setup/products_table.h"
#include "setup/win32/rapi_library.h"

namespace {

const SDeviceQueries kRapiQueries = {GetRapiScreenSize, GetRapiPlatformName};
const SDeviceQueries* g_queries = &kRapiQueries;

// How long a query waits for the device to answer its connection.
constexpr DWORD kConnectTimeoutMs = 10000;

// The platform text of device's information; both of its strings freed.
HRESULT ReadPlatform(IRAPIDevice& device, std::u16string& platform) {
  RAPI_DEVICEINFO info{};
  const HRESULT result = device.GetDeviceInfo(&info);
  if (FAILED(result)) return result;
  if (info.bstrPlatform)
    platform.assign(U(info.bstrPlatform), SysStringLen(info.bstrPlatform));
  SysFreeString(info.bstrName);
  SysFreeString(info.bstrPlatform);
  return S_OK;
}

}  // namespace

void SetDeviceQueries(const SDeviceQueries* queries) {
  g_queries = queries ? queries : &kRapiQueries;
}

bool GetDeviceScreenSize(int32_t& width, int32_t& height) {
  return g_queries->GetScreenSize(width, height);
}

HRESULT GetDevicePlatformName(std::u16string& platform) {
  return g_queries->GetPlatformName(platform);
}

uint16_t GetDevicePlatformMask() {
  std::u16string platform;
  const HRESULT result = GetDevicePlatformName(platform);
  return GetPlatformMaskForName(SUCCEEDED(result), platform);
}

bool GetRapiScreenSize(int32_t& width, int32_t& height) {
  CRapiLibrary rapi;
  if (!rapi.Connect(kConnectTimeoutMs)) return false;
  width = rapi.getSystemMetrics(SM_CXSCREEN);
  height = rapi.getSystemMetrics(SM_CYSCREEN);
  rapi.Disconnect();
  return true;
}

HRESULT GetRapiPlatformName(std::u16string& platform) {
  platform.clear();
  IRAPIDesktop* desktop = nullptr;
  HRESULT result = CoCreateInstance(CLSID_RAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IRAPIDesktop,
                                    reinterpret_cast<void**>(&desktop));
  if (FAILED(result)) return result;
  IRAPIEnumDevices* devices = nullptr;
  result = desktop->EnumDevices(&devices);
  if (SUCCEEDED(result)) {
    IRAPIDevice* device = nullptr;
    result = devices->Next(&device);
    if (result == S_OK && device) {
      result = ReadPlatform(*device, platform);
      device->Release();
    }
    devices->Release();
  }
  desktop->Release();
  // No device: S_FALSE from the enumeration, and an empty platform.
  return FAILED(result) ? result : S_OK;
}
