/*
 * Path helpers that work on the text alone: they measure lengths, compare prefixes and look for
 * backslashes or dots, and resolve no "." or ".." part. RebasePath builds on the others:
 * IsPathUnder decides whether the move is allowed, then MakeRelativePath supplies the rest to
 * join. No state is kept between calls. Functions with output parameters finish reading their
 * inputs before they write, so an output string may also be an input.
 */
#include "foundation/path.h"

#include "foundation/wstr.h"

namespace {

bool IsDriveRoot(const char16_t* path, int length) { return length == 3 && path[1] == u':' && path[2] == u'\\'; }

int LastIndexOf(const char16_t* path, int length, char16_t c) {
  for (int i = length - 1; i >= 0; --i) {
    if (path[i] == c) return i;
  }
  return -1;
}

// True when one of the backslash-separated parts of text[0..length) is "..".
bool HasParentComponent(const char16_t* text, int length) {
  int start = 0;
  // Runs one step past the end so that the last part, which no backslash follows, is tested too:
  // in "\a\.." the ".." is found at i = 5.
  for (int i = 0; i <= length; ++i) {
    if (i < length && text[i] != u'\\') continue;
    if (i - start == 2 && text[start] == u'.' && text[start + 1] == u'.') return true;
    start = i + 1;
  }
  return false;
}

}  // namespace

bool IsPathUnder(const char16_t* path, const char16_t* folder, bool allowEqual) {
  const int pathLength = JyxStrLen(path);
  const int folderLength = JyxStrLen(folder);
  if (folderLength == 0 || pathLength < folderLength) return false;
  if (JyxStrNICmp(path, folder, folderLength) != 0) return false;
  if (pathLength == folderLength) return allowEqual;
  // Stops a mere name prefix from matching: for "C:\ab" and folder "C:\a", path[4] is "b". The
  // length checks above keep both indexes in range.
  if (folder[folderLength - 1] != u'\\' && path[folderLength] != u'\\') return false;
  return !HasParentComponent(path + folderLength, pathLength - folderLength);
}

CString AddBackslash(const char16_t* path) {
  const int length = JyxStrLen(path);
  CString result(path, length);
  if (length == 0 || path[length - 1] != u'\\') result += u'\\';
  return result;
}

CString RemoveBackslash(const char16_t* path) {
  const int length = JyxStrLen(path);
  if (length > 1 && path[length - 1] == u'\\' && !IsDriveRoot(path, length)) return CString(path, length - 1);
  return CString(path, length);
}

void SplitPath(const char16_t* path, CString& folder, CString& name) {
  const int length = JyxStrLen(path);
  // Without a backslash slash is -1, so slash + 1 is 0 and the name below takes the whole path.
  const int slash = LastIndexOf(path, length, u'\\');
  // Both parts are built before either output is written: path may be one of them.
  CString folderPart = slash < 0 ? CString() : RemoveBackslash(CString(path, slash + 1));
  CString namePart(path + slash + 1, length - slash - 1);
  folder = folderPart;
  name = namePart;
}

CString MakeRelativePath(const char16_t* path, const char16_t* base) {
  const int pathLength = JyxStrLen(path);
  int baseLength = JyxStrLen(base);
  // A base of "\" shrinks to length 0 here, so the path comes back whole.
  if (baseLength > 0 && base[baseLength - 1] == u'\\') --baseLength;
  if (baseLength == 0 || pathLength < baseLength || JyxStrNICmp(path, base, baseLength) != 0) {
    return CString(path, pathLength);
  }
  if (pathLength == baseLength) return CString();
  if (path[baseLength] == u'\\') return CString(path + baseLength, pathLength - baseLength);
  return CString(path, pathLength);
}

bool RebasePath(const char16_t* path, const char16_t* oldBase, const char16_t* newBase, CString& out) {
  // out is written last: any argument may be out itself.
  if (!IsPathUnder(path, oldBase, true)) {
    out.Empty();
    return false;
  }
  const CString rest = MakeRelativePath(path, oldBase);
  // The rest may be backslashes alone: "C:\a\" under "C:\a" leaves "\", which skips to nothing and
  // gives newBase itself.
  int skip = 0;
  while (skip < rest.GetLength() && rest[skip] == u'\\') ++skip;
  int baseLength = JyxStrLen(newBase);
  // Dropped only when something follows, so a newBase of "D:\" keeps its root form when the path
  // equals oldBase.
  if (skip < rest.GetLength() && baseLength > 0 && newBase[baseLength - 1] == u'\\') --baseLength;
  CString joined(newBase, baseLength);
  if (skip < rest.GetLength()) {
    joined += u'\\';
    joined += rest.GetString() + skip;
  }
  out = joined;
  return true;
}

int CountPathComponents(const char16_t* path) {
  int length = JyxStrLen(path);
  if (length > 0 && path[0] == u'\\') {
    ++path;
    --length;
  }
  if (length == 0) return 0;
  int count = 1;
  for (int i = 0; i < length; ++i) {
    if (path[i] == u'\\') ++count;
  }
  // "\a\b\" is counted as "a\b\": two backslashes make 3, less the empty last part gives 2.
  return path[length - 1] == u'\\' ? count - 1 : count;
}

bool GetFirstPathComponent(const char16_t* path, CString& out) {
  if (path && *path == u'\\') ++path;
  if (!path || *path == 0) {
    out.Empty();
    return false;
  }
  int length = 0;
  while (path[length] && path[length] != u'\\') ++length;
  out = CString(path, length);  // built before out changes: path may be out's text
  return true;
}

void SplitFileExtension(const char16_t* path, CString& name, CString& extension) {
  const int length = JyxStrLen(path);
  const int dot = LastIndexOf(path, length, u'.');
  const int slash = LastIndexOf(path, length, u'\\');
  // In "C:\a.b\c" the dot (4) lies before the slash (6), so it belongs to a folder and cut is the
  // full length.
  const int cut = dot < 0 || slash > dot ? length : dot;
  // Both parts are built before either output is written: path may be one of them.
  CString namePart(path, cut);
  CString extensionPart(path + cut, length - cut);
  name = namePart;
  extension = extensionPart;
}
