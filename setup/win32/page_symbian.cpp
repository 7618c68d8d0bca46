// The Symbian pages.

#include "setup/win32/page_symbian.h"

#include <commctrl.h>

#include <memory>

#include "foundation/file_name.h"
#include "foundation/sys/win32/wide.h"
#include "platform/connapi/connapi_values.h"
#include "resources/setup/resource.h"
#include "resources/setup/strings.h"
#include "setup/file_ids.h"
#include "setup/install_plan.h"
#include "setup/setup_state.h"
#include "setup/setup_text.h"
#include "setup/symbian_platforms.h"
#include "setup/win32/page_components.h"
#include "setup/win32/page_downloads.h"
#include "setup/win32/run_folder.h"
#include "setup/win32/setup_resources.h"
#include "setup/win32/symbian_devices.h"
#include "setup/win32/wizard_messages.h"

namespace {

// What one installation thread needs; it owns the request.
struct SSymbianInstallRequest {
  HWND page = nullptr;
  LPARAM run = 0;
  std::wstring packagePath;
  std::u16string serial;
  int32_t target = 0;
};

// Tells the user (the sheet as owner) and closes the wizard: nothing could
// be installed, which counts as a failed installation.
LRESULT CloseWithText(HWND page, const std::u16string& text) {
  HWND sheet = GetParent(page);
  GetSetupState().InstallOutcome = EInstallOutcome::kFailed;
  ShowSetupMessage(sheet, text, MB_ICONERROR);
  ::PostMessageW(sheet, WM_CLOSE, 0, 0);
  return 0;
}

LRESULT CloseWithMessage(HWND page, UINT stringId) {
  return CloseWithText(page, LoadSetupString(stringId));
}

// The build's package name, which is written into the run's folder under
// that name: only a plain file name is taken, never a part of a path.
bool IsPlainPackageName(const std::u16string& name) {
  return IsSafePathComponent(name.c_str(), int(name.size()));
}

DWORD WINAPI SymbianInstallThreadProc(void* parameter) {
  std::unique_ptr<SSymbianInstallRequest> request(static_cast<SSymbianInstallRequest*>(parameter));
  const DWORD result =
      InstallSymbianPackage(request->packagePath, request->serial, request->target);
  ::PostMessageW(request->page, WM_SYMBIAN_INSTALL_DONE, WPARAM(result), request->run);
  return 0;
}

HANDLE StartSymbianInstallThread(std::unique_ptr<SSymbianInstallRequest> request) {
  HANDLE thread = CreateThread(nullptr, 0, SymbianInstallThreadProc, request.get(), 0, nullptr);
  if (thread) request.release();
  return thread;
}

// Counts and reads the connected phones. False when there is none or the
// list cannot be read: that is told and the wizard closes, and the caller
// makes no further call.
bool ReadConnectedPhones(HWND page, CSymbianDeviceManager& manager) {
  DWORD count = 0;
  UINT failure = 0;
  if (manager.GetDeviceCount(count) != kConnResultOk || count == 0)
    failure = IDS_SYMBIAN_NO_DEVICES;
  else if (RefreshSymbianDevices(manager) != kConnResultOk)
    failure = IDS_SYMBIAN_LIST_FAILED;
  else if (manager.GetRecordCount() == 0)  // unplugged since it was counted
    failure = IDS_SYMBIAN_NO_DEVICES;
  if (failure) CloseWithMessage(page, failure);
  return failure == 0;
}

}  // namespace

CPropPageSymbianDevices::CPropPageSymbianDevices(const CPropPageStep8& components)
    : CSetupPage(IDD_SYMBIAN_DEVICES, {{IDC_SYMBIAN_DEVICE_LIST, wizard::kResizeSizeX}}),
      m_components(components) {}

LRESULT CPropPageSymbianDevices::OnSetActive() {
  ShowHeaderPage(0);
  CSymbianDeviceManager& manager = GetSymbianDeviceManager();
  if (!ReadConnectedPhones(m_hWnd, manager)) return 0;
  std::u16string serial, name, model;
  if (manager.GetRecordCount() == 1) {
    GetSymbianDeviceStrings(manager, 0, m_chosen, name, model);
    return IDD_SYMBIAN_PROGRESS;
  }
  HWND list = GetDlgItem(IDC_SYMBIAN_DEVICE_LIST);
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; GetSymbianDeviceStrings(manager, i, serial, name, model); ++i)
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(name.c_str())));
  ::SendMessageW(list, LB_SETCURSEL, 0, 0);
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  return 0;
}

