// CStorageStream, and CStorageFile's opening and closing of streams.

#include "archive/storage_stream.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "archive/aes_filter.h"
#include "archive/bzip2_filter.h"
#include "archive/crypto.h"
#include "archive/segment_pipeline.h"
#include "archive/storage_file.h"
#include "archive/storage_format.h"
#include "archive/zlib_filter.h"
#include "foundation/sys/cpu.h"

// Opens a stream for decoded reading, feeds its filters with stored bytes from a buffer and gives
// the row back on closing. OpenStreamByIndex checks the row, rewinds its cursor, claims it and
// chains the filters; Read then supplies stored bytes, and Refill gets more through the archive's
// cursor. Two positions run side by side: the archive's cursor stands behind the buffered bytes,
// while m_dwRawPosition counts only those handed out. SeekToCheckpoint has to bring both back into
// step. If whole segments are enabled, the first successful FetchNextCheckpoint tries to start the
// pipeline.
CStorageStream::CStorageStream(CStorageFile* owner, int index, uint32_t logicalSize, uint32_t storedSize)
    : m_pOwner(owner),
      m_nIndex(index),
      // A small stream needs no more buffer than its stored bytes.
      m_dwBufferSize(storedSize < kStorageBufferSize ? (storedSize ? storedSize : 1) : kStorageBufferSize),
      m_pBuffer(static_cast<uint8_t*>(malloc(m_dwBufferSize))),
      m_dwStoredSize(storedSize) {
  m_dwLength = logicalSize;
  m_dwCheckpointInterval = kStorageBufferSize;
}

CStorageStream::~CStorageStream() { Close(); }

bool CStorageStream::Write(const void*, uint32_t, uint32_t* done) {
  if (done) *done = 0;
  return false;
}

bool CStorageStream::Refill() {
  // m_dwRawPosition leaves out bytes still waiting in the buffer, so this remainder is right only
  // when the buffer is empty. Read calls Refill in just that state.
  const uint32_t left = m_dwRawPosition < m_dwStoredSize ? m_dwStoredSize - m_dwRawPosition : 0;
  const uint32_t want = left < m_dwBufferSize ? left : m_dwBufferSize;
  m_dwBufferFill = m_dwBufferPos = 0;
  // Success with an empty buffer is how Read learns that the stored bytes have ended.
  if (want == 0) return true;
  uint32_t got = 0;
  if (!m_pOwner->ReadStreamData(m_nIndex, m_pBuffer, want, &got)) return false;
  m_dwBufferFill = got;
  return true;
}

bool CStorageStream::Read(void* data, uint32_t size, uint32_t* done) {
  if (done) *done = 0;
  if (!m_pOwner) return false;
  if (!m_pBuffer) {
    SetError(kStreamErrorOutOfMemory);
    return false;
  }
  if (m_bWrite || !data || !done) return false;
  uint8_t* out = static_cast<uint8_t*>(data);
  while (*done < size) {
    if (m_dwBufferPos == m_dwBufferFill) {
      if (!Refill()) return false;
      if (m_dwBufferFill == 0) break;  // the stored bytes ended
    }
    const uint32_t avail = m_dwBufferFill - m_dwBufferPos;
    const uint32_t take = size - *done < avail ? size - *done : avail;
    memcpy(out + *done, m_pBuffer + m_dwBufferPos, take);
    m_dwBufferPos += take;
    m_dwRawPosition += take;
    *done += take;
  }
  return true;
}

bool CStorageStream::IsEOF() {
  if (!m_pOwner || !m_pBuffer || m_bWrite) return true;
  return m_dwBufferPos == m_dwBufferFill && m_dwRawPosition >= m_dwStoredSize;
}

bool CStorageStream::CloseRaw() {
  // The workers go before anything they could still look at.
  delete m_pPipeline;
  m_pPipeline = nullptr;
  m_bWholeSegments = false;
  // Pointers and counts are cleared as they are given up, so a second call finds nothing left to
  // release.
  free(m_pBuffer);
  m_pBuffer = nullptr;
  m_dwBufferFill = m_dwBufferPos = 0;
  if (m_pOwner) m_pOwner->ReleaseRow(m_nIndex, this);
  m_pOwner = nullptr;
  return true;
}

// Cuts the stream off from its archive without releasing the row. The buffer stays until the
// stream is closed, but reads and checkpoint calls fail from here on for want of an owner.
void CStorageStream::Detach() {
  delete m_pPipeline;  // its workers read through the owner
  m_pPipeline = nullptr;
  m_bWholeSegments = false;
  m_pOwner = nullptr;
}

