// The wizard while the device stops answering, against the simulated
// device that the test hosts (its hang faults) with short limits: the
// sheet paints and answers messages sent to it while the device hangs, a
// device that answers late still reaches the products page, one that stays
// silent counts as none (told once) and Next goes on within the limit, and
// every way of cancelling ends the wizard at once, also while a call still
// hangs.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/rapi/com/tests/com_test_util.h"
#include "platform/wizard/property_sheet.h"
#include "resources/setup/resource.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/gui_tests/wizard_steps.h"
#include "setup/setup_state.h"
#include "setup/win32/device_calls.h"
#include "setup/win32/device_queries.h"
#include "setup/win32/main_wizard.h"
#include "setup/win32/startup.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using setup_test::CurrentPageId;
using setup_test::NextFrom;
using setup_test::OnPage;

constexpr char16_t kSilentText[] =
    u"Your device did not answer in time. Setup goes on as if no device were connected.";

// How long the sheet is given to answer or paint while the device hangs:
// seconds on a loaded machine, and still well within the wait, which lasts
// until the device is released (a sheet that does not pump meanwhile
// answers only then).
constexpr DWORD kAnswerLimitMs = 5000;

// Whether the sheet answers a message sent from this thread in time.
bool Answers(HWND sheet) {
  wchar_t caption[64] = {};
  DWORD_PTR length = 0;
  return SendMessageTimeoutW(sheet, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(caption), SMTO_NORMAL,
                             kAnswerLimitMs, &length) != 0;
}

// Whether window paints what this thread makes invalid in time.
bool Paints(HWND window) {
  InvalidateRect(window, nullptr, TRUE);
  const ULONGLONG end = GetTickCount64() + kAnswerLimitMs;
  while (GetUpdateRect(window, nullptr, FALSE)) {
    if (GetTickCount64() >= end) return false;
    Sleep(10);
  }
  return true;
}

// A click on Cancel that comes while the wait is taking other input from
// the queue: a hook of the sheet's thread posts it just as the wait takes
// a marked mouse move posted before. The hook ends itself then, or at
// Unhook.
class CClickAmidInput {
 public:
  static void Post(HWND sheet) {
    s_cancel = GetDlgItem(sheet, IDCANCEL);
    s_hook = SetWindowsHookExW(WH_GETMESSAGE, OnMessage, nullptr, GetWindowThreadProcessId(sheet, nullptr));
    PostMessageW(sheet, WM_MOUSEMOVE, 0, kMarker);
  }
  static void Unhook() {
    if (HHOOK hook = s_hook.exchange(nullptr)) UnhookWindowsHookEx(hook);
  }

 private:
  static constexpr LPARAM kMarker = MAKELPARAM(0x7A5C, 0x7A5C);
  static LRESULT CALLBACK OnMessage(int code, WPARAM removed, LPARAM lParam) {
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && removed == PM_REMOVE && message->message == WM_MOUSEMOVE &&
        message->lParam == kMarker) {
      PostMessageW(s_cancel, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      PostMessageW(s_cancel, WM_LBUTTONUP, 0, 0);
      Unhook();
    }
    return CallNextHookEx(nullptr, code, removed, lParam);
  }
  static inline std::atomic<HWND> s_cancel{nullptr};
  static inline std::atomic<HHOOK> s_hook{nullptr};
};

class SetupDeviceWait : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    setup_test::InstallStubs();
    SetDeviceQueries(nullptr);
    setup_test::DownloadStub().noWorker = true;
    gui_test::InstallPromptHooks();
    gui_test::Prompts().Reset();
    Control("add a");
    Control("@a device platform=PocketPC screen=240x320");
  }
  void TearDown() override {
    gui_test::StopScript();
    if (m_watcher.joinable()) m_watcher.join();
    SetWizardObserver(nullptr);
    setup_test::RemoveStubs();
    SetDeviceCallLimits(0, 0);
    // A call that still hangs returns before the device host goes.
    Control("@a clear-faults");
    ComTest::TearDown();
  }

  // The first steps of every run: to the licence page, accepted, its sheet
  // kept for the watcher, and Next pressed.
  std::vector<std::function<bool()>> ToLicenceNext() {
    return {NextFrom(IDD_WELCOME),
            OnPage(IDD_LICENCE,
                   [this](HWND sheet, HWND page) {
                     m_sheet = sheet;
                     SendDlgItemMessageW(page, IDC_LICENCE_ACCEPT, BM_CLICK, 0, 0);
                   }),
            NextFrom(IDD_LICENCE)};
  }

  // Runs action on a thread of its own once the device's fault has fired
  // (the call the fault holds hangs now, or the connection waits). The
  // wizard gets there through its first pages, which takes seconds on a
  // loaded machine: the wait gives it a minute (a run that never gets
  // there is cancelled by the wizard's own limit).
  void WhenFaultFires(std::function<void(HWND sheet)> action) {
    m_watcher = std::thread([this, action] {
      std::vector<std::string> data;
      std::string error;
      m_fired = m_control.Run("@a wait-call fault ms=60000", &data, &error);
      if (m_fired) action(m_sheet);
    });
  }

  // The device's faults cleared (a hanging call returns); from any thread
  // but while the test thread does not use the control channel.
  void ReleaseDevice() {
    std::vector<std::string> data;
    std::string error;
    m_control.Run("@a clear-faults", &data, &error);
  }

  // Whether the device's faults are cleared once the sheet has closed,
  // before the wizard's device calls end.
  void ReleaseWhenTheSheetCloses(bool release) {
    s_fixture = release ? this : nullptr;
    SetWizardObserver([](CMainWizard&, bool running) {
      if (!running && s_fixture) s_fixture->ReleaseDevice();
    });
  }

  static inline SetupDeviceWait* s_fixture = nullptr;
  std::thread m_watcher;
  std::atomic<HWND> m_sheet{nullptr};
  std::atomic<bool> m_fired{false};
};

