#include "archive/stream.h"

#include <cstring>
#include <new>

#include "foundation/endian.h"

namespace {

// Copies and skips move data through a stack buffer of this size.
constexpr uint32_t kPieceSize = 1024;

// ReadString grows the string by at most this many units per read, so the
// allocation follows the bytes that actually arrive.
constexpr uint32_t kStringStepUnits = 0x8000;

// Capacity for a string being filled: at least need units, double the old
// capacity when that is more, never beyond the final length.
uint32_t NextStringCapacity(uint32_t capacity, uint32_t need, uint32_t final) {
  const uint64_t doubled = 2 * uint64_t(capacity);
  uint64_t next = doubled > need ? doubled : need;
  return next < final ? uint32_t(next) : final;
}

}  // namespace

bool CStreamFilter::WriteLower(const void* data, uint32_t size, uint32_t* done) {
  if (!m_pLower) return false;
  return m_pLower->Write(data, size, done);
}

CJyxStream::~CJyxStream() {
  for (auto* node = m_filters.head; node; node = node->next) delete node->value;
  m_filters.RemoveAll();
}

bool CJyxStream::AddCheckpoint() { return true; }

bool CJyxStream::FetchNextCheckpoint() {
  m_dwNextCheckpoint = m_dwLength;
  return true;
}

bool CJyxStream::SeekToCheckpoint() { return false; }

bool CJyxStream::ReadDecoded(void*, uint32_t, uint32_t*) { return false; }

void CJyxStream::SetError(uint32_t code) {
  if (m_dwError == 0) m_dwError = code;
}

bool CJyxStream::EndFilters(bool stopAtFailure) {
  bool ok = true;
  for (auto* node = m_filters.head; node; node = node->next) {
    if (node->value->End()) continue;
    SetError(node->value->GetError());
    ok = false;
    if (stopAtFailure) break;
  }
  return ok;
}

bool CJyxStream::BeginFilters() {
  for (auto* node = m_filters.head; node; node = node->next) {
    if (node->value->Begin()) continue;
    SetError(node->value->GetError());
    return false;
  }
  return true;
}

bool CJyxStream::RestartChain() {
  return EndFilters(true) && SeekToCheckpoint() && BeginFilters() && FetchNextCheckpoint();
}

bool CJyxStream::RestartAtCheckpoint(bool force) {
  if (m_dwPosition == 0 && !force) return FetchNextCheckpoint();
  return RestartChain();
}

uint32_t CJyxStream::SegmentRemaining() const {
  // A checkpoint read from a damaged file may lie beyond the length; the
  // stream never delivers more than its length.
  const uint32_t end = m_dwNextCheckpoint < m_dwLength ? m_dwNextCheckpoint : m_dwLength;
  return end > m_dwPosition ? end - m_dwPosition : 0;
}

CJyxStream::ESegment CJyxStream::PrepareSegment() {
  if (m_dwNextCheckpoint == 0 || m_dwPosition >= m_dwNextCheckpoint) {
    if (m_dwPosition >= m_dwLength) return ESegment::End;
    const bool ok = m_dwPosition == 0 ? FetchNextCheckpoint() : RestartChain();
    if (!ok) return ESegment::Failed;
  }
  if (m_dwNextCheckpoint == 0 || m_dwNextCheckpoint <= m_dwPosition || m_dwPosition >= m_dwLength)
    return ESegment::End;
  return ESegment::Ready;
}

bool CJyxStream::ReadPiece(uint8_t* out, uint32_t want, uint32_t* got) {
  // A segment the stream decoded as a whole needs no filter.
  if (ReadDecoded(out, want, got)) return true;
  CStreamFilter* head = GetHeadFilter();
  if (!head) return Read(out, want, got);
  if (head->Read(out, want, got)) return true;
  SetError(head->GetError());
  return false;
}

bool CJyxStream::ReadFiltered(void* buffer, uint32_t n, uint32_t* done) {
  if (!buffer || !done) return false;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  while (n > 0) {
    const ESegment segment = PrepareSegment();
    if (segment == ESegment::Failed) return false;
    if (segment == ESegment::End) break;
    const uint32_t remaining = SegmentRemaining();
    const uint32_t want = remaining < n ? remaining : n;
    uint32_t got = 0;
    if (!ReadPiece(out, want, &got) || got == 0 || got > want) return false;
    *done += got;
    m_dwPosition += got;
    out += got;
    n -= got;
  }
  return *done != 0;
}

bool CJyxStream::ReadDWORD(uint32_t* value) {
  if (!value) return false;
  uint8_t bytes[4];
  uint32_t done = 0;
  if (!ReadFiltered(bytes, 4, &done) || done != 4) return false;
  *value = ReadLe32(bytes);
  return true;
}

bool CJyxStream::ReadBool(bool* value) {
  uint32_t raw = 0;
  if (!value || !ReadDWORD(&raw)) return false;
  *value = raw != 0;
  return true;
}

