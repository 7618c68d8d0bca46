// The device queries through the Remote API, as device calls.

#include "setup/win32/device_queries.h"

#include <memory>
#include <utility>

#include "foundation/sys/win32/wide.h"
#include "platform/rapi/rapi.h"
#include "resources/setup/strings.h"
#include "setup/products_table.h"
#include "setup/win32/rapi_library.h"
#include "setup/win32/setup_resources.h"

namespace {

const SDeviceQueries kRapiQueries = {GetRapiScreenSize, GetRapiPlatformName};
const SDeviceQueries* g_queries = &kRapiQueries;

// Whether the user was told of the device's silence: while a call given
// up on still waits for it, every question answers kNoAnswer at once, and
// that silence is told once.
bool g_silenceTold = false;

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

// Runs query as a device call and tells a device that did not answer,
// once for each silence.
EDeviceReply Ask(HWND sheet, DeviceCall query, uint32_t limitMs) {
  if (!HasDeviceCallsGivenUp()) g_silenceTold = false;
  const EDeviceReply reply = RunDeviceCall(sheet, std::move(query), limitMs);
  if (reply == EDeviceReply::kNoAnswer && !g_silenceTold) {
    g_silenceTold = true;
    ShowSetupMessage(sheet, LoadSetupString(IDS_DEVICE_NO_ANSWER), MB_ICONWARNING);
  }
  return reply;
}

}  // namespace

void SetDeviceQueries(const SDeviceQueries* queries) {
  g_queries = queries ? queries : &kRapiQueries;
}

EDeviceReply GetDeviceScreenSize(HWND sheet, int32_t& width, int32_t& height) {
  struct SSize {
    int32_t width = 0;
    int32_t height = 0;
  };
  const auto size = std::make_shared<SSize>();
  const auto query = g_queries->GetScreenSize;
  const EDeviceReply reply = Ask(
      sheet,
      [size, query](const std::function<bool()>& givenUp) {
        return query(size->width, size->height, givenUp);
      },
      GetDeviceConnectLimit() + GetDeviceAnswerLimit());
  if (reply == EDeviceReply::kAnswered) {
    width = size->width;
    height = size->height;
  }
  return reply;
}

EDeviceReply GetDevicePlatformName(HWND sheet, std::u16string& platform) {
  platform.clear();
  const auto answer = std::make_shared<std::u16string>();
  const auto query = g_queries->GetPlatformName;
  const EDeviceReply reply = Ask(
      sheet, [answer, query](const std::function<bool()>&) { return SUCCEEDED(query(*answer)); },
      GetDeviceAnswerLimit());
  if (reply == EDeviceReply::kAnswered) platform = *answer;
  return reply;
}

uint16_t GetDevicePlatformMask(HWND sheet, EDeviceReply* reply) {
  std::u16string platform;
  const EDeviceReply ended = GetDevicePlatformName(sheet, platform);
  if (reply) *reply = ended;
  return GetPlatformMaskForName(ended == EDeviceReply::kAnswered, platform);
}

bool GetRapiScreenSize(int32_t& width, int32_t& height, const std::function<bool()>& givenUp) {
  CRapiLibrary rapi;
  if (!rapi.Connect(GetDeviceConnectLimit(), givenUp)) return false;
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
