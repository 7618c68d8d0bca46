#include "sync/device_paths.h"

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
