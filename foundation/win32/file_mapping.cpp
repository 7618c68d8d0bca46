// Read-only whole-file mapping.

#include "foundation/win32/file_mapping.h"

// Opens a file, creates a mapping of it and maps a view, in that order, keeping all three until
// Close releases them in reverse. Open cleans up through Close after a failure at any step.
CFileMapping::~CFileMapping() {
  Close();
}

void CFileMapping::Close() {
  if (view) UnmapViewOfFile(view);
  if (mapping) CloseHandle(mapping);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  view = nullptr;
  mapping = nullptr;
  file = INVALID_HANDLE_VALUE;
  size = 0;
}

bool CFileMapping::Open(const wchar_t* path) {
  Close();
  if (!path || !*path) return false;
  file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
  LARGE_INTEGER length{};
  if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &length) || length.QuadPart <= 0 ||
      uint64_t(length.QuadPart) > kMaxSize) {
    Close();
    return false;
  }
  mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping) view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  // Close left view null at the start, so this catches a failure of either mapping step.
  if (!view) {
    Close();
    return false;
  }
  // Set last, so size stays 0 after each failure.
  size = uint32_t(length.QuadPart);
  return true;
}
