#pragma once
// Helpers shared by the Win32 side of foundation/sys; not for other callers.

#include <windows.h>

#include "foundation/sys/error.h"

namespace jyx_win32 {

// Our UTF-16 text as the W functions take it; the same units, no copy.
inline const wchar_t* Wide(const char16_t* text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide text is UTF-16");
  return reinterpret_cast<const wchar_t*>(text);
}

inline const char16_t* FromWide(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

inline EJyxSysError ErrorFromCode(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return EJyxSysError::Ok;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return EJyxSysError::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EJyxSysError::AccessDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EJyxSysError::Exists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return EJyxSysError::DiskFull;
    default:
      return EJyxSysError::Other;
  }
}

// Stores the error of GetLastError through error and returns false.
inline bool FailWithLastError(EJyxSysError* error) {
  JyxSetSysError(error, ErrorFromCode(GetLastError()));
  return false;
}

// A null or empty path never reaches the system.
inline bool CheckPath(const char16_t* path, EJyxSysError* error) {
  if (path && *path) return true;
  JyxSetSysError(error, EJyxSysError::NotFound);
  return false;
}

}  // namespace jyx_win32