bool CJyxStream::ReadString(uint32_t n, CString& text) {
  text.Empty();
  const uint64_t bytes = 2 * uint64_t(n) + 2;
  // A count beyond what the stream still holds is damage, not lack of
  // memory, however large: the sticky error 14 would tell the user that
  // memory ran out.
  if (m_dwPosition > m_dwLength || bytes > uint64_t(m_dwLength - m_dwPosition)) return false;
  if (n > uint32_t(CString::kMaxLength)) {
    SetError(kStreamErrorOutOfMemory);
    return false;
  }
  // Units are read in steps into a buffer that at most doubles per step:
  // the length above may come from a damaged table, and the decoded data
  // must back every allocation.
  uint32_t have = 0;
  uint32_t capacity = 0;
  while (have < n) {
    const uint32_t step = n - have < kStringStepUnits ? n - have : kStringStepUnits;
    if (have + step > capacity) capacity = NextStringCapacity(capacity, have + step, n);
    char16_t* units = text.GetBuffer(int(capacity));
    if (!units) {
      text.Empty();
      SetError(kStreamErrorOutOfMemory);
      return false;
    }
    uint8_t* raw = reinterpret_cast<uint8_t*>(units + have);
    uint32_t done = 0;
    const bool ok = ReadFiltered(raw, 2 * step, &done) && done == 2 * step;
    if (ok)
      for (uint32_t i = 0; i < step; ++i) units[have + i] = char16_t(ReadLe16(raw + 2 * i));
    text.ReleaseBuffer(ok ? int(have + step) : 0);
    if (!ok) {
      text.Empty();
      return false;
    }
    have += step;
  }
  uint8_t terminator[2];
  uint32_t done = 0;
  if (!ReadFiltered(terminator, 2, &done) || done != 2) {
    text.Empty();
    return false;
  }
  return true;
}

bool CJyxStream::ReadCountedString(CString& text) {
  uint32_t n = 0;
  if (!ReadDWORD(&n)) {
    text.Empty();
    return false;
  }
  return ReadString(n, text);
}

bool CJyxStream::Skip(uint32_t n, IStreamProgressCallback* progress) {
  if (n == 0) return true;
  if (PrepareSegment() != ESegment::Ready) return false;
  const uint32_t start = m_dwPosition;
  const uint64_t target = uint64_t(m_dwPosition) + n;
  if (target > m_dwLength) return false;
  bool flag = false;
  // Tells progress how far the skip got since `before`; false stops it.
  auto report = [&](uint32_t before) {
    return !progress || progress->OnProgress(n, before - start, m_dwPosition - start, &flag);
  };
  while (target > m_dwNextCheckpoint) {
    const uint32_t before = m_dwPosition;
    if (!RestartAtCheckpoint(true)) return false;
    // A restart that does not move forward would loop for ever on a damaged
    // checkpoint table.
    if (m_dwPosition <= before || m_dwPosition > target) return false;
    if (!report(before)) return false;
  }
  uint8_t piece[kPieceSize];
  while (m_dwPosition < target) {
    const uint32_t left = uint32_t(target - m_dwPosition);
    const uint32_t before = m_dwPosition;
    uint32_t done = 0;
    if (!ReadFiltered(piece, left < kPieceSize ? left : kPieceSize, &done) || done == 0) return false;
    if (!report(before)) return false;
  }
  return true;
}

bool CJyxStream::EndSegment() {
  if (!EndFilters(true)) return false;
  if (!AddCheckpoint()) return false;
  return BeginFilters();
}

bool CJyxStream::WriteFiltered(uint32_t n, uint32_t* done, const void* data) {
  if (done) *done = 0;
  if (n == 0) return true;
  if (!data) return false;
  if (m_dwCheckpointInterval != 0 && m_dwPosition >= m_dwNextCheckpoint) {
    // Not yet known at the very start: there is no segment to end.
    if (m_dwNextCheckpoint != 0 && !EndSegment()) return false;
    m_dwNextCheckpoint = m_dwCheckpointInterval * (m_dwPosition / m_dwCheckpointInterval + 1);
  }
  uint32_t written = 0;
  CStreamFilter* head = GetHeadFilter();
  const bool ok = head ? head->Write(data, n, &written) : Write(data, n, &written);
  if (head && !ok) SetError(head->GetError());
  if (!ok || written == 0) return false;
  m_dwLength += written;
  m_dwPosition += written;
  if (done) *done = written;
  return true;
}

bool CJyxStream::AddFilter(CStreamFilter* filter) {
  if (!filter) return false;
  auto* oldTail = m_filters.tail;
  if (!m_filters.AddTail(filter)) {
    delete filter;
    SetError(kStreamErrorOutOfMemory);
    return false;
  }
  if (oldTail) oldTail->value->SetLower(filter);
  filter->SetLower(this);
  if (filter->Begin()) return true;
  SetError(filter->GetError());
  return false;
}

bool CJyxStream::Close() {
  bool ok = EndFilters(false);
  for (auto* node = m_filters.head; node; node = node->next) delete node->value;
  m_filters.RemoveAll();
  if (!CloseRaw()) ok = false;
  return ok;
}

bool WriteUtf16Bom(CJyxStream* stream) {
  static const uint8_t kBom[2] = {0xFF, 0xFE};
  uint32_t done = 0;
  return stream && stream->WriteFiltered(2, &done, kBom) && done == 2;
}

bool CopyStreamData(CJyxStream* source, IStreamProgressCallback* callback, CJyxStream* target, uint32_t n,
                    uint32_t* done, bool* readFailed) {
  if (done) *done = 0;
  if (readFailed) *readFailed = false;
  if (n == 0) return true;
  if (!source || !target) return false;
  bool flag = false;
  uint8_t piece[kPieceSize];
  uint32_t copied = 0;
  while (copied < n) {
    const uint32_t want = n - copied < kPieceSize ? n - copied : kPieceSize;
    uint32_t got = 0;
    if (!source->ReadFiltered(piece, want, &got) || got != want) {
      if (readFailed) *readFailed = true;
      target->SetError(source->GetLastError());
      return false;
    }
    uint32_t written = 0;
    if (!target->WriteFiltered(want, &written, piece) || written != want) return false;
    const uint32_t before = copied;
    copied += want;
    if (done) *done = copied;
    if (callback && !callback->OnProgress(n, before, copied, &flag)) return false;
  }
  return true;
}
