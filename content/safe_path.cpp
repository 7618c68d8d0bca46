/*
 * Turns device paths into PC paths and tests whether one device path contains another.
 * JoinSafeTargetPath checks relative component by component while joining, and sets out only after
 * the final containment test.
 */
#include "content/safe_path.h"

#include "foundation/file_name.h"
#include "foundation/path.h"
#include "foundation/wstr.h"

bool JoinSafeTargetPath(const char16_t* targetFolder, const char16_t* relative, CString& out) {
  out.Empty();
  if (JyxStrLen(targetFolder) == 0 || !relative) return false;
  const CString base = AddBackslash(targetFolder);
  CString joined = base;
  int start = 0;
  // The loop also visits the terminating zero, so the last component is checked like the others;
  // "a\" fails on its empty end.
  for (int i = 0;; ++i) {
    if (relative[i] != 0 && !IsPathSeparator(relative[i])) continue;
    if (!IsSafePathComponent(relative + start, i - start)) return false;
    if (start > 0) joined += u'\\';
    if (!joined.Append(relative + start, i - start)) return false;
    if (relative[i] == 0) break;
    start = i + 1;
  }
  // Only checked components were joined; the test below keeps that promise
  // should the rules above ever change.
  if (joined.GetLength() <= base.GetLength() || !IsPathUnder(joined, base, false)) return false;
  out = joined;
  return true;
}

bool DevicePathInSource(const char16_t* devicePath, const char16_t* source, CString* rest) {
  const int pathLength = JyxStrLen(devicePath);
  const int sourceLength = JyxStrLen(source);
  if (sourceLength == 0 || pathLength < sourceLength) return false;
  if (JyxStrNICmp(devicePath, source, sourceLength) != 0) return false;
  int restStart = sourceLength;
  // With source "\Win", "\Win\x" gives rest "x", while "\Window" is refused because "d" follows
  // the match.
  if (pathLength > sourceLength) {
    if (source[sourceLength - 1] != u'\\') {
      if (devicePath[sourceLength] != u'\\') return false;
      ++restStart;
    }
  }
  if (rest) *rest = CString(devicePath + restStart, pathLength - restStart);
  return true;
}