LRESULT CPropPageSymbianDevices::OnWizardNext() {
  const int index = int(SendDlgItemMessageW(m_hWnd, IDC_SYMBIAN_DEVICE_LIST, LB_GETCURSEL, 0, 0));
  std::u16string serial, name, model;
  if (!GetSymbianDeviceStrings(GetSymbianDeviceManager(), index, serial, name, model)) return -1;
  m_chosen = serial;
  return IDD_SYMBIAN_PROGRESS;
}

LRESULT CPropPageSymbianDevices::OnWizardBack() {
  const SSetupConfig& config = GetSetupState().config;
  if (config.SkipToInstall) return IDD_LICENCE;
  if (config.HasDesktopPart) return IDD_FOLDER;
  if (!m_components.GetModel().IsEmpty()) return IDD_COMPONENTS;
  return IDD_LICENCE;
}

CPropPageSymbianProgress::CPropPageSymbianProgress(const CPropPageSymbianDevices& devices,
                                                   const CPropPageStep8& components,
                                                   const CPropPageStep9& products)
    : CSetupPage(IDD_SYMBIAN_PROGRESS), m_devices(devices), m_components(components), m_products(products) {}

LRESULT CPropPageSymbianProgress::OnSetActive() {
  ShowHeaderPage(0);
  const std::u16string& package = GetSetupState().config.CabFileName;
  if (!IsPlainPackageName(package))
    return CloseWithText(m_hWnd,
                         FormatText(LoadSetupString(IDS_PACKAGE_NAME_REFUSED).c_str(), package.c_str()));
  // Phones may have been unplugged or plugged in since the list was read:
  // the chosen one is looked for by its serial number, never by a position.
  CSymbianDeviceManager& manager = GetSymbianDeviceManager();
  if (!ReadConnectedPhones(m_hWnd, manager)) return 0;
  const int index = manager.FindDevice(m_devices.GetChosenSerial());
  std::u16string name, model;
  if (!GetSymbianDeviceStrings(manager, index, m_serial, name, model)) {
    ShowSetupMessage(GetPropertySheet(), LoadSetupString(IDS_SYMBIAN_DEVICE_GONE), MB_ICONERROR);
    return IDD_SYMBIAN_DEVICES;
  }
  std::u16string word;
  if (GetSymbianPlatform(word, manager, m_serial) != kConnResultOk)
    return RefusePhone(IDS_SYMBIAN_UNRECOGNIZED);
  const uint32_t bit = GetSymbianPlatformMask(word);
  if ((bit & GetSetupState().config.SymbianPlatforms) == 0) return RefusePhone(IDS_SYMBIAN_INCOMPATIBLE);
  CountChoicesNotForPhone();
  std::wstring packagePath;
  if (!WritePackage(packagePath)) return 0;
  if (!StartInstall(packagePath)) {
    GetSetupState().InstallOutcome = EInstallOutcome::kFailed;
    ShowSetupMessage(nullptr, TranslateSetupText(kNoThreadText), MB_ICONERROR);
    ::PostMessageW(GetPropertySheet(), WM_CLOSE, 0, 0);
  }
  return 0;
}

LRESULT CPropPageSymbianProgress::RefusePhone(UINT stringId) {
  if (GetSymbianDeviceManager().GetRecordCount() < 2) return CloseWithMessage(m_hWnd, stringId);
  ShowSetupMessage(GetPropertySheet(), LoadSetupString(stringId), MB_ICONERROR);
  return IDD_SYMBIAN_DEVICES;
}

void CPropPageSymbianProgress::CountChoicesNotForPhone() {
  const SWizardChoices choices = CollectWizardChoices(m_components, m_products);
  std::vector<std::u16string> names =
      GetChoicesNotForPhone(choices.components, choices.hasProducts ? &choices.products : nullptr);
  SSetupState& state = GetSetupState();
  state.ChoicesNotInstalled -= m_notForPhone.size();
  state.ChoicesNotInstalled += names.size();
  if (names.empty() || names == m_notForPhone) {
    m_notForPhone = std::move(names);
    return;
  }
  std::u16string list;
  for (const std::u16string& name : names) list += (list.empty() ? u"" : u"\n") + name;
  ShowSetupMessage(GetPropertySheet(),
                   FormatText(LoadSetupString(IDS_CHOICES_NOT_FOR_PHONE).c_str(), list.c_str()),
                   MB_ICONWARNING);
  m_notForPhone = std::move(names);
}

