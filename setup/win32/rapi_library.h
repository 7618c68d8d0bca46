#pragma once
// The flat functions of RAPI.dll that the setup calls, reached without an
// import: the library is loaded from the system folder for the object's
// life and each function looked up by name, so that a missing library or
// function is a plain failure (the Remote API is not installed) rather
// than a loader error.

#include <windows.h>

#include <functional>

#include "platform/rapi/rapi.h"

class CRapiLibrary {
 public:
  CRapiLibrary();
  ~CRapiLibrary();
  CRapiLibrary(const CRapiLibrary&) = delete;
  CRapiLibrary& operator=(const CRapiLibrary&) = delete;

  // Whether the library and every function below were found.
  bool IsLoaded() const { return m_loaded; }
  // Starts this thread's session and waits at most timeoutMs for the
  // device, or until givenUp() (may be empty) turns true; false (the
  // session ended again) without a device then, or when the library is not
  // loaded. A true Connect is ended by Disconnect.
  bool Connect(DWORD timeoutMs, const std::function<bool()>& givenUp);
  void Disconnect();

  decltype(&CeGetSystemMetrics) getSystemMetrics = nullptr;
  decltype(&CeRegCreateKeyEx) regCreateKeyEx = nullptr;
  decltype(&CeRegSetValueEx) regSetValueEx = nullptr;
  decltype(&CeRegCloseKey) regCloseKey = nullptr;

 private:
  HMODULE m_module = nullptr;
  bool m_loaded = false;
  decltype(&CeRapiInitEx) m_initEx = nullptr;
  decltype(&CeRapiUninit) m_uninit = nullptr;
};

// Tests: the library's file name in the system folder (null: "rapi.dll").
void SetRapiLibraryName(const wchar_t* name);
