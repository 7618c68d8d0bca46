/*
 * Splits and joins device paths, judges names and matches them against patterns. SplitDevicePath
 * and JoinDevicePath together bring a path into one canonical spelling. The name checks build on
 * each other: the host check starts from the device's own rule and narrows it. No function keeps
 * any state, so the results depend on the arguments alone.
 */
#include "platform/rapi/sim/sim_names.h"

#include "foundation/file_name.h"
#include "foundation/sys/codepage.h"
#include "foundation/wstr.h"
#include "platform/rapi/sim/sim_types.h"

namespace {

bool IsForbiddenChar(char16_t c) {
  return c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
         c == u'<' || c == u'>' || c == u'|';
}

bool HasUnpairedSurrogate(std::u16string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate counts only with a low one right after it; the pair is then skipped as a
      // whole, or its second half would be taken for a stray.
      if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return true;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool SplitDevicePath(std::u16string_view path, std::vector<std::u16string>& parts, uint32_t* error) {
  parts.clear();
  if (path.empty() || path[0] != u'\\') {
    if (error) *error = kSimErrPathNotFound;
    return false;
  }
  if (path.size() > kSimMaxPath) {
    if (error) *error = kSimErrFilenameTooLong;
    return false;
  }
  size_t start = 0;
  while (start < path.size()) {
    while (start < path.size() && path[start] == u'\\') ++start;
    size_t end = start;
    while (end < path.size() && path[end] != u'\\') ++end;
    // An empty piece is dropped, so a trailing backslash adds no component: "\Temp\\x\" gives
    // "Temp" and "x".
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end;
  }
  return true;
}

std::u16string JoinDevicePath(const std::vector<std::u16string>& parts, size_t count) {
  if (count == 0) return u"\\";
  std::u16string path;
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    path += u'\\';
    path += parts[i];
  }
  return path;
}

bool IsValidNewDeviceName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (IsForbiddenChar(c)) return false;
  }
  return true;
}

bool IsHostSafeName(std::u16string_view name) {
  // The validity check comes first because it refuses an empty name, which name[0] must not see.
  if (!IsValidNewDeviceName(name) || name[0] == u'~' || HasUnpairedSurrogate(name)) return false;
  // Trailing dots and spaces, and device names such as "CON.exe" or "LPT²".
  if (!IsSafePathComponent(name.data(), static_cast<int>(name.size()))) return false;
  return JyxUtf16ToUtf8(name).size() <= 200;
}

bool DeviceNamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (JyxCharLower(a[i]) != JyxCharLower(b[i])) return false;
  }
  return true;
}

bool MatchesDevicePattern(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*.*") return true;
  // Iterative matching with one backtrack point for the last '*'.
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || JyxCharLower(pattern[p]) == JyxCharLower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      // On a mismatch the last '*' takes one more character and matching resumes behind it. With
      // "*ab" and "aab", the first 'a' matches but the second is not 'b'; the star then takes the
      // first 'a' and "ab" fits the rest.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // The name is used up here, so whatever remains of the pattern after its stars would need
  // characters that are not there.
  return p == pattern.size();
}
