// The phone-connectivity library at start-up: found through its registry
// value, missing, missing functions, and each start-up result's message.

#include <gtest/gtest.h>

#include <string>

#include "platform/connapi/connapi.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/win32/connapi_loader.h"
#include "setup/win32/startup.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using gui_test::RunScript;

// A key of this test process under HKEY_CURRENT_USER that names the
// folder of the test's library, removed afterwards; the loader looks
// there for the object's life.
class CTestConnApiKey {
 public:
  // A null folder creates the key without the value, which is the case of a library that is not
  // installed. The process id in the name keeps test processes that run at the same time apart.
  explicit CTestConnApiKey(const std::wstring* folder) {
    m_key = L"Software\\QorSetupTest\\" + std::to_wstring(GetCurrentProcessId()) + L"\\API";
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      if (folder)
        RegSetValueExW(key, kConnApiPathValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder->c_str()),
                       DWORD((folder->size() + 1) * sizeof(wchar_t)));
      RegCloseKey(key);
    }
    // Done even when the key could not be created, so that a test does not fall back to a library
    // registered on the machine.
    SetConnApiLocation(HKEY_CURRENT_USER, m_key.c_str());
  }
  ~CTestConnApiKey() {
    // The loader is pointed back to its normal place before the key it was using disappears. The
    // deletion starts at the process's own key, one level above "API", so that no empty key of
    // this process is left.
    SetConnApiLocation(HKEY_LOCAL_MACHINE, kConnApiKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\QorSetupTest\\" + std::to_wstring(GetCurrentProcessId())).c_str());
  }
  // Writes the bytes exactly as given, with no NUL added and no check of the type, so a test can
  // store values that a well-behaved installer would not.
  void SetRaw(DWORD type, const void* data, DWORD size) const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegSetValueExW(key, kConnApiPathValue, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  const std::wstring& Key() const { return m_key; }

 private:
  std::wstring m_key;
};

std::wstring ProbeFolder() {
  // Joined without a separator, so TestFolder has to end with a backslash.
  return setup_test::TestFolder() + L"connapi_probe";
}

// Runs the Symbian build with arguments, the message boxes answered by the
// test's hooks: the exit code, the one box's text, caption and type, and
// whether the wizard showed.
struct SRun {
  int exitCode = -1;
  // Text, caption and type are those of the first box only; boxes tells whether there were more.
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  size_t boxes = 0;
  bool sheet = false;
};

SRun RunSymbian(const wchar_t* arguments) {
  gui_test::InstallPromptHooks();
  // Drops the messages of an earlier run, so that boxes and messages[0] belong to this one.
  gui_test::Prompts().Reset();
  SRun run;
  // The step answers false until the wizard's window exists, and is then tried again. When the
  // start fails no window comes, the step never finishes and run.sheet stays false.
  RunScript({[&run] {
    HWND sheet = setup_test::FindThreadSheet();
    if (!sheet) return false;
    run.sheet = true;
    setup_test::CancelSheet(sheet);
    return true;
  }});
  run.exitCode = setup_test::RunSetupWithProfile(L"symbian", arguments);
  // The step holds a reference to the local run, so it must not remain waiting after this function
  // returns.
  gui_test::StopScript();
  const gui_test::SPrompts& prompts = gui_test::Prompts();
  run.boxes = prompts.messages.size();
  if (run.boxes) {
    run.text = prompts.messages[0];
    run.caption = prompts.messageCaptions[0];
    run.type = prompts.messageTypes[0];
  }
  return run;
}

// Every test drops its script at the end, so no step outlives the test.
class SetupConnApi : public ::testing::Test {
 protected:
  void TearDown() override { gui_test::StopScript(); }
};

TEST_F(SetupConnApi, AMissingLibraryGivesItsMessageAndCodeTwo) {
  CTestConnApiKey key(nullptr);
  const SRun run = RunSymbian(L"-language=en");
  EXPECT_EQ(run.exitCode, kExitNoConnApi);
  EXPECT_EQ(run.boxes, 1u);
  EXPECT_EQ(run.text, u"The needed API was not found from the PC.");
  EXPECT_EQ(run.caption, u"QOR Backup");
  EXPECT_EQ(run.type, UINT(MB_ICONERROR));
  EXPECT_FALSE(run.sheet);
  EXPECT_FALSE(IsConnApiLoaded());
}

TEST_F(SetupConnApi, EachStartResultGetsItsTranslatedMessage) {
  const std::wstring folder = ProbeFolder();
  CTestConnApiKey key(&folder);
  struct SCase {
    const wchar_t* result;
    const wchar_t* arguments;
    const char16_t* text;
  };
  // The first result appears in two languages to show that the message is translated. The results
  // 80100000, 80100013 and 80100042 share the general message about the initialization.
  const SCase cases[] = {
      {L"80100005", L"-language=en", u"The requested API version is not supported."},
      {L"80100005", L"-language=de", u"Die angeforderte Version der Programmierschnittstelle wird nicht unterstützt."},
      {L"80100000", L"-language=en", u"The initialization of the library failed."},
      {L"80100013", L"-language=en", u"The initialization of the library failed."},
      {L"80100100", L"-language=en", u"The needed API was not found from the PC."},
      {L"80100101", L"-language=en", u"The API function was not found. Check the installed API version."},
      {L"80100042", L"-language=en", u"The initialization of the library failed."},
  };
  for (const SCase& c : cases) {
    // The probe library reads the variable in DMAPI_Initialize, as a hexadecimal number, so it has
    // to be set before each run.
    SetEnvironmentVariableW(L"QOR_TEST_DMAPI_RESULT", c.result);
    const SRun run = RunSymbian(c.arguments);
    EXPECT_EQ(run.exitCode, kExitNoConnApi) << c.result;
    EXPECT_EQ(run.text, c.text) << c.result;
    EXPECT_EQ(run.boxes, 1u);
    EXPECT_FALSE(run.sheet);
  }
  // A null value removes the variable, after which the probe answers 0 again and a later test is
  // not given the last failure.
  SetEnvironmentVariableW(L"QOR_TEST_DMAPI_RESULT", nullptr);
}

TEST_F(SetupConnApi, AStartedLibraryRunsTheWizardAndIsTerminatedAfterIt) {
  const std::wstring folder = ProbeFolder();
  CTestConnApiKey key(&folder);
  SetEnvironmentVariableW(L"QOR_TEST_DMAPI_RESULT", L"0");
  const SRun run = RunSymbian(L"-language=en");
  SetEnvironmentVariableW(L"QOR_TEST_DMAPI_RESULT", nullptr);
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_TRUE(run.sheet);
  EXPECT_EQ(run.boxes, 0u);
  // The library stays loaded after the wizard has ended, which is what allows its counter to be
  // read below.
  ASSERT_TRUE(IsConnApiLoaded());
  // The full path makes sure that the module found is the probe and not another library of the
  // same name. The call adds no reference, so nothing has to be freed.
  HMODULE probe = GetModuleHandleW((folder + L"\\ConnAPI.dll").c_str());
  ASSERT_NE(probe, nullptr);
  using Count = LONG(WINAPI*)();
  auto count = reinterpret_cast<Count>(reinterpret_cast<void*>(GetProcAddress(probe, "QorProbeTerminateCount")));
  ASSERT_NE(count, nullptr);
  // Exactly one: a missing call would give 0, a repeated one 2.
  EXPECT_EQ(count(), 1);
  // The probe has no device functions: the loader answers for them.
  CONN_DM_HANDLE handle = nullptr;
  EXPECT_EQ(CONAOpenDM(&handle), kConnResultFunctionMissing);
}

TEST_F(SetupConnApi, TheLibraryIsTakenOnlyFromAnAbsoluteFolder) {
  CTestConnApiKey key(nullptr);
  std::wstring path;
  // The key exists but has no value; the next call names a key that does not exist at all.
  EXPECT_FALSE(GetConnApiLibraryPath(HKEY_CURRENT_USER, key.Key().c_str(), path));
  EXPECT_FALSE(GetConnApiLibraryPath(HKEY_CURRENT_USER, L"Software\\QorSetupTest\\none", path));
  struct SCase {
    const wchar_t* folder;
    const wchar_t* path;  // null: refused
  };
  // The accepted folders have a drive with a root or a network share, and a final backslash is not
  // doubled. "C:Phone" is refused although it names a drive, because it depends on that drive's
  // current folder.
  for (const SCase& c : {SCase{L"C:\\Phone", L"C:\\Phone\\ConnAPI.dll"},
                         SCase{L"C:\\Phone\\", L"C:\\Phone\\ConnAPI.dll"},
                         SCase{L"\\\\server\\share", L"\\\\server\\share\\ConnAPI.dll"},
                         SCase{L"Phone", nullptr}, SCase{L"..\\Phone", nullptr}, SCase{L"C:Phone", nullptr},
                         SCase{L"", nullptr}}) {
    const std::wstring folder = c.folder;
    key.SetRaw(REG_SZ, folder.c_str(), DWORD((folder.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(GetConnApiLibraryPath(HKEY_CURRENT_USER, key.Key().c_str(), path), c.path != nullptr) << c.folder;
    // The same path is used in every pass, so a refusal has to empty it; otherwise the previous
    // folder's result would still be there.
    EXPECT_EQ(path, c.path ? c.path : L"") << c.folder;
  }
  // Not a text, or a text without its NUL.
  const DWORD number = 7;
  key.SetRaw(REG_DWORD, &number, sizeof(number));
  EXPECT_FALSE(GetConnApiLibraryPath(HKEY_CURRENT_USER, key.Key().c_str(), path));
  // Six characters without the closing NUL, which the registry stores as they are. The reader has
  // to end the text itself.
  key.SetRaw(REG_SZ, L"D:\\Lib", 6 * sizeof(wchar_t));
  EXPECT_TRUE(GetConnApiLibraryPath(HKEY_CURRENT_USER, key.Key().c_str(), path));
  EXPECT_EQ(path, L"D:\\Lib\\ConnAPI.dll");
  // With no library every call answers that it is not loaded.
  CONN_DM_HANDLE handle = nullptr;
  EXPECT_EQ(CONAOpenDM(&handle), kConnResultNotLoaded);
  EXPECT_EQ(DMAPI_Terminate(nullptr), kConnResultNotLoaded);
}

}  // namespace
