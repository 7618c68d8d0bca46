// A phone-connectivity library for the start-up tests: it has only
// DMAPI_Initialize, which answers the result in QOR_TEST_DMAPI_RESULT
// (hexadecimal; 0 when unset), and DMAPI_Terminate, which counts its calls
// (QorProbeTerminateCount). Every other function is missing.

#include <windows.h>

#include <cstdlib>

namespace {
LONG g_terminates = 0;
}

extern "C" {

__declspec(dllexport) DWORD WINAPI DMAPI_Initialize(DWORD, DWORD*) {
  wchar_t text[32] = {};
  if (!GetEnvironmentVariableW(L"QOR_TEST_DMAPI_RESULT", text, 32)) return 0;
  return DWORD(wcstoul(text, nullptr, 16));
}

__declspec(dllexport) DWORD WINAPI DMAPI_Terminate(DWORD*) {
  InterlockedIncrement(&g_terminates);
  return 0;
}

__declspec(dllexport) LONG WINAPI QorProbeTerminateCount() {
  return g_terminates;
}

}  // extern "C"
