#pragma once
// The two questions the wizard's pages ask the connected Windows Mobile
// device: its screen size (the licence page, for the components' screen
// types, and the downloading page) and its platform (the products page).
// They go through the Remote API as device calls (device_calls.h): the
// screen within the connection's limit and then the answer's, the platform
// within the answer's. Tests answer them in its place, on the same threads.
//
// A device that does not answer in time counts as no device for that
// question, and the user is told so in a box owned by sheet, once while
// that call still waits for the device (every question meanwhile answers
// so at once). sheet is the wizard's sheet when its user-interface thread
// asks (it waits with the sheet painting and Cancel answering); null on
// another thread, which waits on the call.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "setup/win32/device_calls.h"

struct SDeviceQueries {
  // The screen's width and height in pixels; false when no device
  // answered. givenUp() turns true once the caller stopped waiting.
  bool (*GetScreenSize)(int32_t& width, int32_t& height, const std::function<bool()>& givenUp);
  // The device's platform text ("PocketPC", "SmartPhone"; empty without a
  // device); S_OK or the first failing result.
  HRESULT (*GetPlatformName)(std::u16string& platform);
};

// Makes the queries go to queries (null: the Remote API again). The table
// must outlive its use.
void SetDeviceQueries(const SDeviceQueries* queries);

// The screen's size into width and height when kAnswered; they are left
// as they are otherwise.
EDeviceReply GetDeviceScreenSize(HWND sheet, int32_t& width, int32_t& height);
// The platform text when kAnswered (empty without a device); empty
// otherwise.
EDeviceReply GetDevicePlatformName(HWND sheet, std::u16string& platform);
// The device's platform bit (products_table.h): 1 Pocket PC, 2 Smartphone,
// 4096 for anything else and when the question is not answered. reply
// (may be null) gets how the question ended.
uint16_t GetDevicePlatformMask(HWND sheet, EDeviceReply* reply = nullptr);

// The Remote API's answers, which SetDeviceQueries(nullptr) restores (on
// a device thread): the flat functions of RAPI.dll from the system folder
// for the screen, the desktop object for the platform; a missing library
// or function answers false.
bool GetRapiScreenSize(int32_t& width, int32_t& height, const std::function<bool()>& givenUp);
HRESULT GetRapiPlatformName(std::u16string& platform);
