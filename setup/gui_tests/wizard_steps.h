#pragma once
// Driving the setup's wizard in the GUI tests: the current page, the
// sheet's buttons, stand-ins for the installation, the downloads and the
// device queries, and script steps that wait for a page.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "setup/win32/page_workers.h"
#include "setup/wizard_choices.h"

namespace setup_test {

// The dialog id of the sheet's current page; 0 when there is none.
int CurrentPageId(HWND sheet);
HWND CurrentPage(HWND sheet);
bool IsSheetButtonEnabled(HWND sheet, int id);
// Posts a press of PSBTN_* to the sheet.
void PressSheetButton(HWND sheet, int button);

// A stand-in worker (installation or downloads): it records each start and
// what it was handed, and posts its end message (wParam 1) from a thread of
// its own once release is set (at once while release is null; after a
// minute when it is never set).
struct SStubWorker {
  int starts = 0;
  SWizardChoices last;
  HANDLE release = nullptr;
  bool noWorker = false;  // answer as if nothing was to be done (no thread)
};
// The folder the downloads' stand-in gives the downloading page (nothing
// is written there).
inline constexpr char16_t kStubDownloadFolder[] = u"C:\\QorStubDownloads\\";
SStubWorker& InstallStub();
SStubWorker& DownloadStub();
// Puts both stand-ins in place, reset, with the downloads' folder and the
// device queries; RemoveStubs restores the real ones.
void InstallStubs();
void RemoveStubs();

// The device the device queries answer for: its screen and platform, or
// none (the queries fail).
struct SStubDevice {
  bool connected = false;
  int32_t width = 0;
  int32_t height = 0;
  std::u16string platform;
  int screenQueries = 0;
  int platformQueries = 0;
};
SStubDevice& StubDevice();

// A script step: waits until the sheet shows page id, then runs action
// (sheet, page) and is done.
std::function<bool()> OnPage(int id, std::function<void(HWND sheet, HWND page)> action);
// A step that presses Next once page id shows with Next enabled.
std::function<bool()> NextFrom(int id);

}  // namespace setup_test
