// Helpers of the setup's GUI tests.

#include "setup/gui_tests/setup_gui_util.h"


#include "platform/wizard/property_sheet.h"
#include "setup/win32/startup.h"
#include "testkit/win32/gui_test_util.h"

namespace setup_test {

namespace {

std::wstring Environment(const wchar_t* name) {
  wchar_t value[4096] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  return length && length < 4096 ? std::wstring(value, length) : std::wstring();
}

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

}  // namespace

std::wstring TestFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::wstring WinePathFromEnvironment(const wchar_t* name) {
  std::wstring path = Environment(name);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path.empty() ? path : L"Z:" + path;
}

CProfileResources::CProfileResources(const wchar_t* profile) {
  m_library = LoadLibraryW((TestFolder() + L"setup_res_" + profile + L".dll").c_str());
}

CProfileResources::~CProfileResources() {
  if (m_library) FreeLibrary(m_library);
}

int RunSetupWithProfile(const wchar_t* profile, const wchar_t* arguments) {
  CProfileResources resources(profile);
  if (!resources.Get()) return -100;
  const std::wstring commandLine = std::wstring(L"QorSetup.exe ") + (arguments ? arguments : L"");
  return RunSetup(GetModuleHandleW(nullptr), resources.Get(), commandLine.c_str());
}

CScopedTempFolder::CScopedTempFolder() {
  m_oldTmp = Environment(L"TMP");
  m_oldTemp = Environment(L"TEMP");
  wchar_t base[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, base);
  static int counter = 0;
  m_path = std::wstring(base) + L"qor_setup_gui_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(++counter);
  CreateDirectoryW(m_path.c_str(), nullptr);
  SetEnvironmentVariableW(L"TMP", m_path.c_str());
  SetEnvironmentVariableW(L"TEMP", m_path.c_str());
}

CScopedTempFolder::~CScopedTempFolder() {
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
  const int units = MultiByteToWideChar(CP_UTF8, 0, crlf.data(), int(crlf.size()), nullptr, 0);
  std::wstring text(size_t(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, crlf.data(), int(crlf.size()), text.data(), units);
  return text;
}

}  // namespace setup_test
