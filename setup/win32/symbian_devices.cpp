// The setup's hold on the phones' device management.

#include "setup/win32/symbian_devices.h"

#include <commctrl.h>

#include <memory>

#include "setup/symbian_platforms.h"
#include "setup/win32/connapi_loader.h"

namespace {

std::unique_ptr<CSymbianDeviceManager>& Manager() {
  static std::unique_ptr<CSymbianDeviceManager> manager;
  return manager;
}

// Set while a manager lives, for the progress callback, which must never
// make one.
std::atomic<CSymbianDeviceManager*> g_current{nullptr};

std::u16string Text(const wchar_t* text) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

const wchar_t* W16(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Whether the library filled anything of record.
bool HasText(const SConnDevice& record) {
  return record.serialNumber || record.friendlyName || record.model || record.manufacturer;
}

// The folder part of path (with its final backslash) and the file name.
void SplitPackagePath(const std::wstring& path, std::wstring& folder, std::wstring& name) {
  const size_t slash = path.find_last_of(L"\\/");
  folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  name = slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The file system's part of an installation: open, report, install, close.
DWORD InstallOnFileSystem(const std::wstring& path, const std::u16string& serial, int32_t target) {
  DWORD media = kConnMediaDefault;
  CONN_FS_HANDLE fileSystem = nullptr;
  DWORD deviceId = 0;
  DWORD result = CONAOpenFS(W16(serial), &media, &fileSystem, &deviceId);
  if (result != kConnResultOk) return result;
  // Without its progress reports an installation could be neither followed
  // nor cancelled: it is not started then, and the failure is the result.
  result = CONARegisterFSNotifyCallback(fileSystem, kConnCallbackRegister, InstallProgressCallback);
  if (result == kConnResultOk) {
    if (target == 2 || target == 3) {
      std::wstring folder;
      std::wstring name;
      SplitPackagePath(path, folder, name);
      result = CONAInstallApplication(fileSystem, kConnApplicationSis, name.c_str(), kConnInstallOptions,
                                      folder.c_str(), 0);
    }
    CONARegisterFSNotifyCallback(fileSystem, kConnCallbackUnregister, InstallProgressCallback);
  }
  CONACloseFS(fileSystem);
  return result;
}

}  // namespace

CSymbianDeviceManager::CSymbianDeviceManager() {
  m_openResult = CONAOpenDM(&m_handle);
  if (m_openResult != kConnResultOk) m_handle = nullptr;
  g_current = this;
}

CSymbianDeviceManager::~CSymbianDeviceManager() {
  g_current = nullptr;
  FreeRecords();
  if (m_handle) CONACloseDM(m_handle);
}

void CSymbianDeviceManager::FreeRecords() {
  if (!m_devices.empty()) CONAFreeDeviceStructure(DWORD(m_devices.size()), m_devices.data());
  m_devices.clear();
}

DWORD CSymbianDeviceManager::GetDeviceCount(DWORD& count) const {
  count = 0;
  if (!m_handle) return m_openResult;
  return CONAGetDeviceCount(m_handle, &count);
}

int CSymbianDeviceManager::FindDevice(const std::u16string& serial) const {
  for (size_t i = 0; i < m_devices.size(); ++i)
    if (Text(m_devices[i].serialNumber) == serial) return int(i);
  return -1;
}

void CSymbianDeviceManager::SetCancel(bool cancel) {
  std::lock_guard<std::mutex> lock(m_cancelLock);
  m_cancel = cancel;
}

bool CSymbianDeviceManager::TakeCancel() {
  std::lock_guard<std::mutex> lock(m_cancelLock);
  const bool cancel = m_cancel;
  m_cancel = false;
  return cancel;
}

CSymbianDeviceManager& GetSymbianDeviceManager() {
  std::unique_ptr<CSymbianDeviceManager>& manager = Manager();
  if (!manager) manager = std::make_unique<CSymbianDeviceManager>();
  return *manager;
}

void DestroySymbianDeviceManager() {
  Manager().reset();
}

DWORD RefreshSymbianDevices(CSymbianDeviceManager& manager) {
  manager.FreeRecords();
  DWORD count = 0;
  DWORD result = manager.GetDeviceCount(count);
  if (result != kConnResultOk || count == 0) return result;
  // The library's count sizes the room, so it is bounded first.
  if (count > kMaxSymbianDevices) count = kMaxSymbianDevices;
  std::vector<SConnDevice> records(count);
  DWORD filled = count;
  result = CONAGetDevices(manager.m_handle, &filled, records.data());
  if (result != kConnResultOk) {
    // What a failing call filled is still the library's to free: the
    // records it began, in order, are those with a text.
    size_t begun = 0;
    while (begun < records.size() && HasText(records[begun])) ++begun;
    if (begun > 0) CONAFreeDeviceStructure(DWORD(begun), records.data());
    return result;
  }
  // Never more than the room given, whatever the library says.
  records.resize(filled < count ? filled : count);
  manager.m_devices = std::move(records);
  return result;
}

bool GetSymbianDeviceStrings(const CSymbianDeviceManager& manager, int index, std::u16string& serial,
                             std::u16string& name, std::u16string& model) {
  if (index < 0 || index >= manager.GetRecordCount()) return false;
  const SConnDevice& device = manager.m_devices[size_t(index)];
  serial = Text(device.serialNumber);
  name = Text(device.friendlyName);
  model = Text(device.model);
  return true;
}

DWORD GetSymbianPlatform(std::u16string& word, const CSymbianDeviceManager& manager,
                         const std::u16string& serial) {
  if (!manager.m_handle) return manager.m_openResult;
  void* info = nullptr;
  const DWORD result = CONAGetDeviceInfo(manager.m_handle, W16(serial), kConnDeviceInfoGeneral, &info);
  if (result != kConnResultOk || !info) return result;
  word = GetSymbianPlatformWord(static_cast<const SConnDeviceGeneralInfo*>(info)->deviceType);
  CONAFreeDeviceInfoStructure(kConnDeviceInfoGeneral, info);
  return result;
}

DWORD InstallSymbianPackage(const std::wstring& path, const std::u16string& serial, int32_t target) {
  const DWORD started = FSAPI_Initialize(kConnFsApiVersion, nullptr);
  if (started != kConnResultOk) return started;
  const DWORD result = InstallOnFileSystem(path, serial, target);
  FSAPI_Terminate(nullptr);
  return result;
}

DWORD CALLBACK InstallProgressCallback(DWORD state, DWORD progress, const wchar_t*) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  CSymbianDeviceManager* manager = g_current;
  if (!manager) return kConnResultOk;
  HWND bar = manager->GetProgressWindow();
  if (state == kConnStateInstalling && progress != kConnProgressNone && bar && IsWindow(bar))
    SendMessageW(bar, PBM_SETPOS, WPARAM(progress), 0);
  return manager->TakeCancel() ? kConnResultCancelled : kConnResultOk;
}
