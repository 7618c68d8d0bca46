// The file handle on POSIX: a file descriptor.

#include "foundation/sys/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "foundation/sys/posix/posix_util.h"

namespace {

// Chosen by the three public open calls and turned into open flags in OpenWith.
enum { kModeRead, kModeCreate, kModeReadWrite };

}  // namespace

// The result of Close is dropped here, so a caller that must know whether closing succeeded calls
// Close itself first.
CJyxFile::~CJyxFile() { Close(); }

CJyxFile::CJyxFile(CJyxFile&& other) noexcept : handle_(other.handle_), lastError_(other.lastError_) {
  // Leaves one owner of the descriptor; otherwise both destructors would close the same number,
  // which might by then belong to another file.
  other.handle_ = -1;
}

CJyxFile& CJyxFile::operator=(CJyxFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and then lose it.
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    lastError_ = other.lastError_;
    other.handle_ = -1;
  }
  return *this;
}

bool CJyxFile::IsOpen() const { return handle_ != -1; }

bool CJyxFile::Fail(EJyxSysError code) {
  lastError_ = code;
  return false;
}

bool CJyxFile::OpenWith(const char16_t* path, int mode) {
  // Closing comes before the path is even converted, so every failure below leaves the object
  // closed.
  Close();
  std::string native;
  EJyxSysError error = EJyxSysError::Ok;
  if (!jyx_posix::ToNativePath(path, native, &error)) return Fail(error);
  // Keeps the descriptor from leaking into programs started with exec.
  int flags = O_CLOEXEC;
  if (mode == kModeRead) flags |= O_RDONLY;
  if (mode == kModeCreate) flags |= O_RDWR | O_CREAT | O_TRUNC;
  if (mode == kModeReadWrite) flags |= O_RDWR;
  int fd = -1;
  do {
    fd = open(native.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  // Windows refuses to open a folder as a file; so do we. Opening one for
  // writing already fails with EISDIR; only a read needs a look.
  if (fd < 0) return Fail(errno == EISDIR ? EJyxSysError::AccessDenied : jyx_posix::ErrorFromErrno(errno));
  struct stat st;
  // The descriptor is not yet in handle_, so it has to be closed by hand on this path. A failing
  // fstat is refused like a folder.
  if (mode == kModeRead && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
    close(fd);
    return Fail(EJyxSysError::AccessDenied);
  }
  handle_ = fd;
  lastError_ = EJyxSysError::Ok;
  return true;
}

bool CJyxFile::OpenRead(const char16_t* path) { return OpenWith(path, kModeRead); }
bool CJyxFile::Create(const char16_t* path) { return OpenWith(path, kModeCreate); }
bool CJyxFile::OpenReadWrite(const char16_t* path) { return OpenWith(path, kModeReadWrite); }

bool CJyxFile::Read(void* buffer, uint32_t size, uint32_t* done) {
  if (done) *done = 0;
  // A zero size is allowed with a null buffer, but done is required because a short count is the
  // only sign of the end of the file.
  if (!IsOpen() || !done || (!buffer && size)) return Fail(EJyxSysError::Other);
  auto* p = static_cast<uint8_t*>(buffer);
  uint32_t total = 0;
  // One read may return less than asked without being at the end: a request for 10 bytes may
  // arrive as 4 and then 6. Only a return of 0 ends the loop early, and that still counts as
  // success.
  while (total < size) {
    const ssize_t n = read(int(handle_), p + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(jyx_posix::ErrorFromErrno(errno));
    if (n == 0) break;
    total += uint32_t(n);
    *done = total;
  }
  lastError_ = EJyxSysError::Ok;
  return true;
}

bool CJyxFile::ReadAt(uint64_t offset, void* buffer, uint32_t size, uint32_t* done, EJyxSysError* error) const {
  if (done) *done = 0;
  // off_t is signed, so a larger offset would turn negative in the cast below.
  if (!IsOpen() || !done || (!buffer && size) || offset > uint64_t(INT64_MAX)) {
    JyxSetSysError(error, EJyxSysError::Other);
    return false;
  }
  auto* p = static_cast<uint8_t*>(buffer);
  uint32_t total = 0;
  while (total < size) {
    // pread takes its own offset and leaves the descriptor's position alone, which is what lets
    // this method be const and run in parallel.
    const ssize_t n = pread(int(handle_), p + total, size - total, off_t(offset + total));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      JyxSetSysError(error, jyx_posix::ErrorFromErrno(errno));
      return false;
    }
    if (n == 0) break;
    total += uint32_t(n);
    *done = total;
  }
  JyxSetSysError(error, EJyxSysError::Ok);
  return true;
}

bool CJyxFile::Write(const void* data, uint32_t size) {
  if (!IsOpen() || (!data && size)) return Fail(EJyxSysError::Other);
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t total = 0;
  // After a partial write the loop goes on with the rest; bytes already written stay in the file
  // if a later round fails.
  while (total < size) {
    const ssize_t n = write(int(handle_), p + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(jyx_posix::ErrorFromErrno(errno));
    // Without this exit a write that makes no progress would repeat forever.
    if (n == 0) return Fail(EJyxSysError::DiskFull);
    total += uint32_t(n);
  }
  lastError_ = EJyxSysError::Ok;
  return true;
}

bool CJyxFile::Seek(int64_t offset, EJyxSeekOrigin origin, uint64_t* position) {
  if (!IsOpen()) return Fail(EJyxSysError::Other);
  const int whence = origin == EJyxSeekOrigin::Begin ? SEEK_SET : origin == EJyxSeekOrigin::Current ? SEEK_CUR : SEEK_END;
  static_assert(sizeof(off_t) == 8, "64-bit file offsets are required");
  const off_t result = lseek(int(handle_), off_t(offset), whence);
  // EINVAL is what lseek gives for a position before the start, for example offset -1 from Begin.
  if (result < 0) return Fail(errno == EINVAL ? EJyxSysError::Other : jyx_posix::ErrorFromErrno(errno));
  if (position) *position = uint64_t(result);
  lastError_ = EJyxSysError::Ok;
  return true;
}

bool CJyxFile::GetSize(uint64_t* size) {
  if (!IsOpen() || !size) return Fail(EJyxSysError::Other);
  struct stat st;
  // Asking fstat rather than seeking to the end keeps the current position.
  if (fstat(int(handle_), &st) != 0) return Fail(jyx_posix::ErrorFromErrno(errno));
  *size = uint64_t(st.st_size);
  lastError_ = EJyxSysError::Ok;
  return true;
}

bool CJyxFile::Close() {
  if (!IsOpen()) return true;
  const int fd = int(handle_);
  // Cleared before the close, so the object counts as closed even when an error is returned, and a
  // second Close does nothing.
  handle_ = -1;
  // The descriptor is gone after close even when it reports EINTR; never retry.
  if (close(fd) != 0 && errno != EINTR) return Fail(jyx_posix::ErrorFromErrno(errno));
  lastError_ = EJyxSysError::Ok;
  return true;
}
