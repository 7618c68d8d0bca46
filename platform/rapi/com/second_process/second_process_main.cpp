// A second program that reaches the device the test's host simulates, as
// another of the desktop programs would: through CoCreateInstance and
// RAPI.dll, with the control channel's address inherited. It prints the
// device's name and the text of "\first.txt", writes "\second.txt" and
// deletes "\delete-me.txt" through the flat functions; exit code 0 when all
// of that worked.

#include <cstdio>
#include <string>

#include "platform/rapi/rapi.h"

namespace {

int Run() {
  IRAPIDesktop* desktop = nullptr;
  if (FAILED(CoCreateInstance(CLSID_RAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IRAPIDesktop,
                              reinterpret_cast<void**>(&desktop)))) {
    return 2;
  }
  IRAPIEnumDevices* devices = nullptr;
  IRAPIDevice* device = nullptr;
  IRAPISession* session = nullptr;
  RAPI_DEVICEINFO info{};
  int result = 3;
  if (SUCCEEDED(desktop->EnumDevices(&devices)) && devices->Next(&device) == S_OK &&
      SUCCEEDED(device->GetDeviceInfo(&info)) && SUCCEEDED(device->CreateSession(&session)) &&
      SUCCEEDED(session->CeRapiInit())) {
    std::wprintf(L"name=%ls\n", info.bstrName);
    char text[64] = {};
    DWORD done = 0;
    HANDLE first = session->CeCreateFile(L"\\first.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
    const bool read = first != INVALID_HANDLE_VALUE && session->CeReadFile(first, text, 63, &done, nullptr);
    session->CeCloseHandle(first);
    std::printf("first=%s\n", text);
    HANDLE second = session->CeCreateFile(L"\\second.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    const bool written = second != INVALID_HANDLE_VALUE &&
                         session->CeWriteFile(second, "from the second process", 23, &done, nullptr);
    session->CeCloseHandle(second);
    result = read && written ? 0 : 4;
  }
  SysFreeString(info.bstrName);
  SysFreeString(info.bstrPlatform);
  if (session) session->Release();
  if (device) device->Release();
  if (devices) devices->Release();
  desktop->Release();
  if (result == 0 &&
      !(SUCCEEDED(CeRapiInit()) && CeDeleteFile(L"\\delete-me.txt") && SUCCEEDED(CeRapiUninit()))) {
    result = 5;
  }
  return result;
}

}  // namespace

int wmain() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const int result = Run();
  std::printf("result=%d\n", result);
  std::fflush(stdout);
  CoUninitialize();
  return result;
}