bool CPropPageSymbianProgress::WritePackage(std::wstring& path) {
  const std::u16string& file = GetSetupState().config.CabFileName;
  std::wstring folder;
  path.clear();
  if (GetSetupRunFolder(folder)) {
    path = folder + W(file.c_str());
    if (ExtractFileResource(kFilePackage, path, nullptr)) return true;
  }
  // Named by its path once the folder is known, else by its name.
  const unsigned error = unsigned(GetLastError());
  const std::u16string named = path.empty() ? file : Utf16(path);
  CloseWithText(m_hWnd,
                FormatText(LoadSetupString(IDS_SYMBIAN_PACKAGE_NOT_WRITTEN).c_str(), named.c_str(), error));
  path.clear();
  return false;
}

bool CPropPageSymbianProgress::StartInstall(const std::wstring& package) {
  const std::u16string& file = GetSetupState().config.CabFileName;
  auto request = std::make_unique<SSymbianInstallRequest>();
  request->packagePath = package;
  request->serial = m_serial;
  request->target = GetSetupState().config.Target;
  const std::u16string text = FormatText(LoadSetupString(IDS_SYMBIAN_INSTALLING).c_str(), file.c_str());
  SetDlgItemText(IDC_PROGRESS_FILE_TEXT, W(text.empty() ? file.c_str() : text.c_str()));
  HWND bar = GetDlgItem(IDC_PROGRESS_FILE_BAR);
  ::SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  ::SendMessageW(bar, PBM_SETPOS, 0, 0);
  CSymbianDeviceManager& manager = GetSymbianDeviceManager();
  manager.SetCancel(false);
  manager.SetProgressWindow(bar);
  const bool started = m_worker.Start(m_hWnd, [&request](HWND page, LPARAM run) {
    request->page = page;
    request->run = run;
    return StartSymbianInstallThread(std::move(request));
  });
  if (!started) manager.SetProgressWindow(nullptr);
  return started;
}

bool CPropPageSymbianProgress::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message != WM_SYMBIAN_INSTALL_DONE) return false;
  OnInstallDone(wParam, lParam);
  result = 0;
  return true;
}

void CPropPageSymbianProgress::OnInstallDone(WPARAM wParam, LPARAM lParam) {
  if (!m_worker.AcceptEnd(m_hWnd, lParam)) return;
  GetSymbianDeviceManager().SetProgressWindow(nullptr);
  if (m_cancelling) {
    // The worker has let go of the phone: the cancel the user asked for
    // goes through now.
    m_cancelling = false;
    HWND sheet = GetPropertySheet();
    ::EnableWindow(sheet, TRUE);
    ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return;
  }
  const DWORD result = DWORD(wParam);
  SSetupState& state = GetSetupState();
  state.InstallOutcome = GetSymbianInstallOutcome(result, state.config.Target, state.ChoicesNotInstalled);
  HWND bar = GetDlgItem(IDC_PROGRESS_FILE_BAR);
  if (state.InstallOutcome == EInstallOutcome::kFailed) {
    const std::u16string text =
        FormatText(LoadSetupString(IDS_SYMBIAN_INSTALL_FAILED).c_str(), unsigned(result));
    SetDlgItemText(IDC_PROGRESS_FILE_TEXT, W(text.c_str()));
    ShowSetupMessage(GetPropertySheet(), text, MB_ICONERROR);
  } else {
    if (state.InstallOutcome == EInstallOutcome::kNothingInstalled)
      SetDlgItemText(IDC_PROGRESS_FILE_TEXT, W(LoadSetupString(IDS_SYMBIAN_NOTHING_INSTALLED).c_str()));
    ::SendMessageW(bar, PBM_SETPOS, WPARAM(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0)), 0);
  }
  SetWizardButtons(PSWIZB_NEXT);
}

LRESULT CPropPageSymbianProgress::OnWizardNext() {
  // A press reaches the disabled buttons too: nothing moves while it runs.
  return m_worker.IsRunning() ? -1 : IDD_FINISH;
}

LRESULT CPropPageSymbianProgress::OnWizardBack() {
  return m_worker.IsRunning() ? -1 : 0;
}

bool CPropPageSymbianProgress::OnQueryCancel() {
  if (!m_worker.IsRunning()) return true;
  // The worker's next progress report asks the library to stop, which may
  // take long (the phone may wait for its user, or the link stall): the
  // sheet is not waited in but stays drawn, takes no input, says that it
  // is cancelling, and closes on the worker's end.
  if (!m_cancelling) {
    m_cancelling = true;
    GetSymbianDeviceManager().SetCancel(true);
    SetDlgItemText(IDC_PROGRESS_FILE_TEXT, W(LoadSetupString(IDS_SYMBIAN_CANCELLING).c_str()));
    ::EnableWindow(GetPropertySheet(), FALSE);
  }
  return false;
}