// A click on Next while the device hangs is dropped: it does not land on
// the page that the late answer reaches.
TEST_F(SetupDeviceWait, TheSheetPaintsAndAnswersWhileTheDeviceHangsAndALateAnswerReachesTheProducts) {
  Control("@a fault device-hang");
  bool answered = false;
  bool painted = false;
  WhenFaultFires([&](HWND sheet) {
    HWND next = GetDlgItem(sheet, wizard::kSheetNextButton);
    PostMessageW(next, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessageW(next, WM_LBUTTONUP, 0, 0);
    // Answered where the wait takes the queue, so the click is gone by then.
    answered = Answers(sheet);
    painted = Paints(sheet);
    ReleaseDevice();
  });
  int reached = 0;
  std::wstring product;
  std::vector<std::function<bool()>> steps = ToLicenceNext();
  steps.push_back([&] {
    HWND sheet = setup_test::FindThreadSheet();
    reached = sheet ? CurrentPageId(sheet) : 0;
    if (reached == IDD_PRODUCTS) {
      product = gui_test::WindowText(GetDlgItem(setup_test::CurrentPage(sheet), IDC_PRODUCT1_CHECK));
      setup_test::CancelSheet(sheet);
    } else if (reached == IDD_FINISH) {
      setup_test::PressSheetButton(sheet, PSBTN_FINISH);
    }
    return reached == IDD_PRODUCTS || reached == IDD_FINISH;
  });
  gui_test::RunScript(steps);
  EXPECT_EQ(setup_test::RunSetupWithProfile(L"products", L"-language=en"), kExitDone);
  m_watcher.join();
  EXPECT_TRUE(m_fired);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(painted);
  // The Pocket PC's product, once the device answered.
  EXPECT_EQ(reached, IDD_PRODUCTS);
  EXPECT_EQ(product, L"QOR Mail");
  EXPECT_TRUE(gui_test::Prompts().messages.empty());
}

TEST_F(SetupDeviceWait, ADeviceThatStaysSilentCountsAsNoneIsToldAndNextGoesOnWithinTheLimit) {
  constexpr uint32_t kLimitMs = 500;
  SetDeviceCallLimits(0, kLimitMs);
  Control("@a fault device-hang");
  ReleaseWhenTheSheetCloses(true);
  bool answered = false;
  WhenFaultFires([&](HWND sheet) { answered = Answers(sheet); });
  ULONGLONG pressed = 0;
  ULONGLONG finished = 0;
  std::vector<int> pages;
  std::vector<std::function<bool()>> steps = ToLicenceNext();
  steps.back() = [&pressed, next = NextFrom(IDD_LICENCE)] {
    if (!next()) return false;
    pressed = GetTickCount64();
    return true;
  };
  steps.push_back([&] {
    HWND sheet = setup_test::FindThreadSheet();
    const int page = sheet ? CurrentPageId(sheet) : 0;
    if (page != 0 && page != IDD_LICENCE && (pages.empty() || pages.back() != page)) pages.push_back(page);
    if (page != IDD_FINISH) return false;
    finished = GetTickCount64();
    setup_test::PressSheetButton(sheet, PSBTN_FINISH);
    return true;
  });
  gui_test::RunScript(steps);
  EXPECT_EQ(setup_test::RunSetupWithProfile(L"products", L"-language=en"), kExitDone);
  m_watcher.join();
  EXPECT_TRUE(answered);
  // No product for a device that did not answer: the products page skipped
  // itself, and the installation was handed none ticked.
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.back(), IDD_FINISH);
  EXPECT_EQ(std::count(pages.begin(), pages.end(), IDD_PRODUCTS), 0);
  EXPECT_EQ(setup_test::InstallStub().starts, 1);
  EXPECT_EQ(setup_test::InstallStub().last.products.Count, 0u);
  EXPECT_GE(finished - pressed, kLimitMs);
  EXPECT_LT(finished - pressed, kLimitMs + 3000);
  const gui_test::SPrompts& prompts = gui_test::Prompts();
  EXPECT_EQ(prompts.messages, std::vector<std::u16string>{kSilentText});
  EXPECT_EQ(prompts.messageTypes, std::vector<UINT>{MB_ICONWARNING});
  EXPECT_EQ(prompts.messageOwners, std::vector<HWND>{m_sheet.load()});
}

