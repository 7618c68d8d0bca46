#pragma once
// The long-path form of the paths foundation/sys hands to the W functions.
//
// The W functions refuse a path of MAX_PATH (260) units or more, and
// CreateDirectoryW one of MAX_PATH - 12, unless it is given in the long-path
// form: "\\?\" before a full path with a drive ("\\?\C:\Out\..."), or
// "\\?\UNC\" in place of the two backslashes of a network path
// ("\\?\UNC\server\share\..."). The form is taken as it stands by the
// system: no "." or ".." is resolved and "/" is no separator, so the path is
// first made full with GetFullPathNameW, which does what the system would do
// to the plain form. Paths shorter than the limit, paths already in a "\\?\"
// or "\\.\" form, and paths that cannot be made full are used as they are,
// so nothing changes where the plain form works. Win32 side of
// foundation/sys only.

#include <string>

#include "foundation/sys/win32/wide.h"

namespace jyx_win32 {

// Paths of at least this many units are handed over in the long-path form.
inline constexpr size_t kLongPathFrom = 248;

// path in the long-path form when it needs it, else path itself as given.
// Empty when path is null.
std::u16string LongPathForm(const char16_t* path);

// A path ready for a W function: the long-path form when path needs it,
// else path itself (not copied). Valid while path is.
class CSysPath {
 public:
  explicit CSysPath(const char16_t* path);
  CSysPath(const CSysPath&) = delete;
  CSysPath& operator=(const CSysPath&) = delete;
  const wchar_t* Get() const { return W(m_long.empty() ? m_path : m_long.c_str()); }

 private:
  const char16_t* m_path;
  std::u16string m_long;  // empty: m_path is used as it is
};

}  // namespace jyx_win32
