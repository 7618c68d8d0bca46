// Helpers of the uninstaller's and the uninstall entry's tests.

#include "setup/gui_tests/uninstall_util.h"

#include <gtest/gtest.h>

#include "setup/gui_tests/setup_gui_util.h"
#include "setup/win32/install_device.h"
#include "testkit/win32/gui_test_util.h"

namespace setup_test {

namespace {

// Prepares and reads back the machine-wide registry state the uninstaller works on, and runs a
// program as a child process while answering its message boxes. ReadPending fetches the raw list
// of pending operations and PendingPairs splits it; ReadPendingOperations and CPendingRemovals
// build on both. WriteEntry makes the product's key, which ReadEntryValue and EntryFiles read
// again. All of it lies under HKEY_LOCAL_MACHINE, so a test has to take back what it changes.
constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingValue[] = L"PendingFileRenameOperations";

// Asks for the size first and then for the data. had tells a missing value from one that is there,
// by which CPendingRemovals later chooses between writing back and deleting.
std::vector<wchar_t> ReadPending(bool& had) {
  DWORD size = 0;
  had = RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue, RRF_RT_REG_MULTI_SZ, nullptr,
                     nullptr, &size) == ERROR_SUCCESS;
  std::vector<wchar_t> value(size / sizeof(wchar_t));
  if (had && RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue, RRF_RT_REG_MULTI_SZ, nullptr,
                          value.data(), &size) != ERROR_SUCCESS)
    value.clear();
  return value;
}

// The value's pairs of a path and its new one (empty for a removal), up
// to the empty path that ends them.
PendingOperations PendingPairs(const std::vector<wchar_t>& value) {
  // Empty strings are kept, since an empty second one marks a removal: a\0\0b\0c\0\0 splits into
  // a, "", b, c, "" and gives the pairs (a, "") and (b, c). A walk that stopped at the first empty
  // string would lose the second pair.
  std::vector<std::wstring> strings;
  for (size_t start = 0; start < value.size();) {
    size_t end = start;
    while (end < value.size() && value[end]) ++end;
    strings.emplace_back(value.data() + start, end - start);
    // Steps over the null; without a last null, end is the size and the loop ends all the same.
    start = end + 1;
  }
  PendingOperations pairs;
  for (size_t i = 0; i + 1 < strings.size() && !strings[i].empty(); i += 2)
    pairs.emplace_back(strings[i], strings[i + 1]);
  return pairs;
}

}  // namespace

std::wstring ProductEntryKey() {
  return std::wstring(kUninstallKey) + L"\\QOR Test";
}

std::wstring UninstallerProgram() {
  return TestFolder() + L"..\\QorUninstall.exe";
}

bool Exists(const std::wstring& path) {
  // True for a folder as well as a file; attributes that cannot be read count as nothing there.
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteTextFile(const std::wstring& path, const std::string& text) {
  // CREATE_NEW fails on a file that exists, so its text is never overwritten.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool wrote =
      WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
  // The close comes first in the condition, so the handle is closed after a failed write too.
  return CloseHandle(file) && wrote;
}

std::wstring ReadEntryValue(const wchar_t* name) {
  wchar_t value[1024] = {};
  // A value longer than the buffer fails to be read and so looks like a missing one.
  DWORD size = sizeof(value) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, ProductEntryKey().c_str(), name, RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return L"";
  return value;
}

void WriteEntry(const wchar_t* location, const wchar_t* command, const std::vector<std::wstring>& files) {
  // Clears the values of an earlier call, so that one left out now is really absent. RegDeleteKeyW
  // does not delete a key that has subkeys; a test that makes some must remove them first.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, ProductEntryKey().c_str());
  HKEY key = nullptr;
  // A failed assertion leaves only WriteEntry; the calling test runs on.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProductEntryKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const auto set = [key](const wchar_t* name, const std::wstring& text, DWORD type) {
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(wchar_t)));
  };
  set(L"DisplayName", L"QOR Test", REG_SZ);
  if (location) set(kUninstallFolderValue, location, REG_SZ);
  if (command) set(L"UninstallString", command, REG_SZ);
  std::wstring list;
  // Each name brings its own null, and the one that set adds ends the list: a and b become
  // a\0b\0\0.
  for (const std::wstring& file : files) list += file + L'\0';
  set(kUninstallFilesValue, list, REG_MULTI_SZ);
  RegCloseKey(key);
}

