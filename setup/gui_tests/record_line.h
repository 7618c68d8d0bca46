#pragma once
// Appending one line of UTF-8 to the file that the environment variable
// QOR_RECORD_ARGS names: how the recording stand-ins of the tests (the
// https handler, the desktop installer, the custom step) tell the test how
// they were started.

#include <windows.h>

#include <string>

// False when the variable is not set or the line could not be written.
inline bool AppendRecordLine(const std::wstring& line) {
  wchar_t file[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"QOR_RECORD_ARGS", file, MAX_PATH);
  if (!length || length >= MAX_PATH) return false;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), nullptr, 0, nullptr, nullptr);
  std::string text(size_t(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), text.data(), bytes, nullptr, nullptr);
  text += '\n';
  HANDLE out = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(out, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(out);
  return ok && written == text.size();
}
