// The downloading page.

#include "setup/win32/page_downloads.h"

#include <commctrl.h>

#include "foundation/sys/win32/wide.h"
#include "resources/setup/resource.h"
#include "resources/setup/strings.h"
#include "setup/download_run.h"
#include "setup/install_plan.h"
#include "setup/setup_config.h"
#include "setup/setup_state.h"
#include "setup/setup_text.h"
#include "setup/win32/device_calls.h"
#include "setup/win32/device_queries.h"
#include "setup/win32/install_device.h"
#include "setup/win32/page_components.h"
#include "setup/win32/page_products.h"
#include "setup/win32/run_folder.h"
#include "setup/win32/setup_resources.h"
#include "setup/win32/wizard_messages.h"

namespace {

DownloadFolderFinder g_folderFinder = GetDownloadFolder;

// The screen class for product addresses, asking the device (under the
// wait cursor, the sheet answering) when its size is not known yet; "qvga"
// when unknown.
std::u16string QueryScreenClass(HWND sheet) {
  SSetupState& state = GetSetupState();
  if (state.DeviceScreenWidth == 0 || state.DeviceScreenHeight == 0) {
    HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    int32_t width = 0;
    int32_t height = 0;
    if (GetDeviceScreenSize(sheet, width, height) == EDeviceReply::kAnswered) {
      state.DeviceScreenWidth = width;
      state.DeviceScreenHeight = height;
    }
    SetCursor(cursor);
  }
  std::u16string screenClass;
  if (!GetScreenClass(state.DeviceScreenWidth, state.DeviceScreenHeight, screenClass)) screenClass = u"qvga";
  return screenClass;
}

// Chosen downloads that will not be fetched: told (string id, the sheet
// as owner), counted as chosen items not installed, and the list emptied;
// answers how many were counted.
size_t DropChosenDownloads(HWND sheet, UINT stringId) {
  SSetupState& state = GetSetupState();
  const size_t dropped = state.Downloads.size();
  if (dropped == 0) return 0;
  ShowSetupMessage(sheet, LoadSetupString(stringId), MB_ICONERROR);
  state.ChoicesNotInstalled += dropped;
  state.Downloads.clear();
  return dropped;
}

}  // namespace

SWizardChoices CollectWizardChoices(const CPropPageStep8& components, const CPropPageStep9& products) {
  SWizardChoices choices;
  choices.components = components.GetModel();
  if (const SOtherProducts* kept = products.GetProducts()) {
    choices.hasProducts = true;
    choices.products = *kept;
  }
  return choices;
}

bool GetDownloadFolder(std::u16string& folder) {
  folder.clear();
  std::wstring manager;
  std::wstring run;
  if (!ReadAppManagerPath(manager) || !GetSetupRunFolder(run)) return false;
  // Apart from what the run itself writes into its folder (the custom
  // step, the desktop installer), so that no download name meets theirs.
  const std::wstring path = run + L"Downloads";
  if (!CreateDirectoryW(path.c_str(), nullptr)) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  }
  folder = Utf16(path + L"\\");
  return true;
}

void SetDownloadFolderFinder(DownloadFolderFinder finder) {
  g_folderFinder = finder ? finder : GetDownloadFolder;
}

CPropPageStep10::CPropPageStep10(const CPropPageStep8& components, const CPropPageStep9& products)
    : CSetupPage(IDD_DOWNLOADING), m_components(components), m_products(products) {}

void CPropPageStep10::BuildList(const SWizardChoices& choices) {
  SSetupState& state = GetSetupState();
  std::vector<SDownloadItem>& list = state.Downloads;
  // What the list built before downloaded or counted belongs to choices
  // the user has changed since.
  RemoveDownloadedFiles(list, [](const std::u16string& path) { ::DeleteFileW(W(path.c_str())); });
  state.ChoicesNotInstalled -= m_notInstalled;
  m_notInstalled = 0;
  m_builtFrom = choices;
  list = GetComponentDownloads(u"", choices.components);
  if (choices.hasProducts) {
    for (SDownloadItem& item :
         GetProductDownloads(u"", choices.products, GetSetupState().SelectedLanguageCode,
                             [this] { return QueryScreenClass(GetPropertySheet()); })) {
      list.push_back(std::move(item));
    }
  }
  // Cancelled while the device was asked: the wizard closes, nothing more is told.
  if (IsWizardClosing()) return;
  // Only the application manager installs what is downloaded: a phone gets
  // the build's package alone, and without the manager nothing downloaded
  // could be installed. The files wait in the run's own folder until the
  // installation moves them in; it is made only when something is to be
  // downloaded.
  std::u16string folder;
  if (IsSymbianTarget(state.config))
    m_notInstalled += DropChosenDownloads(GetPropertySheet(), IDS_DOWNLOADS_NOT_FOR_PHONE);
  else if (!list.empty() && !g_folderFinder(folder))
    m_notInstalled += DropChosenDownloads(GetPropertySheet(), IDS_DOWNLOAD_FOLDER_FAILED);
  for (SDownloadItem& item : list) {
    item.LocalPath1 = folder;
    if (!item.Address2.empty()) item.LocalPath2 = folder;
  }
  m_files = CountDownloadFiles(list);
  ::SendDlgItemMessageW(m_hWnd, IDC_PROGRESS_ALL_BAR, PBM_SETRANGE32, 0, static_cast<LPARAM>(m_files));
  ::SendDlgItemMessageW(m_hWnd, IDC_PROGRESS_ALL_BAR, PBM_SETSTEP, 1, 0);
}

