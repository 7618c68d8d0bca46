#pragma once
// Helpers shared by the Win32 side of foundation/sys; not for other callers.

#include <windows.h>

#include "foundation/sys/error.h"
#include "foundation/sys/time.h"
#include "foundation/sys/win32/wide.h"

namespace jyx_win32 {

// Our broken-down time as the system's, field by field.
inline SYSTEMTIME ToSystemTime(const SJyxSystemTime& time) {
  SYSTEMTIME st{};
  st.wYear = time.year;
  st.wMonth = time.month;
  st.wDayOfWeek = time.dayOfWeek;
  st.wDay = time.day;
  st.wHour = time.hour;
  st.wMinute = time.minute;
  st.wSecond = time.second;
  st.wMilliseconds = time.milliseconds;
  return st;
}

inline SJyxSystemTime FromSystemTime(const SYSTEMTIME& st) {
  SJyxSystemTime time;
  time.year = st.wYear;
  time.month = st.wMonth;
  time.dayOfWeek = st.wDayOfWeek;
  time.day = st.wDay;
  time.hour = st.wHour;
  time.minute = st.wMinute;
  time.second = st.wSecond;
  time.milliseconds = st.wMilliseconds;
  return time;
}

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
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return EJyxSysError::OutOfMemory;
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
