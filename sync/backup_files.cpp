/*
 * Sorts files by name and by ending: a name rule picks out backups, a stricter one admits device
 * names to the desktop, and two readers look for the completion marker at a file's end. The
 * readers apply one test, through a desktop file or a device session, and both move the file's
 * position.
 */
#include "sync/backup_files.h"

#include <cstring>

#include "archive/storage_format.h"
#include "foundation/file_name.h"

namespace {

bool IsMarker(const uint8_t* bytes) {
  return std::memcmp(bytes, kStorageMarker, kStorageMarkerSize) == 0;
}

}  // namespace

bool IsBackupFileName(const char16_t* path) {
  if (!path) return false;
  const CString text(path);
  const int dot = text.ReverseFind(u'.');
  // In "a.b\c" the dot is at 1 and the backslash at 3, so the dot belongs to a folder.
  if (dot < 0 || text.ReverseFind(u'\\') > dot) return false;
  const CString extension = text.Mid(dot);
  return extension.CompareNoCase(u".exe") == 0 || extension.CompareNoCase(u".qorbkp") == 0;
}

bool IsSafeDeviceFileName(const CString& name) {
  if (name.GetLength() > kMaxFileNameLength || !IsSafePathComponent(name)) return false;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name[i];
    if (c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|') return false;
  }
  return true;
}

bool HasCompletionMarker(IDesktopFile& file) {
  uint64_t size = 0;
  if (!file.GetSize(&size) || size < kStorageMarkerSize) return false;
  // The size test above keeps this unsigned subtraction from wrapping.
  if (!file.Seek(size - kStorageMarkerSize)) return false;
  uint8_t tail[kStorageMarkerSize];
  uint32_t done = 0;
  return file.Read(tail, kStorageMarkerSize, &done) && done == kStorageMarkerSize && IsMarker(tail);
}

bool RemoteHasCompletionMarker(IDeviceSession* session, DeviceHandle file) {
  if (!session) return false;
  uint32_t high = 0;
  const uint32_t low = session->CeGetFileSize(file, &high);
  // This low half can also belong to a real size, so the last error decides.
  if (low == kDeviceInvalidValue && session->CeGetLastError() != 0) return false;
  // With a nonzero high half the file is long enough whatever low is.
  if (high == 0 && low < kStorageMarkerSize) return false;
  const int32_t back = -int32_t(kStorageMarkerSize);
  if (session->CeSetFilePointer(file, back, nullptr, kDeviceFileEnd) == kDeviceInvalidValue &&
      session->CeGetLastError() != 0) {
    return false;
  }
  uint8_t tail[kStorageMarkerSize];
  uint32_t done = 0;
  return session->CeReadFile(file, tail, kStorageMarkerSize, &done) && done == kStorageMarkerSize &&
         IsMarker(tail);
}