void CPropPageStep10::ShowCount() {
  const std::u16string text = FormatText(LoadSetupString(IDS_DOWNLOADING_COUNT).c_str(),
                                         static_cast<unsigned>(m_done + 1), static_cast<unsigned>(m_files));
  ::SetDlgItemTextW(m_hWnd, IDC_PROGRESS_ALL_TEXT, W(text.c_str()));
}

LRESULT CPropPageStep10::OnSetActive() {
  ShowHeaderPage(0);
  // Back to the components or products page may have changed the choices.
  const SWizardChoices choices = CollectWizardChoices(m_components, m_products);
  if (!m_built || !HaveSameDownloadChoices(choices, m_builtFrom)) {
    BuildList(choices);
    m_built = true;
  }
  // Cancelled while the device was asked: nothing starts on the way out.
  if (IsWizardClosing()) return 0;
  m_done = 0;
  ::SendDlgItemMessageW(m_hWnd, IDC_PROGRESS_ALL_BAR, PBM_SETPOS, 0, 0);
  if (m_files > 0) ShowCount();
  m_cancel->Reset();
  const bool started = m_worker.Start(m_hWnd, [this](HWND page, LPARAM run) {
    auto request = std::make_unique<SWorkerRequest>();
    request->page = page;
    request->run = run;
    request->choices = CollectWizardChoices(m_components, m_products);
    request->cancel = m_cancel;
    return StartDownloads(std::move(request));
  });
  if (started) return 0;
  // Nothing to download skips the page; chosen downloads that cannot start
  // are told and count as not installed.
  m_notInstalled += DropChosenDownloads(GetPropertySheet(), IDS_DOWNLOADS_NOT_STARTED);
  return -1;
}

LRESULT CPropPageStep10::OnWizardBack() {
  return m_worker.IsRunning() ? -1 : 0;
}

LRESULT CPropPageStep10::OnWizardNext() {
  return m_worker.IsRunning() ? -1 : 0;
}

bool CPropPageStep10::OnQueryCancel() {
  if (m_worker.IsRunning()) {
    m_cancel->Cancel();
    // The thread waits for the question's answer: it cannot be joined from
    // inside the box, so the cancel is pressed again once the box is gone.
    if (m_asking) {
      m_cancelAfterQuestion = true;
      return false;
    }
    m_worker.Join();
  }
  // Whatever the thread's end, nothing of a cancelled wizard's downloads
  // stays.
  RemoveDownloadedFiles(GetSetupState().Downloads,
                        [](const std::u16string& path) { ::DeleteFileW(W(path.c_str())); });
  return true;
}

void CPropPageStep10::OnFileStart(WPARAM file, const SDownloadFileStart& start) {
  m_file = file;
  const std::u16string name = GetFileNamePart(start.path ? start.path : u"");
  const std::u16string text = FormatText(LoadSetupString(IDS_DOWNLOADING_FILE).c_str(), name.c_str());
  ::SetDlgItemTextW(m_hWnd, IDC_PROGRESS_FILE_TEXT, W(text.c_str()));
  // The bar takes a 32-bit range: longer files count in larger units.
  m_fileShift = 0;
  while ((start.length >> m_fileShift) > 0x7FFFFFFFu) ++m_fileShift;
  m_fileBytes = 0;
  const uint64_t top = start.length > 0 ? (start.length - 1) >> m_fileShift : 0;
  ::SendDlgItemMessageW(m_hWnd, IDC_PROGRESS_FILE_BAR, PBM_SETRANGE32, 0, static_cast<LPARAM>(top));
  ::SendDlgItemMessageW(m_hWnd, IDC_PROGRESS_FILE_BAR, PBM_SETPOS, 0, 0);
  ::SendDlgItemMessageW(m_hWnd, IDC_PROGRESS_FILE_BAR, PBM_SETSTEP, 1, 0);
}

