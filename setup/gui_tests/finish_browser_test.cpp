// The finish page's tick boxes against the address that the browser
// receives: a recording program is installed as the handler of https
// addresses for the test's life (machine-wide, so this runs as its own
// ctest entry holding the prefix's machine-state lock).

#include <gtest/gtest.h>

#include <windows.h>
// Needs the types of windows.h above it.
#include <commctrl.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "resources/setup/resource.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/gui_tests/wizard_steps.h"
#include "setup/win32/startup.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using setup_test::NextFrom;
using setup_test::OnPage;

constexpr wchar_t kHandlerKey[] = L"https\\shell\\open\\command";

// The https handler's command, replaced by the recorder (or by command,
// when given) and put back.
class CRecordingBrowser {
 public:
  explicit CRecordingBrowser(const wchar_t* command = nullptr) {
    RegCreateKeyExW(HKEY_CLASSES_ROOT, kHandlerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
    wchar_t old[1024] = {};
    DWORD size = sizeof(old) - sizeof(wchar_t);
    m_hadCommand = RegQueryValueExW(m_key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == 0;
    m_oldCommand = old;
    Set(command ? command : L"\"" + setup_test::TestFolder() + L"setup_record_args.exe\" \"%1\"");
    m_file = m_folder.Path() + L"\\browser.txt";
    DeleteFileW(m_file.c_str());
    SetEnvironmentVariableW(L"QOR_RECORD_ARGS", m_file.c_str());
  }
  ~CRecordingBrowser() {
    if (m_hadCommand)
      Set(m_oldCommand);
    else
      RegDeleteValueW(m_key, nullptr);
    RegCloseKey(m_key);
    SetEnvironmentVariableW(L"QOR_RECORD_ARGS", nullptr);
  }
  CRecordingBrowser(const CRecordingBrowser&) = delete;
  CRecordingBrowser& operator=(const CRecordingBrowser&) = delete;

  // The address of each start so far, waiting up to 60 s for count starts
  // (a program start under Wine can take seconds on a loaded machine).
  std::vector<std::wstring> Addresses(size_t count) const {
    std::vector<std::wstring> addresses;
    for (int wait = 0; wait < 6000; ++wait) {
      addresses = Read();
      if (addresses.size() >= count) break;
      Sleep(10);
    }
    return addresses;
  }

 private:
  void Set(const std::wstring& command) {
    RegSetValueExW(m_key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   DWORD((command.size() + 1) * sizeof(wchar_t)));
  }
  // Each recorded command line parsed whole; its one argument is the address.
  std::vector<std::wstring> Read() const {
    std::vector<std::wstring> addresses;
    const std::wstring text = setup_test::ReadSourceText(m_file);
    size_t start = 0;
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
      int count = 0;
      LPWSTR* argv = CommandLineToArgvW(text.substr(start, end - start).c_str(), &count);
      addresses.push_back(argv && count == 2 ? std::wstring(argv[1]) : L"<" + std::to_wstring(count) + L" arguments>");
      LocalFree(argv);
    }
    return addresses;
  }

  setup_test::CScopedTempFolder m_folder;
  HKEY m_key = nullptr;
  bool m_hadCommand = false;
  std::wstring m_oldCommand;
  std::wstring m_file;
};

struct SFinishCase {
  bool updates;
  bool newsletter;
  bool products;
  std::wstring email;
};

class SetupFinishBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    setup_test::InstallStubs();
    setup_test::DownloadStub().noWorker = true;
    gui_test::InstallPromptHooks();
    gui_test::Prompts().Reset();
  }
  void TearDown() override {
    gui_test::StopScript();
    setup_test::RemoveStubs();
  }

  // One run of the wizard, finished with the case's boxes and e-mail.
  void Finish(const SFinishCase& choices, std::function<void(HWND page)> onWelcome = nullptr) {
    auto tick = [](HWND page, int id, bool on) {
      SendDlgItemMessageW(page, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    };
    gui_test::RunScript(
        {OnPage(IDD_WELCOME,
                [&](HWND, HWND page) {
                  if (onWelcome) onWelcome(page);
                }),
         NextFrom(IDD_WELCOME),
         OnPage(IDD_LICENCE,
                [](HWND, HWND page) { SendDlgItemMessageW(page, IDC_LICENCE_ACCEPT, BM_CLICK, 0, 0); }),
         NextFrom(IDD_LICENCE), OnPage(IDD_FINISH, [&](HWND sheet, HWND page) {
           tick(page, IDC_FINISH_UPDATES, choices.updates);
           tick(page, IDC_FINISH_NEWSLETTER, choices.newsletter);
           tick(page, IDC_FINISH_PRODUCTS, choices.products);
           SetDlgItemTextW(page, IDC_FINISH_EMAIL, choices.email.c_str());
           setup_test::PressSheetButton(sheet, PSBTN_FINISH);
         })});
    EXPECT_EQ(setup_test::RunSetupWithProfile(L"wizard", L""), kExitDone);
    EXPECT_TRUE(gui_test::ScriptDone());
  }
};