bool CStorageStream::FetchNextCheckpoint() {
  if (!m_pOwner || !m_pOwner->GetNextCheckpoint(m_nIndex, &m_dwNextCheckpoint)) return false;
  if (m_bWholeSegments) StartPipeline();
  // The pipeline is told of the segment from the current position to the end just fetched, cut to
  // the stream's length.
  if (m_pPipeline)
    m_pPipeline->Enter(m_dwPosition, m_dwNextCheckpoint < m_dwLength ? m_dwNextCheckpoint : m_dwLength);
  return true;
}

void CStorageStream::EnableWholeSegments(ESegmentCodec codec, bool encrypted, uint32_t threads) {
  m_bWholeSegments = true;
  m_codec = codec;
  m_bEncrypted = encrypted;
  m_dwThreads = threads;
}

void CStorageStream::StartPipeline() {
  m_bWholeSegments = false;  // one try
  SSegmentPlan plan;
  // Without a plan or a key m_pPipeline stays null, and the stream is read through its filters
  // alone.
  if (!m_pBuffer || !m_pOwner || !m_pOwner->PlanSegments(m_nIndex, m_bEncrypted, plan)) return;
  uint8_t key[16];
  if (m_bEncrypted && !CCryptoSessionAES::DeriveKey(m_pOwner->GetPassword().GetString(), key)) return;
  CSegmentPipeline::SSetup setup;
  setup.codec = m_codec;
  setup.key = m_bEncrypted ? key : nullptr;
  // A setting of 1 gives no workers, 4 gives four, and 0 leaves the number to AutomaticWorkers.
  setup.workers = m_dwThreads == 1   ? 0
                  : m_dwThreads > 1 ? m_dwThreads
                                    : CSegmentPipeline::AutomaticWorkers(m_codec, plan, JyxGetUsableProcessorCount());
  m_pPipeline = new (std::nothrow) CSegmentPipeline(*m_pOwner, plan, setup);
  // The constructor gets the key by pointer to this local array, so the wipe must come after it.
  if (m_bEncrypted) WipeKeyMaterial(key, sizeof(key));
}

uint32_t CStorageStream::GetWholeSegmentCount() const { return m_pPipeline ? m_pPipeline->GetHeldCount() : 0; }

bool CStorageStream::ReadDecoded(void* data, uint32_t size, uint32_t* done) {
  return m_pPipeline && m_pPipeline->Read(m_dwPosition, data, size, done);
}

bool CStorageStream::SeekToCheckpoint() {
  uint32_t logical = 0, raw = 0;
  if (!m_pOwner || !m_pOwner->SeekToCheckpoint(m_nIndex, &logical, &raw)) return false;
  const uint32_t unread = m_dwBufferFill - m_dwBufferPos;
  if (raw >= m_dwRawPosition && raw - m_dwRawPosition < unread) {
    // The checkpoint lies ahead inside the buffered bytes: keep them and put
    // the archive's cursor back behind them.
    const uint32_t ahead = raw - m_dwRawPosition;
    // Example: 1000 bytes are handed out and 500 buffered, and the checkpoint is at 1200. The
    // buffer moves on by 200, and the archive's cursor, just set to 1200, skips the other 300 to
    // stand at 1500 again.
    m_dwBufferPos += ahead;
    if (!m_pOwner->SkipRaw(m_nIndex, unread - ahead)) return false;
  } else {
    // The archive's cursor already stands at the checkpoint, so dropping the buffer is enough: the
    // next refill starts there.
    m_dwBufferFill = m_dwBufferPos = 0;
  }
  m_dwRawPosition = raw;
  m_dwPosition = logical;
  return true;
}

namespace {

enum class EMethod { None, Bzip2, Zlib };

// A method named in the flags wins over the archive's default, and zlib is tested before bzip2.
// Flags 0x84 give bzip2 under any default; 0x02 gives zlib when the default is 2 and no
// compression when it is 0.
EMethod MethodOf(uint32_t flags, uint32_t defaultMethod) {
  if (flags & STREAM_FLAG_ZLIB) return EMethod::Zlib;
  if (flags & STREAM_FLAG_BZIP2) return EMethod::Bzip2;
  if (flags & STREAM_FLAG_COMPRESSED_DEFAULT) {
    if (defaultMethod == STORAGE_METHOD_BZIP2) return EMethod::Bzip2;
    if (defaultMethod == STORAGE_METHOD_ZLIB) return EMethod::Zlib;
  }
  return EMethod::None;
}

// Anything but Zlib gets the bzip2 filter, so callers must rule out None first.
CStreamFilter* MakeDecompressor(EMethod method) {
  if (method == EMethod::Zlib) return new (std::nothrow) CZlibStreamFilter(false);
  return new (std::nothrow) CBZStreamFilter(false);
}

}  // namespace

