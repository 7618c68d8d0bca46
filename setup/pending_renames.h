#pragma once
// The file operations that Windows makes when it next starts, as its list
// (HKLM "SYSTEM\CurrentControlSet\Control\Session Manager", value
// PendingFileRenameOperations) holds them: a REG_MULTI_SZ of pairs, a path
// and its new path, each ending with a NUL; an empty new path asks for the
// path's deletion, a new path may start with "!" (replace an existing
// file); the paths are NT paths ("\??\C:\..."); the list ends at an empty
// path. An uninstaller that cannot delete its own program asks for it and
// its folder to go then; a setup run before that start takes the
// deletions of what it writes out of the list. Window-free.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// path as the system takes it from the list: without its "\??\" or
// "\\?\" prefix ("UNC\" after it becoming "\\"), and without a final
// backslash (a drive's "C:\" keeps it).
std::u16string PendingPathAsDosPath(const std::u16string& path);

// The paths that writing names (relative paths, their parts separated by
// backslashes) into folder (with or without a final backslash) puts
// something at: each file, every folder between it and folder, and folder
// itself, each once, without final backslashes.
std::vector<std::u16string> PathsWrittenInto(const std::u16string& folder,
                                             const std::vector<std::u16string>& names);

// The form that two spellings of one path share (a full path with long
// names, say): the caller's, since it depends on the file system. Gets a
// path as PendingPathAsDosPath gives it.
using PendingPathForm = std::function<std::u16string(const std::u16string& path)>;

struct SPendingEdit {
  size_t deletionsTakenOut = 0;
  bool listEmpty = false;  // no pair is left: the value can go
};

// Takes out of value (the units of the list's data as read) every deletion
// whose path is one of paths: the same path when their forms (form, after
// PendingPathAsDosPath) are equal without regard to case. Every other
// pair (renames, also of those paths, and deletions of other paths) and
// whatever follows the list's end stay unit for unit and in order; value
// is unchanged when nothing is taken out. A path at the end without its
// new path is no pair and stays too.
SPendingEdit TakeOutPendingDeletions(std::u16string& value, const std::vector<std::u16string>& paths,
                                     const PendingPathForm& form);
