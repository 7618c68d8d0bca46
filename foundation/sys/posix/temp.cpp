// Temporary folders on POSIX.

#include "foundation/sys/temp.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "foundation/sys/posix/posix_util.h"

namespace {

// Creates uniquely named scratch folders and deletes whole trees. Deletion converts the path once,
// then recurses over native byte strings, emptying each folder before removing it. The recursion
// writes error only on failure; the public function stores Ok at the end.
bool RemoveNative(const std::string& path, EJyxSysError* error) {
  struct stat st;
  // lstat describes a symbolic link itself, so a link to a folder takes the unlink branch; stat
  // would lead the recursion into its target.
  if (lstat(path.c_str(), &st) != 0) return jyx_posix::FailWithErrno(error);
  if (!S_ISDIR(st.st_mode)) {
    if (unlink(path.c_str()) != 0) return jyx_posix::FailWithErrno(error);
    return true;
  }
  DIR* dir = opendir(path.c_str());
  if (!dir) return jyx_posix::FailWithErrno(error);
  // Names are collected and the folder closed before anything is deleted, so deletions cannot
  // disturb the listing and deep trees do not pile up open handles.
  std::vector<std::string> names;
  while (const struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    if (!RemoveNative(path + "/" + name, error)) return false;
  }
  if (rmdir(path.c_str()) != 0) return jyx_posix::FailWithErrno(error);
  return true;
}

}  // namespace

bool JyxCreateTempFolder(std::u16string& path, EJyxSysError* error) {
  path.clear();
  const char* base = std::getenv("TMPDIR");
  std::string pattern = base && *base ? base : "/tmp";
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  // mkdtemp overwrites the six X in place, so pattern holds the real name afterwards.
  pattern += "/qor-XXXXXX";
  if (!mkdtemp(pattern.data())) return jyx_posix::FailWithErrno(error);
  path = jyx_posix::FromNativeName(pattern.c_str());
  JyxSetSysError(error, EJyxSysError::Ok);
  return true;
}

bool JyxRemoveTree(const char16_t* path, EJyxSysError* error) {
  std::string native;
  if (!jyx_posix::ToNativePath(path, native, error)) return false;
  if (!RemoveNative(native, error)) return false;
  JyxSetSysError(error, EJyxSysError::Ok);
  return true;
}
