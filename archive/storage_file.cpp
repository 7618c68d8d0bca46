// CStorageFile: trailer, open and close, settings and file access.

#include "archive/storage_file.h"

#include <cstring>

#include "archive/crc32.h"
#include "archive/crypto.h"
#include "archive/storage_format.h"
#include "archive/storage_stream.h"
#include "foundation/endian.h"
#include "foundation/wstr.h"

bool FindStorageTrailer(CJyxFile* file, uint32_t* base) {
  uint64_t size = 0;
  // The size is checked first so that the subtraction below cannot wrap on a short file.
  if (!file || !base || !file->GetSize(&size) || size < kStorageTrailerSize) return false;
  if (!file->Seek(int64_t(size - kStorageTrailerSize), EJyxSeekOrigin::Begin)) return false;
  uint8_t trailer[kStorageTrailerSize];
  uint32_t done = 0;
  if (!file->Read(trailer, kStorageTrailerSize, &done) || done != kStorageTrailerSize) return false;
  if (memcmp(trailer + kStorageMarkerOffset, kStorageMarker, kStorageMarkerSize) != 0) return false;
  *base = ReadLe32(trailer);
  return true;
}

CStorageFile::~CStorageFile() {
  Close();
  WipePassword();
}

bool CStorageFile::Open(CJyxFile* file, uint32_t base) {
  // A refusal here leaves an archive that is already open as it was, apart from the recorded
  // failure. A null file gives the same reason.
  if (m_pFile || !file) return Fail(EStorageFailure::AlreadyOpen);
  m_failure = EStorageFailure::None;
  m_bWrite = false;
  m_pFile = file;
  m_dwBase = base;
  m_bChunked = false;
  m_dwMethod = STORAGE_METHOD_NONE;
  m_bEncrypt = false;
  WipePassword();
  m_streams.RemoveAll();
  m_checkpoints.RemoveAll();
  uint8_t version[4];
  // Each step runs only if the one before it succeeded, and Fail returns false while recording the
  // reason, so the first failure is the one kept. A base equal to the file size is refused too, as
  // no byte would follow it.
  bool ok = file->GetSize(&m_qwFileSize) || Fail(EStorageFailure::Unreadable);
  ok = ok && (m_qwFileSize > base || Fail(EStorageFailure::OutsideFile));
  ok = ok && ReadTableAt(0, version, 4) && OpenTables(ReadLe32(version));
  if (!ok) Close();
  return ok;
}

bool CStorageFile::Fail(EStorageFailure failure) {
  m_failure = failure;
  return false;
}

bool CStorageFile::ReadTableAt(uint64_t offset, void* buffer, uint32_t size) {
  // Comparing size with what remains avoids an overflowing sum: in a 100-byte archive, offset 90
  // with size 20 fails because 20 exceeds 10.
  if (offset > ArchiveSize() || size > ArchiveSize() - offset) return Fail(EStorageFailure::OutsideFile);
  return (SeekTo(offset) && ReadExact(buffer, size)) || Fail(EStorageFailure::Unreadable);
}

bool CStorageFile::Close() {
  // A stream left open keeps its pointer to this object: cut it, so that it
  // can neither read the next archive's rows nor release them.
  for (int i = 0; i < m_streams.count; ++i) {
    SFullStreamInfo& row = m_streams.data[i];
    // Readers are detached while the rows still exist, since the rows hold the only pointers to
    // them here.
    if (row.reader) row.reader->Detach();
    row.reader = nullptr;
    row.openCount = 0;
  }
  // The password, default method and encrypt switch are left alone; Open resets them.
  m_pFile = nullptr;
  m_qwFileSize = 0;
  m_dwVersion = 0;
  m_streams.RemoveAll();
  m_checkpoints.RemoveAll();
  FreeVerifyBuffers();
  return true;
}

bool CStorageFile::OpenTables(uint32_t version) {
  // Stored before the tables are read because AddRow picks a row's first checkpoint by it.
  m_dwVersion = version;
  if (version == kStorageVersion1) return OpenV1();
  if (version == kStorageVersion2) return OpenV2();
  return Fail(EStorageFailure::UnknownVersion);
}

bool CStorageFile::SetPassword(const char16_t* password) {
  // The old password goes first, so every failure below leaves an empty one. An empty new password
  // just clears it.
  WipePassword();
  const int length = JyxStrLen(password);
  if (length == 0) return true;
  // Locked, the buffer is never shared: a wipe reaches every copy we made.
  char16_t* units = m_password.GetBuffer(length);
  if (!units || !m_password.LockBuffer()) {
    WipePassword();
    return false;
  }
  memcpy(units, password, size_t(length) * sizeof(char16_t));
  m_password.ReleaseBuffer(length);
  return true;
}

void CStorageFile::WipePassword() {
  // The shared empty string is not this object's own buffer and must not be overwritten.
  if (!m_password.IsSharedEmpty()) {
    // Our own buffer (locked): GetBuffer hands it out without copying.
    char16_t* units = m_password.GetBuffer(0);
    // Wipes the capacity rather than the length, so units beyond the current end are covered as
    // well.
    if (units) WipeKeyMaterial(units, size_t(m_password.GetCapacity()) * sizeof(char16_t));
    m_password.ReleaseBuffer(0);  // the first unit becomes the NUL again
  }
  m_password.Empty();
}

// A linear search; with duplicate ids the first row wins.
int CStorageFile::FindStreamIndex(uint32_t id) const {
  for (int i = 0; i < m_streams.count; ++i)
    if (m_streams.data[i].id == id) return i;
  return -1;
}

bool CStorageFile::AddRow(uint32_t id, uint32_t offset, uint32_t logical, uint32_t stored, uint32_t flags,
                          uint32_t crc, uint32_t checkpoints) {
  // Zeroing the row gives it an unopened cursor and a null reader, which Close relies on.
  SFullStreamInfo row{};
  row.id = id;
  row.offset = offset;
  row.logicalSize = logical;
  row.storedSize = stored;
  row.flags = flags;
  row.crc = crc;
  row.checkpointCount = checkpoints;
  // Version 1 rows start at index 0; others get 0xFFFFFFFF, which no table index can equal.
  row.firstCheckpoint = m_dwVersion == kStorageVersion1 ? 0 : uint32_t(-1);
  return m_streams.Add(row) >= 0 || Fail(EStorageFailure::OutOfMemory);
}

bool CStorageFile::SeekTo(uint64_t offset) {
  // Widened to 64 bits before adding: base 0xFFFFFFF0 plus offset 0x20 gives 0x100000010 instead
  // of wrapping to 0x10.
  return m_pFile->Seek(int64_t(uint64_t(m_dwBase) + offset), EJyxSeekOrigin::Begin);
}

bool CStorageFile::ReadExact(void* buffer, uint32_t size) {
  uint32_t done = 0;
  // A short read counts as a failure, though the buffer may already be partly filled.
  return m_pFile->Read(buffer, size, &done) && done == size;
}

bool CStorageFile::ReadAt(uint64_t offset, void* buffer, uint32_t size) {
  // The same bounds check as ReadTableAt, but without recording a reason, so GetFailure keeps the
  // result of Open.
  if (offset > ArchiveSize() || size > ArchiveSize() - offset) return false;
  return SeekTo(offset) && ReadExact(buffer, size);
}

// Reads at the current file position and moves it on; the bytes 01 02 00 00 give 513. On failure
// the value is left untouched.
bool CStorageFile::Read32(uint32_t* value) {
  uint8_t bytes[4];
  if (!ReadExact(bytes, 4)) return false;
  *value = ReadLe32(bytes);
  return true;
}