// Every way of cancelling, on the products page's question (the device's
// information hangs), and on the licence and downloading pages' (the
// connection waits): the wizard ends at once, nothing is downloaded,
// installed or told, and a call that still hangs (it is released once the
// sheet has closed, but for one case) does not hold the wizard's end.
TEST_F(SetupDeviceWait, CancelDuringTheWaitEndsTheWizardAtOnce) {
  constexpr uint32_t kLongMs = 30000;
  SetDeviceCallLimits(kLongMs, kLongMs);
  struct SCase {
    const char* way;
    const wchar_t* profile;
    const char* fault;
    std::function<void(HWND sheet)> cancel;
    bool releaseAtEnd;
    std::vector<std::function<bool()>> afterLicence = {};
  };
  // The products page keeps QOR Mail and QOR Notes, whose address needs the
  // screen.
  const std::vector<std::function<bool()>> tickNotes = {
      OnPage(IDD_PRODUCTS,
             [](HWND, HWND page) { SendDlgItemMessageW(page, IDC_PRODUCT2_CHECK, BM_CLICK, 0, 0); }),
      NextFrom(IDD_PRODUCTS)};
  const std::vector<SCase> cases = {
      {"a click on Cancel", L"products", "device-hang",
       [](HWND sheet) {
         HWND cancel = GetDlgItem(sheet, IDCANCEL);
         PostMessageW(cancel, WM_LBUTTONDOWN, MK_LBUTTON, 0);
         PostMessageW(cancel, WM_LBUTTONUP, 0, 0);
       },
       true},
      {"a click on Cancel amid other input", L"products", "device-hang", CClickAmidInput::Post, true},
      {"Escape", L"products", "device-hang",
       [](HWND sheet) { PostMessageW(GetDlgItem(sheet, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0); }, true},
      {"a press of Cancel posted", L"products", "device-hang",
       [](HWND sheet) { setup_test::CancelSheet(sheet); }, false},
      {"Cancel clicked by a message", L"products", "device-hang",
       [](HWND sheet) { SendMessageW(GetDlgItem(sheet, IDCANCEL), BM_CLICK, 0, 0); }, true},
      {"the window closed", L"products", "device-hang",
       [](HWND sheet) { SendMessageW(sheet, WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
      {"a click on Cancel on the licence page", L"tree", "initex-silent",
       [](HWND sheet) { PostMessageW(GetDlgItem(sheet, IDCANCEL), WM_LBUTTONDOWN, MK_LBUTTON, 0); }, true},
      {"a press of Cancel posted on the downloading page", L"products", "initex-silent",
       [](HWND sheet) { setup_test::CancelSheet(sheet); }, true, tickNotes},
  };
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.way);
    Control("@a clear-faults");
    Control(std::string("@a fault ") + test.fault);
    Control("@a clear-log");
    gui_test::Prompts().Reset();
    setup_test::InstallStub() = setup_test::SStubWorker();
    setup_test::DownloadStub() = setup_test::SStubWorker();
    setup_test::DownloadStub().noWorker = true;
    ReleaseWhenTheSheetCloses(test.releaseAtEnd);
    ULONGLONG cancelled = 0;
    WhenFaultFires([&](HWND sheet) {
      cancelled = GetTickCount64();
      test.cancel(sheet);
    });
    std::vector<std::function<bool()>> steps = ToLicenceNext();
    steps.insert(steps.end(), test.afterLicence.begin(), test.afterLicence.end());
    gui_test::RunScript(steps);
    EXPECT_EQ(setup_test::RunSetupWithProfile(test.profile, L"-language=en"), kExitDone);
    const ULONGLONG ended = GetTickCount64();
    gui_test::StopScript();
    m_watcher.join();
    CClickAmidInput::Unhook();
    ASSERT_TRUE(m_fired);
    EXPECT_LT(ended - cancelled, 3000u);
    EXPECT_EQ(setup_test::InstallStub().starts, 0);
    EXPECT_EQ(setup_test::DownloadStub().starts, 0);
    EXPECT_TRUE(gui_test::Prompts().messages.empty());
  }
}

}  // namespace
