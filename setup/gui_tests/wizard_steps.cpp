// Driving the setup's wizard in the GUI tests.

#include "setup/gui_tests/wizard_steps.h"

#include <commctrl.h>

#include <memory>

#include "platform/wizard/property_sheet.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/win32/device_queries.h"
#include "setup/win32/page_downloads.h"
#include "setup/win32/wizard_messages.h"

namespace setup_test {

namespace {

// Stands in for the setup's workers and device queries, and drives the wizard's sheet through
// messages. InstallStubs resets the shared stub objects and hooks in the starters, so a test sets
// its flags after that call. When the wizard starts a worker, StartStub records the request and
// hands an SStubRun to a thread, which posts the end message back to the asking page. The steps
// made by OnPage and NextFrom return false until the sheet shows their page, then act and return
// true.
struct SStubRun {
  HWND page;
  LPARAM run;
  UINT message;
  HANDLE release;
};

// How long a stand-in waits for its release. A test whose step never
// releases it has failed by then (the wizard's run limit), and the end it
// posts then lets the wizard close, which a page keeps from closing while
// its worker runs.
constexpr DWORD kStubHoldLimitMs = 60000;

DWORD WINAPI StubThread(void* parameter) {
  std::unique_ptr<SStubRun> run(static_cast<SStubRun*>(parameter));
  // The wait's result is not looked at: a timeout posts the same end as a release.
  if (run->release) WaitForSingleObject(run->release, kStubHoldLimitMs);
  // Read by UnpackDeviceInstallEnd, 1 is an installation that went through with nothing left out.
  PostMessageW(run->page, run->message, 1, run->run);
  return 0;
}

HANDLE StartStub(SStubWorker& stub, UINT message, std::unique_ptr<SWorkerRequest> request) {
  // Counted and recorded before the noWorker test, so a start that gets no thread still shows in
  // the stub.
  ++stub.starts;
  stub.last = request->choices;
  if (stub.noWorker) return nullptr;
  // release is copied here, so setting it on the stub later does not hold a thread already
  // started.
  auto run = std::make_unique<SStubRun>(SStubRun{request->page, request->run, message, stub.release});
  HANDLE thread = CreateThread(nullptr, 0, StubThread, run.get(), 0, nullptr);
  // The thread owns the run only once it exists; if CreateThread fails, the unique_ptr still frees
  // it.
  if (thread) run.release();
  return thread;
}

HANDLE StartInstallStub(std::unique_ptr<SWorkerRequest> request) {
  return StartStub(InstallStub(), WM_INSTALL_DONE, std::move(request));
}

HANDLE StartDownloadStub(std::unique_ptr<SWorkerRequest> request) {
  return StartStub(DownloadStub(), WM_DOWNLOAD_ALL_DONE, std::move(request));
}

bool StubScreenSize(int32_t& width, int32_t& height, const std::function<bool()>&) {
  SStubDevice& device = StubDevice();
  ++device.screenQueries;
  // Without a device the query is counted but width and height stay as the caller had them.
  if (!device.connected) return false;
  width = device.width;
  height = device.height;
  return true;
}

HRESULT StubPlatformName(std::u16string& platform) {
  SStubDevice& device = StubDevice();
  ++device.platformQueries;
  platform = device.connected ? device.platform : u"";
  return device.connected ? S_OK : E_FAIL;
}

const SDeviceQueries kStubQueries = {StubScreenSize, StubPlatformName};

bool StubDownloadFolder(std::u16string& folder) {
  folder = kStubDownloadFolder;
  return true;
}

}  // namespace

HWND CurrentPage(HWND sheet) {
  return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

int CurrentPageId(HWND sheet) {
  HWND page = CurrentPage(sheet);
  if (!page) return 0;
  const LRESULT index = SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0);
  // PSM_HWNDTOINDEX gives -1 for a page it does not find, which must not go on as an index.
  if (index < 0) return 0;
  return int(SendMessageW(sheet, PSM_INDEXTOID, WPARAM(index), 0));
}

bool IsSheetButtonEnabled(HWND sheet, int id) {
  HWND button = GetDlgItem(sheet, id);
  return button && IsWindowEnabled(button) && IsWindowVisible(button);
}

void PressSheetButton(HWND sheet, int button) {
  // Posted rather than sent, so the step returns before the sheet acts on the press.
  PostMessageW(sheet, PSM_PRESSBUTTON, WPARAM(button), 0);
}

SStubWorker& InstallStub() {
  static SStubWorker stub;
  return stub;
}

SStubWorker& DownloadStub() {
  static SStubWorker stub;
  return stub;
}

SStubDevice& StubDevice() {
  static SStubDevice device;
  return device;
}

void InstallStubs() {
  InstallStub() = SStubWorker();
  DownloadStub() = SStubWorker();
  StubDevice() = SStubDevice();
  SetInstallStarter(StartInstallStub);
  SetDownloadStarter(StartDownloadStub);
  SetDownloadFolderFinder(StubDownloadFolder);
  SetDeviceQueries(&kStubQueries);
}

void RemoveStubs() {
  SetInstallStarter(nullptr);
  SetDownloadStarter(nullptr);
  SetDownloadFolderFinder(nullptr);
  SetDeviceQueries(nullptr);
}

std::function<bool()> OnPage(int id, std::function<void(HWND sheet, HWND page)> action) {
  // Both are captured by copy because the step runs after OnPage has returned.
  return [id, action] {
    HWND sheet = FindThreadSheet();
    if (!sheet || CurrentPageId(sheet) != id) return false;
    action(sheet, CurrentPage(sheet));
    return true;
  };
}

std::function<bool()> NextFrom(int id) {
  return [id] {
    HWND sheet = FindThreadSheet();
    if (!sheet || CurrentPageId(sheet) != id || !IsSheetButtonEnabled(sheet, wizard::kSheetNextButton)) return false;
    PressSheetButton(sheet, PSBTN_NEXT);
    return true;
  };
}

}  // namespace setup_test
