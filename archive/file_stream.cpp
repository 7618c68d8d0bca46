/*
 * Gathers written bytes in a pooled buffer and passes them to a disk file a whole buffer at a
 * time. Opening a stream creates the file, then borrows a buffer; Write copies into it and calls
 * Flush when it is full; CloseRaw flushes the rest, returns the buffer and closes the file. The
 * pool keeps the buffers in use at the front of one array, with a count marking where the free
 * ones begin, and takes a lock because streams share both. A failed file write also sets a flag
 * that makes the later close report failure.
 */
#include "archive/file_stream.h"

#include <cstdlib>
#include <cstring>

namespace {

// Error of a write that failed for a reason other than a full disk.
constexpr uint32_t kStreamErrorWriteFault = 29;

}  // namespace

uint32_t StreamErrorOfFileFailure(EJyxSysError error, uint32_t otherwise) {
  if (error == EJyxSysError::OutOfMemory) return kStreamErrorOutOfMemory;
  if (error == EJyxSysError::DiskFull) return kStreamErrorDiskFull;
  return otherwise;
}

CFileStream::CBufferPool& CFileStream::CBufferPool::Instance() {
  static CBufferPool pool;
  return pool;
}

CFileStream::CBufferPool::~CBufferPool() {
  for (int i = 0; i < m_buffers.count; ++i) std::free(m_buffers.data[i]);
  m_buffers.RemoveAll();
}

void* CFileStream::CBufferPool::Acquire() {
  CJyxLockGuard guard(m_lock);
  // Entries from m_nInUse on are free, so handing one out only moves the boundary: with 3 buffers
  // and 1 in use, index 1 is returned and the count becomes 2.
  if (m_nInUse < m_buffers.count) return m_buffers.data[m_nInUse++];
  void* buffer = std::malloc(size_t(kBufferSize) + 1);
  if (!buffer) return nullptr;
  if (m_buffers.Add(buffer) < 0) {
    std::free(buffer);
    return nullptr;
  }
  // The new entry lies right after those in use.
  ++m_nInUse;
  return buffer;
}

bool CFileStream::CBufferPool::Release(void* buffer) {
  CJyxLockGuard guard(m_lock);
  int index = -1;
  for (int i = 0; i < m_nInUse; ++i) {
    if (m_buffers.data[i] == buffer) {
      index = i;
      break;
    }
  }
  if (index < 0) return false;
  const int last = m_nInUse - 1;
  // Swapping with the last used entry keeps the used ones contiguous: releasing A from A, B, C
  // gives C, B, A, and the lowered count leaves A as the first free entry.
  m_buffers.data[index] = m_buffers.data[last];
  m_buffers.data[last] = buffer;
  --m_nInUse;
  Trim();
  return true;
}

void CFileStream::CBufferPool::Trim() {
  // With 5 buffers and 2 in use, 3 stay and 2 are freed. Buffers in use lie below keep, so they
  // are not touched.
  const int keep = m_nInUse > kKeepCount ? m_nInUse : kKeepCount;
  if (m_buffers.count <= keep) return;
  for (int i = keep; i < m_buffers.count; ++i) std::free(m_buffers.data[i]);
  m_buffers.SetSize(keep);
}

int CFileStream::CBufferPool::GetBufferCount() {
  CJyxLockGuard guard(m_lock);
  return m_buffers.count;
}

int CFileStream::CBufferPool::GetInUseCount() {
  CJyxLockGuard guard(m_lock);
  return m_nInUse;
}

CFileStream::CFileStream(const char16_t* fileName) {
  if (!fileName || !fileName[0]) return;
  if (!m_file.Create(fileName)) {
    if (m_file.LastError() == EJyxSysError::OutOfMemory) SetError(kStreamErrorOutOfMemory);
    return;
  }
  // Create truncates: the file is empty (m_dwLength stays 0), and asking the
  // system would cost a call per extracted file.
  CBufferPool& pool = CBufferPool::Instance();
  m_dwBufferSize = pool.GetBufferSize();
  m_pBuffer = static_cast<uint8_t*>(pool.Acquire());
  m_mode = EMode::Writing;
}

CFileStream::~CFileStream() { Close(); }

bool CFileStream::Flush() {
  // A stream whose file was never created has no buffer either; error 14 is
  // kept for a buffer that could not be had.
  if (!m_file.IsOpen()) return false;
  if (!m_pBuffer) {
    SetError(kStreamErrorOutOfMemory);
    return false;
  }
  const uint32_t fill = m_dwBufferFill;
  // Emptied before the write, so the bytes of a failed write are dropped and not sent again by the
  // next Flush.
  m_dwBufferFill = 0;
  if (m_mode != EMode::Writing || fill == 0) return true;
  if (m_file.Write(m_pBuffer, fill)) return true;
  m_bWriteFailed = true;
  SetError(StreamErrorOfFileFailure(m_file.LastError(), kStreamErrorWriteFault));
  return false;
}

bool CFileStream::Write(const void* data, uint32_t size, uint32_t* done) {
  if (done) *done = 0;
  if (!m_pBuffer && m_file.IsOpen()) {
    SetError(kStreamErrorOutOfMemory);
    return false;
  }
  if (!m_file.IsOpen() || m_mode != EMode::Writing || (!data && size > 0)) return false;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  uint32_t accepted = 0;
  while (accepted < size) {
    // Never zero, because a full buffer is flushed at once; each pass therefore makes progress.
    const uint32_t room = m_dwBufferSize - m_dwBufferFill;
    const uint32_t take = size - accepted < room ? size - accepted : room;
    std::memcpy(m_pBuffer + m_dwBufferFill, in + accepted, take);
    m_dwBufferFill += take;
    if (m_dwBufferFill == m_dwBufferSize && !Flush()) return false;
    accepted += take;
    if (done) *done = accepted;
  }
  return true;
}

bool CFileStream::Read(void*, uint32_t, uint32_t* done) {
  if (done) *done = 0;
  return false;
}

bool CFileStream::IsEOF() {
  if (!m_file.IsOpen()) return true;
  if (m_dwBufferFill > 0) return false;
  uint64_t position = 0;
  uint64_t size = 0;
  if (!m_file.Seek(0, EJyxSeekOrigin::Current, &position) || !m_file.GetSize(&size)) return true;
  return position >= size;
}

bool CFileStream::CloseRaw() {
  if (!m_file.IsOpen()) {
    m_mode = EMode::None;
    return false;
  }
  bool ok = Flush();
  // Must follow Flush, which still reads the buffer; once released, another stream may be given
  // it.
  if (m_pBuffer) CBufferPool::Instance().Release(m_pBuffer);
  m_pBuffer = nullptr;
  if (!m_file.Close()) ok = false;
  m_mode = EMode::None;
  // The flag brings in failures of earlier flushes, which this last Flush knows nothing about.
  return ok && !m_bWriteFailed;
}
