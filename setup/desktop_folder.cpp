// The check of the desktop part's folder text.

#include "setup/desktop_folder.h"

#include "foundation/file_name.h"

namespace {

bool IsFolderName(const std::u16string& name) {
  if (!IsSafePathComponent(name.c_str(), int(name.size()))) return false;
  return name.find_first_of(u"<>\"|?*") == std::u16string::npos;
}

bool IsDriveLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Where the names after the root begin, or npos for no usable root.
size_t RootLength(const std::u16string& path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == u':' && path[2] == u'\\') return 3;
  if (path.size() < 2 || path[0] != u'\\' || path[1] != u'\\') return std::u16string::npos;
  // \\server\share: two names, the share's ending the root.
  size_t at = 2;
  for (int part = 0; part < 2; ++part) {
    const size_t end = path.find(u'\\', at);
    const std::u16string name =
        path.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
    if (!IsFolderName(name)) return std::u16string::npos;
    if (end == std::u16string::npos) return part == 1 ? path.size() : std::u16string::npos;
    at = end + 1;
  }
  return at;
}

}  // namespace

bool IsUsableDesktopFolder(const std::u16string& path) {
  size_t at = RootLength(path);
  if (at == std::u16string::npos) return false;
  while (at < path.size()) {
    size_t end = path.find(u'\\', at);
    if (end == std::u16string::npos) end = path.size();
    // Only the last backslash may end a name that is not there.
    if (!IsFolderName(path.substr(at, end - at))) return false;
    at = end + 1;
  }
  return true;
}
