// The custom-step library of the test builds: PerformCustomStep records
// the library's own path and whether it was handed a window, as the line
// "custom-step <path> window|no-window" (record_line.h).

#include <windows.h>

#include "setup/gui_tests/record_line.h"

extern "C" __declspec(dllexport) void __cdecl PerformCustomStep(HWND wizard) {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&PerformCustomStep), &self);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(self, path, MAX_PATH);
  AppendRecordLine(std::wstring(L"custom-step ") + path + (IsWindow(wizard) ? L" window" : L" no-window"));
}
