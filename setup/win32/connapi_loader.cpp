// Loading the phone-connectivity library and forwarding its calls.

#include "setup/win32/connapi_loader.h"

#include <mutex>

namespace {

// Stands in for the library's exports: each extern "C" function hands its arguments to Forward,
// which gets the real address from GetFunction and calls it. The first such call reads the folder
// from the registry, loads the library and fills the address table; later calls only look up the
// table. That state sits in one SConnLibrary under one mutex, held for the lookup but not during
// the forwarded call, so calls can overlap. Changing the location or unloading resets the state,
// and the next call starts afresh.
enum EConnFunction {
  kDmapiInitialize,
  kDmapiTerminate,
  kOpenDm,
  kCloseDm,
  kGetDeviceCount,
  kGetDevices,
  kFreeDeviceStructure,
  kGetDeviceInfo,
  kFreeDeviceInfoStructure,
  kFsapiInitialize,
  kFsapiTerminate,
  kOpenFs,
  kCloseFs,
  kRegisterFsNotifyCallback,
  kInstallApplication,
  // Sizes both the name table and the address table, so it stays last; a new function goes before
  // it, with its name at the same position in kFunctionNames.
  kConnFunctionCount
};

// Export names, in the order of EConnFunction.
constexpr const char* kFunctionNames[kConnFunctionCount] = {
    "DMAPI_Initialize",        "DMAPI_Terminate",
    "CONAOpenDM",              "CONACloseDM",
    "CONAGetDeviceCount",      "CONAGetDevices",
    "CONAFreeDeviceStructure", "CONAGetDeviceInfo",
    "CONAFreeDeviceInfoStructure", "FSAPI_Initialize",
    "FSAPI_Terminate",         "CONAOpenFS",
    "CONACloseFS",             "CONARegisterFSNotifyCallback",
    "CONAInstallApplication",
};

// The mutex guards all the other fields; the initial values point at the machine's real key.
struct SConnLibrary {
  std::mutex mutex;
  HKEY root = HKEY_LOCAL_MACHINE;
  std::wstring subkey = kConnApiKey;
  // Set by the first attempt even if it fails, so a missing library costs one registry lookup, not
  // one per call.
  bool tried = false;
  HMODULE module = nullptr;
  FARPROC functions[kConnFunctionCount] = {};
};

SConnLibrary& Library() {
  static SConnLibrary library;
  return library;
}

// The caller holds the mutex. The addresses point into the freed module, so they are cleared with
// it.
void UnloadLocked(SConnLibrary& library) {
  if (library.module) FreeLibrary(library.module);
  library.module = nullptr;
  library.tried = false;
  for (FARPROC& function : library.functions) function = nullptr;
}

// Takes "C:\Tools" and "\\server\share", but not "C:Tools" or "\Tools", which depend on the
// current directory or drive. The size checks come first, so empty or short text is never indexed
// past its end.
bool IsAbsoluteFolder(const std::wstring& folder) {
  const bool drive = folder.size() >= 3 && iswalpha(folder[0]) && folder[1] == L':' && folder[2] == L'\\';
  const bool share = folder.size() >= 3 && folder[0] == L'\\' && folder[1] == L'\\';
  return drive || share;
}

// The library's function, loading the library on first use. Null with
// *loaded false when there is no library.
FARPROC GetFunction(EConnFunction index, bool* loaded) {
  SConnLibrary& library = Library();
  std::lock_guard<std::mutex> lock(library.mutex);
  if (!library.tried) {
    library.tried = true;
    std::wstring path;
    // LOAD_WITH_ALTERED_SEARCH_PATH is defined for absolute paths only, which
    // GetConnApiLibraryPath guarantees.
    if (GetConnApiLibraryPath(library.root, library.subkey.c_str(), path))
      library.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // An export that isn't found leaves its entry null, and the others stay usable.
    if (library.module)
      for (int i = 0; i < kConnFunctionCount; ++i) library.functions[i] = GetProcAddress(library.module, kFunctionNames[i]);
  }
  *loaded = library.module != nullptr;
  return library.functions[index];
}

// Calls the library's function index (of type F) with args.
template <class F, class... A>
DWORD Forward(EConnFunction index, A... args) {
  bool loaded = false;
  FARPROC function = GetFunction(index, &loaded);
  // Tested first, because the function is null in both cases and only loaded tells them apart.
  if (!loaded) return kConnResultNotLoaded;
  if (!function) return kConnResultFunctionMissing;
  return reinterpret_cast<F>(reinterpret_cast<void*>(function))(args...);
}

}  // namespace