std::vector<std::wstring> EntryFiles() {
  wchar_t value[4096] = {};
  // Two characters are held back, so the zeroed end of the buffer stops the loop below.
  DWORD size = sizeof(value) - 2 * sizeof(wchar_t);
  std::vector<std::wstring> files;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, ProductEntryKey().c_str(), kUninstallFilesValue, RRF_RT_REG_MULTI_SZ,
                   nullptr, value, &size) != ERROR_SUCCESS)
    return files;
  for (const wchar_t* name = value; *name; name += wcslen(name) + 1) files.push_back(name);
  return files;
}

// Gives the process's exit code, or its own 98 when the process could not be started and 99 when
// it ran out of time.
DWORD RunUninstaller(std::wstring commandLine, int button, std::vector<std::wstring>& texts) {
  texts.clear();
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the copy taken by value.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return 98;
  DWORD code = 99;
  HWND answered = nullptr;
  const ULONGLONG end = GetTickCount64() + 120000;
  while (GetTickCount64() < end) {
    // The wait is also the pause between two looks for a box.
    if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process.hProcess, &code);
      break;
    }
    // The box answered last may still be there for a moment.
    if (answered && IsWindow(answered)) continue;
    HWND box = gui_test::FindProcessWindow(process.dwProcessId, L"#32770");
    if (!box) continue;
    // Read before the press, which closes the box. The text is already counted in the next line,
    // so a size of 1 means the first box.
    texts.push_back(gui_test::WindowText(GetDlgItem(box, 0xFFFF)));
    PostMessageW(GetDlgItem(box, texts.size() == 1 ? button : IDOK), BM_CLICK, 0, 0);
    answered = box;
  }
  // A box nobody answers: no process outlives the test.
  if (code == 99) TerminateProcess(process.hProcess, code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

DWORD RunUninstaller(const std::wstring& commandLine, int button, std::wstring& text) {
  std::vector<std::wstring> texts;
  const DWORD code = RunUninstaller(commandLine, button, texts);
  // Empty when no box came up.
  text = texts.empty() ? L"" : texts[0];
  return code;
}

DWORD PlayRestart() {
  wchar_t system[MAX_PATH + 1] = {};
  GetSystemDirectoryW(system, MAX_PATH + 1);
  // It shows no box.
  std::vector<std::wstring> boxes;
  return RunUninstaller(L"\"" + std::wstring(system) + L"\\wineboot.exe\" -r", IDOK, boxes);
}

PendingOperations ReadPendingOperations() {
  bool had = false;
  return PendingPairs(ReadPending(had));
}

void WritePendingOperations(const PendingOperations& operations) {
  // An empty list deletes the value instead of leaving one that holds only a terminator.
  if (operations.empty()) {
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue);
    return;
  }
  std::wstring value;
  // The removal of a becomes a\0\0, and the null added below makes it a\0\0\0, four characters.
  for (const auto& [path, newPath] : operations) value += path + L'\0' + newPath + L'\0';
  value += L'\0';
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue, REG_MULTI_SZ, value.data(),
                  DWORD(value.size() * sizeof(wchar_t)));
}

// Must run before the uninstaller does, or its removals would be taken for saved ones.
CPendingRemovals::CPendingRemovals() {
  m_saved = ReadPending(m_had);
}

CPendingRemovals::~CPendingRemovals() {
  if (m_had)
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue, REG_MULTI_SZ, m_saved.data(),
                    DWORD(m_saved.size() * sizeof(wchar_t)));
  else
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue);
}

std::vector<std::wstring> CPendingRemovals::Added() const {
  bool had = false;
  const PendingOperations now = PendingPairs(ReadPending(had));
  std::vector<std::wstring> removals;
  // Skips as many pairs as were saved, which relies on new ones being appended: with two saved and
  // three now, only the third is looked at.
  for (size_t i = PendingPairs(m_saved).size(); i < now.size(); ++i) {
    const std::wstring& path = now[i].first;
    if (now[i].second.empty()) removals.push_back(path.rfind(L"\\??\\", 0) == 0 ? path.substr(4) : path);
  }
  return removals;
}

}  // namespace setup_test
