// Operations on paths on POSIX: delete, move, folders, attributes, times.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "foundation/sys/file.h"
#include "foundation/sys/posix/posix_util.h"

using jyx_posix::FailWithErrno;
using jyx_posix::ToNativePath;

namespace {

// 100 ns ticks from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 116444736000000000ll;
// From this value on the top bit is set and the cast to int64_t in FileTimeToTimespec would turn
// negative. JyxSetFileTimes refuses such times before converting.
constexpr uint64_t kFirstInvalidTime = 0x8000000000000000ull;

uint64_t TimespecToFileTime(const struct timespec& ts) {
  // Nanoseconds below a full tick are dropped: 250 ns after the start of 1970 gives 2 ticks plus
  // kUnixEpochTicks. A moment before 1601 comes out negative and is returned as 0.
  const int64_t ticks = int64_t(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + kUnixEpochTicks;
  return ticks < 0 ? 0 : uint64_t(ticks);
}

struct timespec FileTimeToTimespec(uint64_t fileTime) {
  const int64_t ticks = int64_t(fileTime) - kUnixEpochTicks;
  int64_t seconds = ticks / 10000000;
  int64_t rest = ticks % 10000000;
  // Division rounds toward zero, so one tick before 1970 gives seconds 0 and rest -1. The
  // correction makes that -1 and 9999999, which is 999999900 ns.
  if (rest < 0) {  // before 1970: keep tv_nsec in [0, 1e9)
    rest += 10000000;
    --seconds;
  }
  struct timespec ts;
  ts.tv_sec = time_t(seconds);
  ts.tv_nsec = long(rest * 100);
  return ts;
}

bool StatPath(const char16_t* path, struct stat* st, EJyxSysError* error) {
  std::string native;
  if (!ToNativePath(path, native, error)) return false;
  // stat follows symbolic links, so callers see the target's type and mode, and a link whose
  // target is gone counts as missing.
  if (stat(native.c_str(), st) != 0) return FailWithErrno(error);
  return true;
}

bool Succeed(EJyxSysError* error) {
  JyxSetSysError(error, EJyxSysError::Ok);
  return true;
}

}  // namespace

bool JyxDeleteFile(const char16_t* path, EJyxSysError* error) {
  std::string native;
  if (!ToNativePath(path, native, error)) return false;
  struct stat st;
  // lstat looks at the entry itself, so a link to a folder is not taken for a folder and the link
  // is what unlink removes. If lstat fails, unlink runs anyway and supplies the error.
  if (lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    JyxSetSysError(error, EJyxSysError::AccessDenied);  // as DeleteFileW on a folder
    return false;
  }
  if (unlink(native.c_str()) != 0) return FailWithErrno(error);
  return Succeed(error);
}

bool JyxMoveFileReplace(const char16_t* from, const char16_t* to, EJyxSysError* error) {
  std::string nativeFrom;
  std::string nativeTo;
  if (!ToNativePath(from, nativeFrom, error) || !ToNativePath(to, nativeTo, error)) return false;
  // Where nothing is at to (a fresh extraction), one call does it all.
  if (renameat2(AT_FDCWD, nativeFrom.c_str(), AT_FDCWD, nativeTo.c_str(), RENAME_NOREPLACE) == 0) return Succeed(error);
  // EEXIST means the target is there; EINVAL and ENOSYS can mean that the file system or kernel
  // does not support the flag. These three go on to the plain rename below, while other errors are
  // final.
  if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) {
    JyxSetSysError(error, errno == EISDIR ? EJyxSysError::AccessDenied : jyx_posix::ErrorFromErrno(errno));
    return false;
  }
  struct stat st;
  // This must come before rename, which would let a folder replace an empty folder.
  if (lstat(nativeFrom.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && lstat(nativeTo.c_str(), &st) == 0) {
    JyxSetSysError(error, EJyxSysError::AccessDenied);  // a folder replaces nothing
    return false;
  }
  // rename swaps in the new file in one step, so there is no moment without an entry at the
  // target. A file moved onto a folder fails with EISDIR.
  if (rename(nativeFrom.c_str(), nativeTo.c_str()) != 0) {
    JyxSetSysError(error, errno == EISDIR ? EJyxSysError::AccessDenied : jyx_posix::ErrorFromErrno(errno));
    return false;
  }
  return Succeed(error);
}

bool JyxCreateFolder(const char16_t* path, EJyxSysError* error) {
  std::string native;
  if (!ToNativePath(path, native, error)) return false;
  if (mkdir(native.c_str(), 0777) != 0) return FailWithErrno(error);
  return Succeed(error);
}

bool JyxCreateFolderPath(const char16_t* path, EJyxSysError* error) {
  std::string native;
  if (!ToNativePath(path, native, error)) return false;
  struct stat st;
  // Every prefix that ends before a separator, then the whole path.
  for (size_t i = 1; i <= native.size(); ++i) {
    // For "a/b//c/" the prefixes tried are "a", "a/b" and "a/b//c". A leading '/' gives no prefix
    // of its own.
    if (i < native.size() && native[i] != '/') continue;
    if (native[i - 1] == '/') continue;  // doubled or final separator
    const std::string prefix = native.substr(0, i);
    // Following links here lets a link to a folder serve as part of the path.
    if (stat(prefix.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      JyxSetSysError(error, EJyxSysError::Exists);
      return false;
    }
    // EEXIST is accepted because another process may create the same folder between the stat and
    // the mkdir.
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return FailWithErrno(error);
  }
  return Succeed(error);
}

bool JyxRemoveFolder(const char16_t* path, EJyxSysError* error) {
  std::string native;
  if (!ToNativePath(path, native, error)) return false;
  // rmdir refuses a folder that still has entries, so its content cannot be lost here.
  if (rmdir(native.c_str()) != 0) return FailWithErrno(error);
  return Succeed(error);
}

bool JyxFileExists(const char16_t* path) {
  struct stat st;
  // A failed lookup for whatever reason, not only a missing entry, gives false.
  return StatPath(path, &st, nullptr) && !S_ISDIR(st.st_mode);
}

bool JyxIsFolder(const char16_t* path) {
  struct stat st;
  return StatPath(path, &st, nullptr) && S_ISDIR(st.st_mode);
}

bool JyxGetFileAttributes(const char16_t* path, uint32_t* attributes, EJyxSysError* error) {
  struct stat st;
  if (!attributes) {
    JyxSetSysError(error, EJyxSysError::Other);
    return false;
  }
  if (!StatPath(path, &st, error)) return false;
  uint32_t bits = 0;
  if (S_ISDIR(st.st_mode)) bits |= kJyxAttrFolder;
  // Only the owner's bit is tested, whoever runs the process, so this does not tell whether a
  // write would succeed.
  if (!(st.st_mode & S_IWUSR)) bits |= kJyxAttrReadOnly;
  *attributes = bits ? bits : kJyxAttrNormal;
  return Succeed(error);
}

bool JyxSetFileAttributes(const char16_t* path, uint32_t attributes, EJyxSysError* error) {
  std::string native;
  if (!ToNativePath(path, native, error)) return false;
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return FailWithErrno(error);
  // Starts from the present permission bits so that those not concerned with writing survive the
  // chmod. Setting and then clearing read-only is not a full round trip: 0666 becomes 0444 and
  // then 0644.
  mode_t mode = st.st_mode & 07777;
  if (attributes & kJyxAttrReadOnly) {
    mode &= mode_t(~(S_IWUSR | S_IWGRP | S_IWOTH));
  } else if (!(mode & S_IWUSR)) {
    mode |= S_IWUSR;  // give writing back to the owner only
  }
  if (chmod(native.c_str(), mode) != 0) return FailWithErrno(error);
  return Succeed(error);
}

bool JyxGetFileTimes(const char16_t* path, uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite,
                     EJyxSysError* error) {
  std::string native;
  if (!ToNativePath(path, native, error)) return false;
  struct statx sx;
  // statx is used because struct stat has no birth time. The zero flags make it follow links.
  if (statx(AT_FDCWD, native.c_str(), 0, STATX_ATIME | STATX_MTIME | STATX_BTIME, &sx) != 0) {
    return FailWithErrno(error);
  }
  auto toFileTime = [](const struct statx_timestamp& t) {
    struct timespec ts;
    ts.tv_sec = time_t(t.tv_sec);
    ts.tv_nsec = long(t.tv_nsec);
    return TimespecToFileTime(ts);
  };
  if (lastAccess) *lastAccess = toFileTime(sx.stx_atime);
  if (lastWrite) *lastWrite = toFileTime(sx.stx_mtime);
  // The returned mask, not the requested one, tells whether stx_btime was filled in.
  if (creation) *creation = toFileTime((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime);
  return Succeed(error);
}

bool JyxSetFileTimes(const char16_t* path, const uint64_t* creation, const uint64_t* lastAccess,
                     const uint64_t* lastWrite, EJyxSysError* error) {
  std::string native;
  if (!ToNativePath(path, native, error)) return false;
  // All the times are checked before anything is changed, so one bad value leaves the file
  // untouched. The creation time is checked too, although it is not stored.
  if ((creation && *creation >= kFirstInvalidTime) || (lastAccess && *lastAccess >= kFirstInvalidTime) ||
      (lastWrite && *lastWrite >= kFirstInvalidTime)) {
    JyxSetSysError(error, EJyxSysError::Other);
    return false;
  }
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = 0;
  // UTIME_OMIT makes utimensat leave that time alone, so a slot keeps it unless a pointer was
  // given.
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  if (lastAccess) times[0] = FileTimeToTimespec(*lastAccess);
  if (lastWrite) times[1] = FileTimeToTimespec(*lastWrite);
  struct stat st;
  // With nothing to set utimensat does not look at the file; the caller still learns it is missing.
  if (!lastAccess && !lastWrite && stat(native.c_str(), &st) != 0) return FailWithErrno(error);
  if (utimensat(AT_FDCWD, native.c_str(), times, 0) != 0) return FailWithErrno(error);
  return Succeed(error);
}

bool JyxListFolder(const char16_t* path, std::vector<SJyxFolderEntry>& out, EJyxSysError* error) {
  out.clear();
  std::string native;
  if (!ToNativePath(path, native, error)) return false;
  DIR* dir = opendir(native.c_str());
  if (!dir) return FailWithErrno(error);
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared in each round because the calls further down may have set it.
    errno = 0;
    const struct dirent* entry = readdir(dir);
    if (!entry) break;
    const char* name = entry->d_name;
    // Only the two exact names are skipped; ".x" and "..." are listed.
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    struct stat st;
    // The name is looked up relative to the open folder, so no full path has to be built. An entry
    // that cannot be examined, perhaps deleted meanwhile, is still listed, as not a folder.
    const bool isFolder = fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    out.push_back(SJyxFolderEntry{jyx_posix::FromNativeName(name), isFolder});
  }
  // Saved first because closedir may change errno.
  const int readError = errno;
  closedir(dir);
  if (readError != 0) {
    out.clear();
    JyxSetSysError(error, jyx_posix::ErrorFromErrno(readError));
    return false;
  }
  return Succeed(error);
}
