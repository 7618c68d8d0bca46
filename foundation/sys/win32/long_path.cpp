/*
 * Decides whether a path can go to a W function as given or needs the long-path prefix. CSysPath
 * keeps the caller's pointer for short paths and owns a converted text only when LongPathForm
 * returns something different, so the caller's text must outlive it.
 */
#include "foundation/sys/win32/long_path.h"

#include <windows.h>

#include <vector>

namespace jyx_win32 {

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

size_t Length(const char16_t* path) {
  size_t n = 0;
  while (path[n]) ++n;
  return n;
}

// GetFullPathNameW of path; empty when it fails.
std::u16string FullPath(const char16_t* path) {
  const DWORD needed = GetFullPathNameW(W(path), 0, nullptr, nullptr);
  if (needed == 0) return std::u16string();
  std::vector<wchar_t> buffer(needed + 1);
  const DWORD written = GetFullPathNameW(W(path), DWORD(buffer.size()), buffer.data(), nullptr);
  // The full path can grow between the two calls if the current folder changes; a result that does
  // not fit is treated as failure.
  if (written == 0 || written >= buffer.size()) return std::u16string();
  return std::u16string(U(buffer.data()), written);
}

}  // namespace

std::u16string LongPathForm(const char16_t* path) {
  if (!path) return std::u16string();
  if (Length(path) < kLongPathFrom) return std::u16string(path);
  // "\\?\..." and "\\.\..." are taken as they stand already.
  if (IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == u'?' || path[2] == u'.') && IsSeparator(path[3]))
    return std::u16string(path);
  const std::u16string full = FullPath(path);
  if (full.size() >= 3 && full[1] == u':' && full[2] == u'\\') return u"\\\\?\\" + full;
  if (full.size() >= 3 && full[0] == u'\\' && full[1] == u'\\' && full[2] != u'\\')
    return u"\\\\?\\UNC\\" + full.substr(2);
  return std::u16string(path);
}

CSysPath::CSysPath(const char16_t* path) : m_path(path) {
  if (!path || Length(path) < kLongPathFrom) return;
  std::u16string form = LongPathForm(path);
  // An unchanged form leaves m_long empty, and Get then returns m_path.
  if (form != path) m_long = std::move(form);
}

}  // namespace jyx_win32