bool GetConnApiLibraryPath(HKEY root, const wchar_t* subkey, std::wstring& path) {
  path.clear();
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  wchar_t folder[MAX_PATH + 1] = {};
  DWORD type = 0;
  // One unit less than the buffer: 520 of its 522 bytes with MAX_PATH at 260. A longer value fails
  // with ERROR_MORE_DATA, so it is refused and not cut short.
  DWORD size = sizeof(folder) - sizeof(wchar_t);
  const LSTATUS status =
      RegQueryValueExW(key, kConnApiPathValue, nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
  RegCloseKey(key);
  // REG_EXPAND_SZ is refused too, as nothing here expands variables.
  if (status != ERROR_SUCCESS || type != REG_SZ) return false;
  // The value need not end with a NUL; the buffer's last unit stays one.
  std::wstring text(folder, wcsnlen(folder, size / sizeof(wchar_t)));
  // Also turns away empty text, which back() below must not get.
  if (!IsAbsoluteFolder(text)) return false;
  if (text.back() != L'\\') text += L'\\';
  path = text + kConnApiFileName;
  return true;
}

// Unloads and switches under one lock, so no call can load from the old key in between. A null
// subkey becomes an empty one.
void SetConnApiLocation(HKEY root, const wchar_t* subkey) {
  SConnLibrary& library = Library();
  std::lock_guard<std::mutex> lock(library.mutex);
  UnloadLocked(library);
  library.root = root;
  library.subkey = subkey ? subkey : L"";
}

// Loads nothing itself, so it is false until a forwarded call has succeeded in loading.
bool IsConnApiLoaded() {
  SConnLibrary& library = Library();
  std::lock_guard<std::mutex> lock(library.mutex);
  return library.module != nullptr;
}

void UnloadConnApi() {
  SConnLibrary& library = Library();
  std::lock_guard<std::mutex> lock(library.mutex);
  UnloadLocked(library);
}

extern "C" {

// The wrapper's own type, WINAPI included, is the type the export is called through, here and
// below, so each signature must match the library's exactly.
DWORD WINAPI DMAPI_Initialize(DWORD version, DWORD* reserved) {
  return Forward<decltype(&DMAPI_Initialize)>(kDmapiInitialize, version, reserved);
}
DWORD WINAPI DMAPI_Terminate(DWORD* reserved) {
  return Forward<decltype(&DMAPI_Terminate)>(kDmapiTerminate, reserved);
}
DWORD WINAPI CONAOpenDM(CONN_DM_HANDLE* handle) {
  return Forward<decltype(&CONAOpenDM)>(kOpenDm, handle);
}
DWORD WINAPI CONACloseDM(CONN_DM_HANDLE handle) {
  return Forward<decltype(&CONACloseDM)>(kCloseDm, handle);
}
DWORD WINAPI CONAGetDeviceCount(CONN_DM_HANDLE handle, DWORD* count) {
  return Forward<decltype(&CONAGetDeviceCount)>(kGetDeviceCount, handle, count);
}
DWORD WINAPI CONAGetDevices(CONN_DM_HANDLE handle, DWORD* count, SConnDevice* devices) {
  return Forward<decltype(&CONAGetDevices)>(kGetDevices, handle, count, devices);
}
DWORD WINAPI CONAFreeDeviceStructure(DWORD count, SConnDevice* devices) {
  return Forward<decltype(&CONAFreeDeviceStructure)>(kFreeDeviceStructure, count, devices);
}
DWORD WINAPI CONAGetDeviceInfo(CONN_DM_HANDLE handle, const wchar_t* serialNumber, DWORD infoType, void** info) {
  return Forward<decltype(&CONAGetDeviceInfo)>(kGetDeviceInfo, handle, serialNumber, infoType, info);
}
DWORD WINAPI CONAFreeDeviceInfoStructure(DWORD infoType, void* info) {
  return Forward<decltype(&CONAFreeDeviceInfoStructure)>(kFreeDeviceInfoStructure, infoType, info);
}
DWORD WINAPI FSAPI_Initialize(DWORD version, DWORD* reserved) {
  return Forward<decltype(&FSAPI_Initialize)>(kFsapiInitialize, version, reserved);
}
DWORD WINAPI FSAPI_Terminate(DWORD* reserved) {
  return Forward<decltype(&FSAPI_Terminate)>(kFsapiTerminate, reserved);
}
DWORD WINAPI CONAOpenFS(const wchar_t* serialNumber, DWORD* media, CONN_FS_HANDLE* handle, DWORD* deviceId) {
  return Forward<decltype(&CONAOpenFS)>(kOpenFs, serialNumber, media, handle, deviceId);
}
DWORD WINAPI CONACloseFS(CONN_FS_HANDLE handle) {
  return Forward<decltype(&CONACloseFS)>(kCloseFs, handle);
}
DWORD WINAPI CONARegisterFSNotifyCallback(CONN_FS_HANDLE handle, DWORD action, PFN_CONN_FS_NOTIFY notify) {
  return Forward<decltype(&CONARegisterFSNotifyCallback)>(kRegisterFsNotifyCallback, handle, action, notify);
}
DWORD WINAPI CONAInstallApplication(CONN_FS_HANDLE handle, DWORD kind, const wchar_t* fileName, DWORD options,
                                    const wchar_t* folder, DWORD reserved) {
  return Forward<decltype(&CONAInstallApplication)>(kInstallApplication, handle, kind, fileName, options, folder,
                                                     reserved);
}

}  // extern "C"