TEST_F(SetupFinishBrowser, TheBrowserGetsTheAddressOfTheTickedBoxes) {
  CRecordingBrowser browser;
  const std::wstring subscribe = L"https://support.velmora.example/support/installer.asp?product_id=7&email=";
  const std::wstring longEmail(1025, L'x');
  const struct {
    SFinishCase choices;
    std::wstring address;  // empty: nothing is opened
  } cases[] = {
      {{false, false, false, L"a@b.example"}, L""},
      {{true, false, false, L""}, subscribe + L"&updates=yes"},
      {{false, true, true, L"a&newsletter=yes#"}, subscribe + L"a%26newsletter%3Dyes%23&products=yes&newsletter=yes"},
      {{true, true, true, L"ann@b.example"}, subscribe + L"ann%40b.example&products=yes&updates=yes&newsletter=yes"},
      {{false, false, true, L"ann@b.example"}, L"https://www.velmora.example/products"},
      {{true, false, false, longEmail}, subscribe + std::wstring(1024, L'x') + L"&updates=yes"},
  };
  std::vector<std::wstring> expected;
  for (const auto& test : cases) {
    Finish(test.choices);
    if (!test.address.empty()) expected.push_back(test.address);
    // Every start is in before the next run, so none is counted twice.
    EXPECT_EQ(browser.Addresses(expected.size()), expected) << "after e-mail " << test.choices.email.substr(0, 40);
  }
}

// A browser that cannot be started is told with the address the user
// asked for, from the finish page (the sign-up would never be made
// otherwise) and from the welcome page's link, and the wizard still
// closes; one that starts is not.
TEST_F(SetupFinishBrowser, ABrowserThatCannotBeStartedIsTold) {
  const auto pressLink = [](HWND page) {
    SendDlgItemMessageW(page, IDC_WELCOME_LINK, WM_CHAR, VK_RETURN, 0);
  };
  const std::u16string subscribe =
      u"https://support.velmora.example/support/installer.asp?product_id=7&email=ann%40b.example&updates=yes";
  {
    CRecordingBrowser browser(L"\"C:\\no such folder\\browser.exe\" \"%1\"");
    Finish({true, false, false, L"ann@b.example"}, pressLink);
    EXPECT_EQ(gui_test::Prompts().messages,
              (std::vector<std::u16string>{u"The web page could not be opened:\nhttps://www.velmora.example",
                                           u"The web page could not be opened:\n" + subscribe}));
    EXPECT_EQ(gui_test::Prompts().messageTypes, (std::vector<UINT>{MB_ICONWARNING, MB_ICONWARNING}));
  }
  gui_test::Prompts().Reset();
  CRecordingBrowser browser;
  Finish({true, false, false, L"ann@b.example"}, pressLink);
  EXPECT_TRUE(gui_test::Prompts().messages.empty());
  EXPECT_EQ(browser.Addresses(2),
            (std::vector<std::wstring>{L"https://www.velmora.example",
                                       std::wstring(subscribe.begin(), subscribe.end())}));
}

}  // namespace