void CPropPageStep10::OnFileProgress(WPARAM file, size_t bytes) {
  // Progress is posted and the file's start sent, so the last progress of
  // a file can come after the next file's start.
  if (file != m_file) return;
  m_fileBytes += bytes;
  ::SendDlgItemMessageW(m_hWnd, IDC_PROGRESS_FILE_BAR, PBM_SETPOS, static_cast<WPARAM>(m_fileBytes >> m_fileShift), 0);
}

void CPropPageStep10::OnFileDone() {
  ++m_done;
  if (m_done < m_files) ShowCount();
  ::SendDlgItemMessageW(m_hWnd, IDC_PROGRESS_ALL_BAR, PBM_STEPIT, 0, 0);
}

int CPropPageStep10::ShowWhileThreadWaits(const std::u16string& text, UINT flags) {
  m_asking = true;
  int answer = ShowSetupMessage(GetPropertySheet(), text, flags);
  m_asking = false;
  if (m_cancelAfterQuestion) answer = IDABORT;
  m_cancelAfterQuestion = false;
  // Abort ends the wizard: the thread sees it as soon as it has the
  // answer. Pressing Cancel here would wait for the thread that waits for
  // this box: it is pressed once the send has returned.
  if (answer == IDABORT) {
    m_cancel->Cancel();
    ::PostMessageW(m_hWnd, WM_DOWNLOAD_PRESS_CANCEL, 0, 0);
  }
  return answer;
}

LRESULT CPropPageStep10::Ask(UINT message, const char16_t* address) {
  const UINT id = message == WM_DOWNLOAD_CONNECT_FAILED ? IDS_INTERNET_FAILED
                  : message == WM_DOWNLOAD_OPEN_FAILED  ? IDS_DOWNLOAD_FAILED
                                                        : IDS_DOWNLOAD_READ_FAILED;
  // A question sent while Cancel waits for the thread gets no box.
  if (m_cancel->IsCancelled()) return IDABORT;
  const std::u16string text = FormatText(LoadSetupString(id).c_str(), address ? address : u"");
  return ShowWhileThreadWaits(text, MB_ICONERROR | MB_ABORTRETRYIGNORE);
}

void CPropPageStep10::OnRefused(WPARAM why, const char16_t* address) {
  if (m_cancel->IsCancelled()) return;
  const UINT id = why == static_cast<WPARAM>(EFileRefusal::kUnsafeName) ||
                          why == static_cast<WPARAM>(EFileRefusal::kNameTaken)
                      ? IDS_DOWNLOAD_NAME_REFUSED
                  : why == static_cast<WPARAM>(EFileRefusal::kNotWritten) ? IDS_DOWNLOAD_WRITE_FAILED
                                                                          : IDS_DOWNLOAD_DAMAGED;
  // The user did not drop the item: the installation's outcome counts it.
  ++GetSetupState().ChoicesNotInstalled;
  ++m_notInstalled;
  ShowWhileThreadWaits(FormatText(LoadSetupString(id).c_str(), address ? address : u""), MB_ICONWARNING);
}

void CPropPageStep10::OnEnd(WPARAM end, LPARAM run) {
  if (!m_worker.AcceptEnd(m_hWnd, run)) return;
  if (end == static_cast<WPARAM>(EDownloadsEnd::kDone)) {
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    ::PostMessageW(GetPropertySheet(), PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  } else if (end == static_cast<WPARAM>(EDownloadsEnd::kIgnored)) {
    ::PostMessageW(GetPropertySheet(), PSM_SETCURSELID, 0, IDD_INSTALLING);
  }
}

bool CPropPageStep10::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_DOWNLOAD_FILE_START:
      if (lParam) OnFileStart(wParam, *reinterpret_cast<const SDownloadFileStart*>(lParam));
      return true;
    case WM_DOWNLOAD_PROGRESS:
      OnFileProgress(wParam, static_cast<size_t>(lParam));
      return true;
    case WM_DOWNLOAD_FILE_DONE:
      OnFileDone();
      return true;
    case WM_DOWNLOAD_CONNECT_FAILED:
    case WM_DOWNLOAD_OPEN_FAILED:
    case WM_DOWNLOAD_READ_FAILED:
      result = Ask(message, reinterpret_cast<const char16_t*>(lParam));
      return true;
    case WM_DOWNLOAD_REJECTED:
      OnRefused(wParam, reinterpret_cast<const char16_t*>(lParam));
      return true;
    case WM_DOWNLOAD_PRESS_CANCEL:
      ::PostMessageW(GetPropertySheet(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      return true;
    case WM_DOWNLOAD_ALL_DONE:
      OnEnd(wParam, lParam);
      return true;
    default:
      return false;
  }
}
