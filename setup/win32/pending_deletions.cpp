// Keeping the installation's files at the system's next start.

#include "setup/win32/pending_deletions.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "foundation/sys/win32/wide.h"
#include "resources/setup/strings.h"
#include "setup/pending_renames.h"
#include "setup/setup_text.h"
#include "setup/win32/setup_resources.h"

namespace {

// path in full with its long names, in upper case as the file system
// compares names; a step that fails (a path that is gone has no long
// form) leaves the spelling as it was.
std::u16string FileSystemForm(const std::u16string& path) {
  std::wstring form = W(path.c_str());
  std::vector<wchar_t> buffer(32768);
  const DWORD size = DWORD(buffer.size());
  DWORD length = GetFullPathNameW(form.c_str(), size, buffer.data(), nullptr);
  if (length > 0 && length < size) form.assign(buffer.data(), length);
  length = GetLongPathNameW(form.c_str(), buffer.data(), size);
  if (length > 0 && length < size) form.assign(buffer.data(), length);
  const int mapped = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, form.c_str(), int(form.size()),
                                   buffer.data(), int(size), nullptr, nullptr, 0);
  if (mapped > 0) form.assign(buffer.data(), size_t(mapped));
  return Utf16(form);
}

// The list's data; a missing list reads as empty. The system's error code
// when it cannot be read (ERROR_INVALID_DATA for a value that is no list).
DWORD ReadPendingList(std::u16string& list) {
  list.clear();
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE, &key);
  if (status != ERROR_SUCCESS) return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : DWORD(status);
  DWORD type = 0;
  DWORD size = 0;
  std::vector<BYTE> data;
  status = RegQueryValueExW(key, kPendingRenamesValue, nullptr, &type, nullptr, &size);
  // The list may grow between the two reads: another program asks for an operation.
  for (int attempt = 0; attempt < 4 && status == ERROR_SUCCESS; ++attempt) {
    data.resize(size);
    status = RegQueryValueExW(key, kPendingRenamesValue, nullptr, &type, data.data(), &size);
    if (status != ERROR_MORE_DATA) break;
    status = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return DWORD(status);
  if (size > data.size()) return ERROR_MORE_DATA;  // it kept growing
  if (type != REG_MULTI_SZ || size % sizeof(char16_t) != 0) return ERROR_INVALID_DATA;
  list.resize(size / sizeof(char16_t));
  std::copy(data.begin(), data.begin() + size, reinterpret_cast<BYTE*>(list.data()));
  return ERROR_SUCCESS;
}

// Writes list back, or removes it when no pair is left, as the system does
// once it has made them; the system's error code.
DWORD WritePendingList(const std::u16string& list, bool empty) {
  if (empty) {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenamesValue);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : DWORD(status);
  }
  return DWORD(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenamesValue, REG_MULTI_SZ,
                               list.data(), DWORD(list.size() * sizeof(char16_t))));
}

}  // namespace

bool KeepWrittenFilesAtRestart(const std::wstring& folder, const std::vector<std::u16string>& names) {
  std::u16string list;
  DWORD error = ReadPendingList(list);
  if (error == ERROR_SUCCESS) {
    const SPendingEdit edit =
        TakeOutPendingDeletions(list, PathsWrittenInto(Utf16(folder), names), FileSystemForm);
    if (edit.deletionsTakenOut == 0) return true;
    error = WritePendingList(list, edit.listEmpty);
    if (error == ERROR_SUCCESS) return true;
  }
  const std::u16string path = PendingPathAsDosPath(Utf16(folder));
  ShowSetupMessage(
      nullptr, FormatText(LoadSetupString(IDS_RESTART_DELETIONS_KEPT).c_str(), path.c_str(), unsigned(error)),
      MB_ICONERROR);
  return false;
}