CStorageStream* CStorageFile::OpenStream(uint32_t id) {
  // Cleared on entry so that, after a null result, the flag tells a lack of memory from a stream
  // that could not be opened for another reason.
  m_bLastOutOfMemory = false;
  if (!m_pFile || id == 0) return nullptr;
  const int index = FindStreamIndex(id);
  return index < 0 ? nullptr : OpenStreamByIndex(index);
}

CStorageStream* CStorageFile::OpenStreamByIndex(int index) {
  m_bLastOutOfMemory = false;
  if (!m_pFile || index < 0 || index >= m_streams.count || m_dwMethod > STORAGE_METHOD_ZLIB) return nullptr;
  SFullStreamInfo& row = m_streams.data[index];
  // The cursor lives in the row: a second reader would corrupt the first.
  if (row.openCount != 0 || !CheckpointsInOrder(row)) return nullptr;
  if (!ResetCursor(row)) {
    row.chunkOffset = row.chunkLength = row.nextChunk = row.rawPosition = 0;
    return nullptr;
  }
  const EMethod method = MethodOf(row.flags, m_dwMethod);
  const bool encrypted = (row.flags & STREAM_FLAG_ENCRYPTED) || ((row.flags & STREAM_FLAG_ENCRYPT_DEFAULT) && m_bEncrypt);
  CStorageStream* stream = new (std::nothrow) CStorageStream(this, index, row.logicalSize, row.storedSize);
  if (!stream) {
    m_bLastOutOfMemory = true;
    return nullptr;
  }
  // The row is claimed before any filter is chained. ReleaseRow frees it only for its recorded
  // reader, so the delete on the failure path below depends on these two lines.
  row.openCount = 1;
  row.reader = stream;
  bool made = true;
  if (method != EMethod::None) {
    CStreamFilter* filter = MakeDecompressor(method);
    made = filter != nullptr;
    // A filter whose Begin failed stays chained; reads then fail with its error.
    if (filter && !stream->AddFilter(filter) && stream->GetFilterCount() == 0) made = false;
  }
  // Without a password no AES filter is added and the stream still opens; its stored bytes then go
  // up undecrypted.
  if (made && encrypted && !m_password.IsEmpty()) {
    CStreamFilter* filter = new (std::nothrow) CAESStreamFilter(false, m_password.GetString());
    made = filter != nullptr;
    // AddFilter can fail with the filter chained or not, and the count tells which: above a
    // decompressor it is 2 if the AES filter was taken and 1 if not.
    if (filter && !stream->AddFilter(filter) && stream->GetFilterCount() < (method != EMethod::None ? 2 : 1))
      made = false;
  }
  // A stream with neither decompression nor decryption has nothing to decode ahead, so it keeps to
  // plain reads.
  if (made && m_bWholeSegments && (method != EMethod::None || (encrypted && !m_password.IsEmpty()))) {
    const ESegmentCodec codec = method == EMethod::Zlib    ? ESegmentCodec::Zlib
                                : method == EMethod::Bzip2 ? ESegmentCodec::Bzip2
                                                           : ESegmentCodec::None;
    stream->EnableWholeSegments(codec, encrypted && !m_password.IsEmpty(), m_dwDecodeThreads);
  }
  if (!made) {
    // A filter that could not be made or chained: memory ran out.
    m_bLastOutOfMemory = true;
    delete stream;  // releases the row
    row.chunkOffset = row.chunkLength = row.nextChunk = row.rawPosition = 0;
    return nullptr;
  }
  return stream;
}

void CStorageFile::CloseStream(CStorageStream* stream) {
  // Deleted even when the archive was closed first, so nothing leaks.
  if (!stream) return;
  stream->Close();
  delete stream;
}

// Only the stream recorded as the reader can free the row. With openCount back at 0,
// OpenStreamByIndex accepts the row again.
void CStorageFile::ReleaseRow(int index, const CStorageStream* stream) {
  if (index < 0 || index >= m_streams.count || m_streams.data[index].reader != stream) return;
  m_streams.data[index].openCount = 0;
  m_streams.data[index].reader = nullptr;
}
