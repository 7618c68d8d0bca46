#pragma once
// The two questions the wizard's pages ask the connected Windows Mobile
// device: its screen size (the licence page, for the components' screen
// types and the downloads) and its platform (the products page). They go
// through the Remote API; tests answer them in its place.
//
// The calls wait for the device at most 10 seconds; user-interface thread
// (under the wait cursor) or any worker.

#include <windows.h>

#include <cstdint>
#include <string>

struct SDeviceQueries {
  // The screen's width and height in pixels; false when no device answered.
  bool (*GetScreenSize)(int32_t& width, int32_t& height);
  // The device's platform text ("PocketPC", "SmartPhone"; empty without a
  // device); S_OK or the first failing result.
  HRESULT (*GetPlatformName)(std::u16string& platform);
};

// Makes the queries go to queries (null: the Remote API again). The table
// must outlive its use.
void SetDeviceQueries(const SDeviceQueries* queries);

bool GetDeviceScreenSize(int32_t& width, int32_t& height);
HRESULT GetDevicePlatformName(std::u16string& platform);
// The device's platform bit (products_table.h): 1 Pocket PC, 2 Smartphone,
// 4096 for anything else and when the query fails.
uint16_t GetDevicePlatformMask();

// The Remote API's answers, which SetDeviceQueries(nullptr) restores: the
// flat functions of RAPI.dll from the system folder, loaded on first use;
// a missing library or function answers false.
bool GetRapiScreenSize(int32_t& width, int32_t& height);
HRESULT GetRapiPlatformName(std::u16string& platform);
