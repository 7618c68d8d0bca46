// Helpers of the setup's GUI tests.

#include "setup/gui_tests/setup_gui_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/wizard/property_sheet.h"
#include "setup/win32/device_calls.h"
#include "setup/win32/startup.h"
#include "testkit/win32/gui_test_util.h"

namespace setup_test {

namespace {

// An unset variable and one too long for the buffer both give an empty string:
// GetEnvironmentVariableW returns 0 for the first and the needed size, beyond 4096, for the
// second.
std::wstring Environment(const wchar_t* name) {
  wchar_t value[4096] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  return length && length < 4096 ? std::wstring(value, length) : std::wstring();
}

// Works depth first, since RemoveDirectoryW takes empty folders only. A file that cannot be
// deleted is passed over, and its folder then stays.
void RemoveFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveFolder(path);
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

// How long one run of the wizard may take in a test: far more than a run
// takes on a loaded machine. A run still going then (a step that never
// matches, an input that was lost) is cancelled and fails its test, which
// would otherwise wait for it until ctest ends the whole program.
constexpr DWORD kWizardRunLimitMs = 60000;

BOOL CALLBACK CancelDialog(HWND window, LPARAM) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  // #32770 is the system's window class for dialogs. TRUE goes on to the next window, so one pass
  // reaches each dialog of the thread.
  if (!IsWindowVisible(window) || std::wstring(name) != L"#32770") return TRUE;
  // The Next button tells a wizard sheet from a plain dialog. Both are cancelled by a posted
  // message, so the watching thread does not wait for a dialog's thread that is busy.
  if (GetDlgItem(window, wizard::kSheetNextButton))
    CancelSheet(window);
  else
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

// Cancels the dialogs of the thread that makes it once limitMs have
// passed, and again every half second until it is destroyed.
class CRunLimit {
 public:
  // Must be made on the thread that will show the dialogs, as its id is what the watch enumerates.
  // The event is manual-reset: once set, it ends the wait the watch is in or the one it comes to
  // next.
  explicit CRunLimit(DWORD limitMs)
      : m_thread(GetCurrentThreadId()), m_ended(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    m_watch = std::thread([this, limitMs] {
      if (WaitForSingleObject(m_ended, limitMs) != WAIT_TIMEOUT) return;
      m_expired = true;
      do {
        // One pass may not be enough, as a cancelled dialog can be followed by another.
        EnumThreadWindows(m_thread, CancelDialog, 0);
      } while (WaitForSingleObject(m_ended, 500) == WAIT_TIMEOUT);
    });
  }
  ~CRunLimit() {
    // The order matters: the event wakes the watch, the join lets a pass under way finish, and
    // then the handle the watch waits on can be closed.
    SetEvent(m_ended);
    m_watch.join();
    CloseHandle(m_ended);
  }
  CRunLimit(const CRunLimit&) = delete;
  CRunLimit& operator=(const CRunLimit&) = delete;
  bool Expired() const { return m_expired; }

 private:
  DWORD m_thread;
  HANDLE m_ended;
  // Written by the watch and read by the test's thread, hence atomic.
  std::atomic<bool> m_expired{false};
  std::thread m_watch;
};

}  // namespace

std::wstring TestFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  // The + 1 keeps the backslash: C:\t\a.exe gives C:\t\.
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::wstring WinePathFromEnvironment(const wchar_t* name) {
  std::wstring path = Environment(name);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  // /src/qor becomes Z:\src\qor, as Wine shows the Unix root as drive Z: by default. An unset
  // variable stays empty instead of naming the root.
  return path.empty() ? path : L"Z:" + path;
}

CProfileResources::CProfileResources(const wchar_t* profile) {
  m_library = LoadLibraryW((TestFolder() + L"setup_res_" + profile + L".dll").c_str());
}

CProfileResources::~CProfileResources() {
  if (m_library) FreeLibrary(m_library);
}

bool WaitUntilNoDeviceCallGivenUp() {
  const ULONGLONG end = GetTickCount64() + 30000;
  while (HasDeviceCallsGivenUp()) {
    if (GetTickCount64() >= end) return false;
    Sleep(10);
  }
  return true;
}

int RunSetupWithProfile(const wchar_t* profile, const wchar_t* arguments) {
  CProfileResources resources(profile);
  // Without the resource library the setup is not run at all.
  if (!resources.Get()) return -100;
  const std::wstring commandLine = std::wstring(L"QorSetup.exe ") + (arguments ? arguments : L"");
  // Made after the resources and so destroyed before them: the watch has ended when the library is
  // unloaded.
  const CRunLimit limit(kWizardRunLimitMs);
  const int code = RunSetup(GetModuleHandleW(nullptr), resources.Get(), commandLine.c_str());
  EXPECT_FALSE(limit.Expired()) << "the wizard had not ended after " << kWizardRunLimitMs / 1000
                                << " s and was cancelled";
  return code;
}

CScopedTempFolder::CScopedTempFolder() {
  m_oldTmp = Environment(L"TMP");
  m_oldTemp = Environment(L"TEMP");
  wchar_t base[MAX_PATH + 1] = {};
  // Must come before the two variables change, since GetTempPathW looks at TMP and then TEMP. Its
  // result ends in a backslash, so the second folder made by process 1234 is qor_setup_gui_1234_2
  // directly below it.
  GetTempPathW(MAX_PATH + 1, base);
  static int counter = 0;
  m_path = std::wstring(base) + L"qor_setup_gui_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(++counter);
  CreateDirectoryW(m_path.c_str(), nullptr);
  SetEnvironmentVariableW(L"TMP", m_path.c_str());
  SetEnvironmentVariableW(L"TEMP", m_path.c_str());
}

CScopedTempFolder::~CScopedTempFolder() {
  // An empty saved value removes the variable, since Environment gives the same for one that was
  // not set.
  SetEnvironmentVariableW(L"TMP", m_oldTmp.empty() ? nullptr : m_oldTmp.c_str());
  SetEnvironmentVariableW(L"TEMP", m_oldTemp.empty() ? nullptr : m_oldTemp.c_str());
  RemoveFolder(m_path);
}

std::vector<std::wstring> CScopedTempFolder::Entries() const {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((m_path + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

HWND FindThreadSheet() {
  return gui_test::FindDialogWithControl(wizard::kSheetNextButton);
}

void CancelSheet(HWND sheet) {
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

std::wstring CurrentPageText(HWND sheet, int id) {
  HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  return page ? gui_test::WindowText(GetDlgItem(page, id)) : std::wstring();
}

std::vector<std::wstring> ComboTexts(HWND combo) {
  std::vector<std::wstring> texts;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    // 255 characters and the terminator fit. A longer entry is not fetched and adds an empty text,
    // so positions still match the combo box's.
    if (SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0) < 256)
      SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    texts.push_back(text);
  }
  return texts;
}

bool ReadFileBytes(const std::wstring& path, std::string& bytes) {
  bytes.clear();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char chunk[8192];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return true;
}

std::wstring ReadSourceText(const std::wstring& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return std::wstring();
  std::string crlf;
  for (char c : bytes) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // The first call counts the UTF-16 units, the second fills them in. The length is passed, so no
  // terminator is counted.
  const int units = MultiByteToWideChar(CP_UTF8, 0, crlf.data(), int(crlf.size()), nullptr, 0);
  std::wstring text(size_t(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, crlf.data(), int(crlf.size()), text.data(), units);
  return text;
}

}  // namespace setup_test
