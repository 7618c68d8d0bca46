// The device queries through the Remote API.

#include "setup/win32/device_queries.h"

#include "foundation/sys/win32/wide.h"
#include "platform/rapi/rapi.h"
#include "setup/products_table.h"

namespace {

const SDeviceQueries kRapiQueries = {GetRapiScreenSize, GetRapiPlatformName};
const SDeviceQueries* g_queries = &kRapiQueries;

// How long a query waits for the device to answer its connection.
constexpr DWORD kConnectTimeoutMs = 10000;

using RapiInitExFunction = HRESULT(WINAPI*)(RAPIINIT*);
using RapiUninitFunction = HRESULT(WINAPI*)();
using GetSystemMetricsFunction = int(WINAPI*)(int);

struct SRapiFunctions {
  RapiInitExFunction initEx = nullptr;
  RapiUninitFunction uninit = nullptr;
  GetSystemMetricsFunction getSystemMetrics = nullptr;
};

template <class F>
F Function(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The library's functions, looked up once; null members when it is missing.
const SRapiFunctions& RapiFunctions() {
  static const SRapiFunctions functions = [] {
    SRapiFunctions found;
    HMODULE module = LoadLibraryExW(L"rapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return found;
    found.initEx = Function<RapiInitExFunction>(module, "CeRapiInitEx");
    found.uninit = Function<RapiUninitFunction>(module, "CeRapiUninit");
    found.getSystemMetrics = Function<GetSystemMetricsFunction>(module, "CeGetSystemMetrics");
    return found;
  }();
  return functions;
}

// Starts a Remote API session and waits for its connection; false (the
// session ended again) when there is no device.
bool ConnectRapi(const SRapiFunctions& rapi) {
  RAPIINIT init{sizeof(RAPIINIT), nullptr, S_OK};
  if (FAILED(rapi.initEx(&init)) || !init.heRapiInit) return false;
  if (WaitForSingleObject(init.heRapiInit, kConnectTimeoutMs) != WAIT_OBJECT_0 || init.hrRapiInit != S_OK) {
    rapi.uninit();
    return false;
  }
  return true;
}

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
  const SRapiFunctions& rapi = RapiFunctions();
  if (!rapi.initEx || !rapi.uninit || !rapi.getSystemMetrics) return false;
  if (!ConnectRapi(rapi)) return false;
  width = rapi.getSystemMetrics(SM_CXSCREEN);
  height = rapi.getSystemMetrics(SM_CYSCREEN);
  rapi.uninit();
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
