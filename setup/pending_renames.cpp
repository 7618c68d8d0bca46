// The list of file operations at the system's next start.

#include "setup/pending_renames.h"

#include <algorithm>
#include <utility>

#include "foundation/wstr.h"

namespace {

// Edits the system's list of pending file operations so that paths a setup writes are not deleted
// at the next start. PathsWrittenInto builds the paths, PendingPathAsDosPath brings them and the
// list's own paths to one spelling, and TakeOutPendingDeletions drops the matching deletions from
// the caller's buffer. Paths are compared without regard to case, and nothing is kept between
// calls.
bool StartsWith(const std::u16string& text, const char16_t* prefix) {
  const int length = JyxStrLen(prefix);
  return text.size() >= size_t(length) && JyxStrNICmp(text.c_str(), prefix, length) == 0;
}

bool IsOneOf(const std::u16string& path, const std::vector<std::u16string>& paths) {
  return std::any_of(paths.begin(), paths.end(), [&](const std::u16string& other) {
    return JyxStrICmp(path.c_str(), other.c_str()) == 0;
  });
}

void AddOnce(std::vector<std::u16string>& paths, const std::u16string& path) {
  if (!IsOneOf(path, paths)) paths.push_back(path);
}

}  // namespace

std::u16string PendingPathAsDosPath(const std::u16string& path) {
  std::u16string dos = path;
  if (StartsWith(dos, u"\\??\\") || StartsWith(dos, u"\\\\?\\")) {
    dos.erase(0, 4);
    if (StartsWith(dos, u"UNC\\")) dos.replace(0, 4, u"\\\\");
  }
  // Without its backslash, C: would mean the drive's current folder and not its root.
  const bool driveRoot = dos.size() == 3 && dos[1] == u':';
  while (dos.size() > 1 && dos.back() == u'\\' && !driveRoot) dos.pop_back();
  return dos;
}

std::vector<std::u16string> PathsWrittenInto(const std::u16string& folder,
                                             const std::vector<std::u16string>& names) {
  const std::u16string base = PendingPathAsDosPath(folder);
  std::vector<std::u16string> paths{base};
  for (const std::u16string& name : names) {
    std::u16string path = base;
    for (size_t start = 0; start < name.size();) {
      size_t end = name.find(u'\\', start);
      if (end == std::u16string::npos) end = name.size();
      // Leading, doubled and final backslashes give empty parts, which add no path. With base
      // C:\App, the name bin\a.exe adds C:\App\bin, then C:\App\bin\a.exe.
      if (end > start) {
        path += u'\\' + name.substr(start, end - start);
        AddOnce(paths, path);
      }
      start = end + 1;
    }
  }
  return paths;
}

SPendingEdit TakeOutPendingDeletions(std::u16string& value, const std::vector<std::u16string>& paths,
                                     const PendingPathForm& form) {
  std::vector<std::u16string> forms;
  for (const std::u16string& path : paths) forms.push_back(form(PendingPathAsDosPath(path)));
  SPendingEdit edit;
  std::u16string kept;
  size_t at = 0;
  while (at < value.size()) {
    const size_t sourceEnd = value.find(u'\0', at);
    // An empty path ends the list; a path without its NUL or without a
    // whole new path is no pair.
    if (sourceEnd == std::u16string::npos || sourceEnd == at) break;
    const size_t targetEnd = value.find(u'\0', sourceEnd + 1);
    if (targetEnd == std::u16string::npos) break;
    // Adjacent NULs mean an empty new path: for the units a, NUL, NUL, sourceEnd is 1 and
    // targetEnd 2.
    const bool deletion = targetEnd == sourceEnd + 1;
    if (deletion && IsOneOf(form(PendingPathAsDosPath(value.substr(at, sourceEnd - at))), forms)) {
      ++edit.deletionsTakenOut;
    } else {
      kept.append(value, at, targetEnd + 1 - at);
    }
    at = targetEnd + 1;
  }
  // Carries over the list's end or an incomplete pair; at is at most value.size(), so append
  // cannot throw out_of_range.
  kept.append(value, at, std::u16string::npos);
  // A kept pair has a path: what holds nothing but NULs holds no pair.
  edit.listEmpty = kept.find_first_not_of(u'\0') == std::u16string::npos;
  if (edit.deletionsTakenOut > 0) value = std::move(kept);
  return edit;
}
