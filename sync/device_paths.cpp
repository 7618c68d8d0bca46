#include "sync/device_paths.h"

CString JoinDevicePath(const CString& folder, const char16_t* name) {
  CString path = folder;
  if (path.IsEmpty() || path[path.GetLength() - 1] != u'\\') path += u'\\';
  path += name;
  return path;
}

bool MakeDeviceCommandLine(const char16_t* sw, const CString& devicePath, CString& out) {
  out.Empty();
  for (int i = 0; i < devicePath.GetLength(); ++i) {
    if (devicePath[i] == u'"') return false;
  }
  // Joined piece by piece: the path is data, never a format.
  CString line(sw);
  line += u" \"";
  line += devicePath;
  line += u'"';
  out = line;
  return true;
}
