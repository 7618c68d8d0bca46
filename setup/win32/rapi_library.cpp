// Loading RAPI.dll's functions by name.

#include "setup/win32/rapi_library.h"

#include <algorithm>

namespace {

// Loads the Remote API at run time, looks its functions up by name and opens sessions with a
// device. The constructor fills the pointers and sets m_loaded only when they were all found, and
// Connect and Disconnect do nothing without it. The library name is read during construction, so a
// changed name affects only objects made later.
const wchar_t* g_libraryName = L"rapi.dll";

// How often a wait for the connection asks whether its caller gave up.
constexpr DWORD kGivenUpPollMs = 50;

template <class F>
void Find(HMODULE module, const char* name, F& function) {
  function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Whether event is set within timeoutMs, before givenUp() turns true.
bool WaitForConnection(HANDLE event, DWORD timeoutMs, const std::function<bool()>& givenUp) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    const ULONGLONG passed = GetTickCount64() - start;
    if (passed >= timeoutMs || (givenUp && givenUp())) return false;
    // Waits in slices, so that givenUp is asked in between: a timeout of 120 ms is waited as about
    // 50, 50 and 20.
    const DWORD waited =
        WaitForSingleObject(event, DWORD(std::min<ULONGLONG>(kGivenUpPollMs, timeoutMs - passed)));
    // Any answer but a timeout ends the loop, and a failed wait counts as no connection.
    if (waited != WAIT_TIMEOUT) return waited == WAIT_OBJECT_0;
  }
}

}  // namespace

void SetRapiLibraryName(const wchar_t* name) {
  g_libraryName = name ? name : L"rapi.dll";
}

CRapiLibrary::CRapiLibrary() {
  m_module = LoadLibraryExW(g_libraryName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!m_module) return;
  Find(m_module, "CeRapiInitEx", m_initEx);
  Find(m_module, "CeRapiUninit", m_uninit);
  Find(m_module, "CeGetSystemMetrics", getSystemMetrics);
  Find(m_module, "CeRegCreateKeyEx", regCreateKeyEx);
  Find(m_module, "CeRegSetValueEx", regSetValueEx);
  Find(m_module, "CeRegCloseKey", regCloseKey);
  m_loaded = m_initEx && m_uninit && getSystemMetrics && regCreateKeyEx && regSetValueEx && regCloseKey;
}

CRapiLibrary::~CRapiLibrary() {
  if (m_module) FreeLibrary(m_module);
}

bool CRapiLibrary::Connect(DWORD timeoutMs, const std::function<bool()>& givenUp) {
  if (!m_loaded) return false;
  RAPIINIT init{sizeof(RAPIINIT), nullptr, S_OK};
  if (FAILED(m_initEx(&init)) || !init.heRapiInit) return false;
  // The event only says that the attempt has ended; hrRapiInit says whether it succeeded. Either
  // failure must close the session here, since the caller calls Disconnect only after a true
  // Connect.
  if (!WaitForConnection(init.heRapiInit, timeoutMs, givenUp) || init.hrRapiInit != S_OK) {
    m_uninit();
    return false;
  }
  return true;
}

void CRapiLibrary::Disconnect() {
  if (m_loaded) m_uninit();
}
