#include "platform/rapi/sim/sim_names.h"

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
      if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return true;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// Windows opens a device for these in every folder, with any extension.
bool IsWindowsDeviceName(std::u16string_view name) {
  size_t base = name.find(u'.');
  if (base == std::u16string_view::npos) base = name.size();
  while (base > 0 && name[base - 1] == u' ') --base;
  const std::u16string_view stem = name.substr(0, base);
  for (const char16_t* word : {u"con", u"prn", u"aux", u"nul"}) {
    if (DeviceNamesEqual(stem, word)) return true;
  }
  if (stem.size() != 4) return false;
  const char16_t digit = stem[3];
  const bool numbered = (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
                        digit == u'\u00B3';
  return numbered && (DeviceNamesEqual(stem.substr(0, 3), u"com") || DeviceNamesEqual(stem.substr(0, 3), u"lpt"));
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
  if (!IsValidNewDeviceName(name) || name[0] == u'~') return false;
  const char16_t last = name.back();
  if (last == u'.' || last == u' ') return false;
  if (HasUnpairedSurrogate(name) || IsWindowsDeviceName(name)) return false;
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
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}
