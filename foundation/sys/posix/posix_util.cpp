// Helpers shared by the POSIX side of foundation/sys.

#include "foundation/sys/posix/posix_util.h"

#include <cerrno>

#include "foundation/sys/utf.h"

namespace jyx_posix {

// Carries paths, names and error codes across the border between the UTF-16 callers and the
// byte-oriented system calls. Paths go out through a strict conversion, names come back through a
// lenient one, and errno values are folded into the few EJyxSysError kinds.
bool ToNativePath(const char16_t* path, std::string& out, EJyxSysError* error) {
  out.clear();
  if (!path || !*path) {
    JyxSetSysError(error, EJyxSysError::NotFound);
    return false;
  }
  size_t length = 0;
  while (path[length]) ++length;
  if (!jyx_sys::Utf16ToUtf8(path, length, true, out)) {
    out.clear();
    JyxSetSysError(error, EJyxSysError::Other);
    return false;
  }
  // Replacing bytes after the conversion is sound: in UTF-8 every byte of a multi-byte character
  // is 0x80 or above, so only a real backslash matches.
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return true;
}

std::u16string FromNativeName(const char* name) {
  size_t length = 0;
  while (name[length]) ++length;
  return jyx_sys::Utf8ToUtf16(name, length);
}

EJyxSysError ErrorFromErrno(int code) {
  switch (code) {
    case 0:
      return EJyxSysError::Ok;
    case ENOENT:
    case ENOTDIR:
      return EJyxSysError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return EJyxSysError::AccessDenied;
    case EEXIST:
      return EJyxSysError::Exists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return EJyxSysError::DiskFull;
    case ENOMEM:
      return EJyxSysError::OutOfMemory;
    default:
      return EJyxSysError::Other;
  }
}

// Call this directly after the failed system call, since another library call in between may
// change errno.
bool FailWithErrno(EJyxSysError* error) {
  JyxSetSysError(error, ErrorFromErrno(errno));
  return false;
}

}  // namespace jyx_posix
