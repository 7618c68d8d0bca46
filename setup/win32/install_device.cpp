// The installation through the CE application manager.

#include "setup/win32/install_device.h"

#include <windows.h>
// Needs the types of windows.h above it.
#include <shellapi.h>

#include <functional>
#include <memory>
#include <mutex>

#include "foundation/file_name.h"
#include "foundation/sys/win32/wide.h"
#include "resources/setup/strings.h"
#include "setup/device_registry.h"
#include "setup/setup_state.h"
#include "setup/setup_text.h"
#include "setup/win32/install_files.h"
#include "setup/win32/pending_deletions.h"
#include "setup/win32/rapi_library.h"
#include "setup/win32/setup_resources.h"

namespace {

void ShowError(UINT id, UINT flags = MB_OK) {
  ShowSetupMessage(nullptr, LoadSetupString(id), flags);
}

bool ReadDword(HKEY key, const wchar_t* name, DWORD& value) {
  DWORD size = sizeof(value);
  return RegGetValueW(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

// Whether an old synchronisation service (before 4.0) wants the package
// header fixed; false with the message shown when the version is asked for
// and cannot be read.
bool ReadOldServiceFlag(const SSetupConfig& config, bool& old) {
  old = false;
  if (config.SkipActiveSyncChecks || !config.CheckActiveSyncVersion) return true;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows CE Services", 0, KEY_READ, &key) != 0) {
    ShowError(IDS_ACTIVESYNC_NOT_FOUND);
    return false;
  }
  DWORD major = 0;
  DWORD minor = 0;
  const bool read = ReadDword(key, L"MajorVersion", major) && ReadDword(key, L"MinorVersion", minor);
  RegCloseKey(key);
  if (!read) ShowError(IDS_ACTIVESYNC_NOT_FOUND);
  old = read && major < 4;
  return read;
}

// MakeInstallFolder, telling the user why it failed.
bool MakeInstallFolderOrTell(const std::wstring& manager, const std::u16string& name, std::wstring& folder,
                             bool& made) {
  DWORD error = 0;
  if (MakeInstallFolder(manager, name, folder, error, &made)) return true;
  ShowError(IDS_INSTALL_DIR_FAILED);
  if (error != 0)
    ShowSetupMessage(nullptr, FormatText(TranslateSetupText(kErrorCodeText), unsigned(error)), MB_ICONERROR);
  return false;
}

// A plan with refused names of the build's own installs nothing: the user
// is told which. The downloads wait in the run's own folder, which goes at
// the end of the run.
void RefusePlan(const SInstallPlan& plan) {
  std::u16string names;
  for (const std::u16string& name : plan.refused) names += (names.empty() ? u"" : u"\n") + name;
  ShowSetupMessage(nullptr, FormatText(LoadSetupString(IDS_INSTALL_NAMES_REFUSED).c_str(), names.c_str()),
                   MB_ICONERROR);
}

// Downloaded items the plan left out for their names: told in one box, and
// counted as chosen items not installed; the rest is installed.
void TellRefusedDownloads(const SInstallPlan& plan) {
  if (plan.refusedDownloads.empty()) return;
  std::u16string names;
  for (const SRefusedDownload& item : plan.refusedDownloads) {
    for (const std::u16string& name : item.names) names += (names.empty() ? u"" : u"\n") + name;
  }
  GetSetupState().ChoicesNotInstalled += plan.refusedDownloads.size();
  ShowSetupMessage(nullptr, FormatText(LoadSetupString(IDS_DOWNLOADS_NAMES_REFUSED).c_str(), names.c_str()),
                   MB_ICONWARNING);
}

bool SetString(HKEY key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
  return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                        DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// A text value of key (REG_SZ, or REG_MULTI_SZ with its NULs kept); empty
// when it is missing or not of that type.
std::wstring ReadText(HKEY key, const wchar_t* name, DWORD type) {
  const DWORD flags = type == REG_MULTI_SZ ? RRF_RT_REG_MULTI_SZ : RRF_RT_REG_SZ;
  DWORD size = 0;
  if (RegGetValueW(key, nullptr, name, flags, nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size < sizeof(wchar_t))
    return std::wstring();
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(key, nullptr, name, flags, nullptr, text.data(), &size) != ERROR_SUCCESS)
    return std::wstring();
  text.resize(size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// The product's uninstall entry under HKLM.
std::wstring UninstallEntryPath(const std::u16string& product) {
  return std::wstring(kUninstallKey) + L"\\" + W(product.c_str());
}

// The files an entry already at key lists, when it is this product's
// entry for the same folder and uninstaller; none otherwise (an entry of
// an installation elsewhere names files of another folder).
std::vector<std::u16string> ReadEarlierFiles(HKEY key, const std::wstring& folder,
                                             const std::wstring& command) {
  std::vector<std::u16string> files;
  if (!SameText(ReadText(key, kUninstallFolderValue, REG_SZ), folder) ||
      !SameText(ReadText(key, L"UninstallString", REG_SZ), command))
    return files;
  const std::wstring list = ReadText(key, kUninstallFilesValue, REG_MULTI_SZ);
  for (size_t start = 0; start < list.size();) {
    size_t end = list.find(L'\0', start);
    if (end == std::wstring::npos) end = list.size();
    if (end > start) files.push_back(Utf16(list.substr(start, end - start)));
    start = end + 1;
  }
  return files;
}

// Runs the manager with the ini files and waits for it to end; false (told)
// when it cannot be started or ends with an exit code other than 0, which
// it gives when it did not install (told with the code).
bool RunCeAppMgr(const std::wstring& folder, const std::vector<std::u16string>& iniFiles) {
  std::wstring manager;
  if (!ReadAppManagerPath(manager)) {
    ShowError(IDS_ACTIVESYNC_NOT_FOUND);
    return false;
  }
  const std::u16string parameters = MakeAppManagerParameters(Utf16(folder), iniFiles);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = manager.c_str();
  info.lpParameters = W(parameters.c_str());
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info) || !info.hProcess) {
    ShowError(IDS_APPMGR_START_FAILED, MB_ICONERROR);
    return false;
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  // An exit code that cannot be read tells nothing of success.
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(info.hProcess, &exitCode)) exitCode = DWORD(-1);
  CloseHandle(info.hProcess);
  if (exitCode == 0) return true;
  ShowSetupMessage(nullptr, FormatText(LoadSetupString(IDS_APPMGR_FAILED).c_str(), unsigned(exitCode)),
                   MB_ICONERROR);
  return false;
}

// Tells the user which chosen items (components or products, stringId)
// cannot be installed; nothing when there are none.
void TellLeftOut(const std::vector<std::u16string>& items, UINT stringId) {
  if (items.empty()) return;
  std::u16string names;
  for (const std::u16string& name : items) names += (names.empty() ? u"" : u"\n") + name;
  ShowSetupMessage(nullptr, FormatText(LoadSetupString(stringId).c_str(), names.c_str()), MB_ICONWARNING);
}

// The device's registry calls of a connected RAPI.dll.
class CRapiRegistry : public IDeviceRegistry {
 public:
  explicit CRapiRegistry(CRapiLibrary& rapi) : m_rapi(rapi) {}

  bool CreateKey(uint32_t root, const std::u16string& key, uintptr_t& handle) override {
    HKEY opened = nullptr;
    DWORD disposition = 0;
    const HKEY parent = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
    if (m_rapi.regCreateKeyEx(parent, W(key.c_str()), 0, nullptr, 0, 0, nullptr, &opened, &disposition) != 0)
      return false;
    handle = reinterpret_cast<uintptr_t>(opened);
    return true;
  }
  bool SetValue(uintptr_t handle, const CDeviceRegValue& value) override {
    const BYTE* data = value.type == REG_DWORD ? reinterpret_cast<const BYTE*>(&value.dword)
                                               : reinterpret_cast<const BYTE*>(value.text.c_str());
    return m_rapi.regSetValueEx(reinterpret_cast<HKEY>(handle), W(value.valueName.c_str()), 0, value.type,
                                data, value.GetSize()) == 0;
  }
  void CloseKey(uintptr_t handle) override { m_rapi.regCloseKey(reinterpret_cast<HKEY>(handle)); }

 private:
  CRapiLibrary& m_rapi;
};

// How far a device call writing values has come, shared with its caller.
struct SRegistryProgress {
  std::mutex mutex;
  size_t handled = 0;                    // values written or refused, from the first on
  std::vector<CDeviceRegValue> refused;  // of those handled
  bool abandoned = false;                // the caller has stopped waiting
};

// The device call of WriteDeviceRegistry: connects, then writes values in
// order until its caller stops waiting; false when the device cannot be
// reached.
bool WriteValues(const std::vector<CDeviceRegValue>& values, SRegistryProgress& progress,
                 const std::function<bool()>& givenUp) {
  CRapiLibrary rapi;
  if (!rapi.Connect(GetDeviceConnectLimit(), givenUp)) return false;
  CRapiRegistry registry(rapi);
  for (const CDeviceRegValue& value : values) {
    {
      std::lock_guard<std::mutex> lock(progress.mutex);
      if (progress.abandoned) break;
    }
    const std::vector<CDeviceRegValue> refused = WriteDeviceValues({value}, registry);
    std::lock_guard<std::mutex> lock(progress.mutex);
    progress.refused.insert(progress.refused.end(), refused.begin(), refused.end());
    ++progress.handled;
  }
  rapi.Disconnect();
  return true;
}

}  // namespace

bool ReadAppManagerPath(std::wstring& path) {
  wchar_t value[MAX_PATH + 1] = {};
  DWORD size = sizeof(value) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kAppManagerKey, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return false;
  path = value;
  return !path.empty();
}

bool MakeInstallFolder(const std::wstring& manager, const std::u16string& name, std::wstring& folder,
                       DWORD& error, bool* made) {
  folder.clear();
  error = 0;
  if (made) *made = false;
  const size_t slash = manager.find_last_of(L'\\');
  if (slash == std::wstring::npos || !IsSafePathComponent(name.c_str(), int(name.size()))) return false;
  const std::wstring path = manager.substr(0, slash + 1) + W(name.c_str());
  if (!CreateDirectoryW(path.c_str(), nullptr)) {
    error = GetLastError();
    // A file of that name gives the same error as the folder.
    if (error != ERROR_ALREADY_EXISTS) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    error = 0;
  } else if (made) {
    *made = true;
  }
  folder = path + L'\\';
  return true;
}

bool RegisterUninstall(const std::wstring& folder, const std::vector<std::u16string>& files) {
  const std::u16string& product = GetSetupState().config.ProductName;
  const std::wstring command = W(MakeUninstallCommand(Utf16(folder), product).c_str());
  const std::wstring path = UninstallEntryPath(product);
  HKEY key = nullptr;
  bool written = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                 KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS;
  if (written) {
    std::wstring list;
    for (const std::u16string& file : MergeInstalledFiles(ReadEarlierFiles(key, folder, command), files))
      list += std::wstring(W(file.c_str())) + L'\0';
    written = SetString(key, L"DisplayName", W(product.c_str())) &&
              SetString(key, L"UninstallString", command) && SetString(key, kUninstallFolderValue, folder) &&
              SetString(key, kUninstallFilesValue, list, REG_MULTI_SZ);
    RegCloseKey(key);
  }
  if (!written) ShowError(IDS_UNINSTALL_WRITE_FAILED);
  return written;
}

std::vector<std::u16string> ReadUninstallEntryFiles(const std::wstring& folder) {
  const std::u16string& product = GetSetupState().config.ProductName;
  const std::wstring path = UninstallEntryPath(product);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  const std::vector<std::u16string> files =
      ReadEarlierFiles(key, folder, W(MakeUninstallCommand(Utf16(folder), product).c_str()));
  RegCloseKey(key);
  return files;
}

SDeviceInstallEnd InstallToDevice(const SWizardChoices& choices, const std::u16string& languageCode,
                                  bool desktopPart) {
  SSetupState& state = GetSetupState();
  const SSetupConfig& config = state.config;
  SDeviceInstallEnd end;
  std::wstring manager;
  if (!ReadAppManagerPath(manager)) {
    ShowError(IDS_ACTIVESYNC_NOT_FOUND);
    return end;
  }
  const SInstallPlan plan =
      MakeInstallPlan(config, choices.components, languageCode,
                      choices.hasProducts ? &choices.products : nullptr, &state.Downloads);
  if (!plan.refused.empty()) {
    RefusePlan(plan);
    return end;
  }
  bool oldService = false;
  std::wstring folder;
  bool made = false;
  if (!ReadOldServiceFlag(config, oldService) ||
      !MakeInstallFolderOrTell(manager, config.InstallFolderName, folder, made))
    return end;
  TellRefusedDownloads(plan);
  TellLeftOut(plan.leftOut, IDS_COMPONENTS_LEFT_OUT);
  TellLeftOut(plan.productsLeftOut, IDS_PRODUCTS_LEFT_OUT);
  end.choicesLeftOut = plan.leftOut.size() + plan.productsLeftOut.size();
  // Downloads may replace what the earlier installation there wrote.
  CInstallFiles files(folder, made, ReadUninstallEntryFiles(folder));
  if (!files.Write(plan, oldService)) {
    // Without the uninstall entry nothing would ever remove them.
    files.Undo();
    return end;
  }
  // An uninstallation before may have left the same files to go at the next start.
  end.keptAtRestart = KeepWrittenFilesAtRestart(folder, files.GetWritten());
  WriteDeviceRegistryWithRetry(plan.registry);
  if (!desktopPart) end.uninstallEntryWritten = RegisterUninstall(folder, files.GetWritten());
  const std::vector<std::u16string> iniFiles = files.GetIniFiles(plan);
  end.wentThrough = iniFiles.empty() || RunCeAppMgr(folder, iniFiles);
  return end;
}

bool WriteCeAppMgrIni(const std::wstring& path, const std::u16string& name, const std::u16string& packageName) {
  DeleteFileW(path.c_str());
  const wchar_t* file = path.c_str();
  const wchar_t* section = W(name.c_str());
  const bool written = WritePrivateProfileStringW(L"CEAppManager", L"Version", L"1.0", file) &&
                       WritePrivateProfileStringW(L"CEAppManager", L"Component", section, file) &&
                       WritePrivateProfileStringW(section, L"Description", section, file) &&
                       WritePrivateProfileStringW(section, L"Uninstall", section, file) &&
                       WritePrivateProfileStringW(section, L"CabFiles", W(packageName.c_str()), file);
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
  return written && GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES;
}

EDeviceReply WriteDeviceRegistry(const std::vector<CDeviceRegValue>& values,
                                 std::vector<CDeviceRegValue>& notWritten) {
  notWritten.clear();
  const auto progress = std::make_shared<SRegistryProgress>();
  const EDeviceReply reply = RunDeviceCall(
      nullptr,
      [values, progress](const std::function<bool()>& givenUp) {
        return WriteValues(values, *progress, givenUp);
      },
      GetDeviceConnectLimit() + GetDeviceAnswerLimit());
  std::lock_guard<std::mutex> lock(progress->mutex);
  // From now on the call writes nothing more: what it is told stays true.
  progress->abandoned = true;
  if (reply == EDeviceReply::kNoDevice) return reply;
  notWritten = progress->refused;
  notWritten.insert(notWritten.end(), values.begin() + std::ptrdiff_t(progress->handled), values.end());
  return reply;
}

bool WriteDeviceRegistryWithRetry(const std::vector<CDeviceRegValue>& values) {
  if (values.empty()) return false;
  std::vector<CDeviceRegValue> pending = values;
  for (;;) {
    std::vector<CDeviceRegValue> notWritten;
    const EDeviceReply reply = WriteDeviceRegistry(pending, notWritten);
    std::u16string question;
    if (reply == EDeviceReply::kNoDevice)
      question = LoadSetupString(IDS_DEVICE_SETTINGS_RETRY);
    else if (notWritten.empty())
      return true;
    else
      question = FormatText(LoadSetupString(reply == EDeviceReply::kNoAnswer ? IDS_DEVICE_VALUES_NO_ANSWER
                                                                             : IDS_DEVICE_VALUES_REFUSED)
                                .c_str(),
                            DescribeDeviceValues(notWritten).c_str());
    if (ShowSetupMessage(nullptr, question, MB_ICONWARNING | MB_RETRYCANCEL) != IDRETRY) return false;
    // What the device took stays written: a retry writes only the rest.
    if (!notWritten.empty()) pending = std::move(notWritten);
  }
}
