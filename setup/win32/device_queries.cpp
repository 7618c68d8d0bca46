// The device queries through the Remote API.

#include "setup/win32/device_queries.h"

#include "setup/products_table.h"

namespace {

const SDeviceQueries kRapiQueries = {GetRapiScreenSize, GetRapiPlatformName};
const SDeviceQueries* g_queries = &kRapiQueries;

// How long a query waits for the device to answer its connection.
constexpr DWORD kConnectTimeoutMs = 10000;

// The start record of CeRapiInitEx: its event is set once the connection
// is made or has failed, with the outcome in result.
struct SRapiInit {
  DWORD cbSize;
  HANDLE heRapiInit;
  HRESULT hrRapiInit;
};

using RapiInitExFunction = HRESULT(WINAPI*)(SRapiInit*);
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
  SRapiInit init{sizeof(SRapiInit), nullptr, S_OK};
  if (FAILED(rapi.initEx(&init)) || !init.heRapiInit) return false;
  if (WaitForSingleObject(init.heRapiInit, kConnectTimeoutMs) != WAIT_OBJECT_0 || init.hrRapiInit != S_OK) {
    rapi.uninit();
    return false;
  }
  return true;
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
  return E_NOTIMPL;
}
