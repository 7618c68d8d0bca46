/*
 * Decompresses bzip2 segments pulled from the lower adapter. Begin must come before Read, which
 * points libbzip2 at the caller's buffer and repeats DecodeStep until the buffer is full, the
 * stream ends or a step fails. Input left over in the state serves the next Read, and End drops it
 * with the state. m_status reports the last outcome, while the state's own status keeps a decoder
 * failure.
 */
#include "archive/bzip2_filter.h"

#include <cstdlib>
#include <cstring>

CBZStreamFilter::CBZStreamFilter(bool writeMode) : CStreamFilter(writeMode) {}

CBZStreamFilter::~CBZStreamFilter() {
  if (!m_pState) return;
  if (m_pState->initialised) BZ2_bzDecompressEnd(&m_pState->bz);
  std::free(m_pState);
}

bool CBZStreamFilter::Write(const void*, uint32_t, uint32_t* done) {
  if (done) *done = 0;
  return false;
}

bool CBZStreamFilter::Begin() {
  if (m_pState) End();
  // Zeroed memory leaves libbzip2's allocator hooks null, which selects malloc and free. The state
  // must then stay at this address until End, since libbzip2 keeps a pointer back to bz.
  m_pState = static_cast<SState*>(std::calloc(1, sizeof(SState)));
  if (!m_pState) {
    m_status = kStatusMemory;
    m_dwError = kStreamErrorOutOfMemory;
    return false;
  }
  m_pState->owner = this;
  m_pState->writing = m_bWrite;
  m_pState->status = BZ2_bzDecompressInit(&m_pState->bz, 0, 0);
  m_status = m_pState->status;
  if (m_status != BZ_OK) {
    if (m_status == kStatusMemory) m_dwError = kStreamErrorOutOfMemory;
    std::free(m_pState);
    m_pState = nullptr;
    return false;
  }
  m_pState->initialised = true;
  m_pState->bz.next_in = reinterpret_cast<char*>(m_pState->input);
  m_pState->bz.avail_in = 0;
  return true;
}

bool CBZStreamFilter::End() {
  if (!m_pState) return true;
  int status = BZ_OK;
  if (m_pState->initialised) status = BZ2_bzDecompressEnd(&m_pState->bz);
  std::free(m_pState);
  m_pState = nullptr;
  // Replaces the outcome of decoding, so GetStatus has to be read before End to learn how the last
  // Read went.
  m_status = status;
  if (status == kStatusMemory) {
    m_dwError = kStreamErrorOutOfMemory;
    return false;
  }
  return true;
}

bool CBZStreamFilter::IsEOF() {
  if (!m_pState) return true;
  if (m_pState->bz.avail_in > 0) return false;
  return m_pLower ? m_pLower->IsEOF() : true;
}

bool CBZStreamFilter::DecodeStep(uint32_t size, uint32_t* done, bool* finished) {
  SState* s = m_pState;
  if (s->bz.avail_in == 0 && !IsEOF()) {
    uint32_t got = 0;
    s->inputFill = 0;
    if (!m_pLower->Read(s->input, kInputSize, &got) || got > kInputSize) {
      m_status = kStatusIo;
      return false;
    }
    s->inputFill = got;
    s->bz.next_in = reinterpret_cast<char*>(s->input);
    s->bz.avail_in = got;
  }
  const int result = BZ2_bzDecompress(&s->bz);
  if (result == BZ_STREAM_END) {
    // With size 1000 and 400 bytes of room left, 600 were produced.
    m_status = kStatusStreamEnd;
    *done = size - s->bz.avail_out;
    *finished = true;
    return true;
  }
  if (result != BZ_OK) {
    // libbzip2 must not be called again on a state that failed: it can
    // write past its own stack then. The failure stands until End.
    m_status = result;
    s->status = result;
    return false;
  }
  // Free output room after BZ_OK means the decoder wants more input. The inputFill test also ends
  // the loop when a lower read succeeds with 0 bytes although the lower adapter is not at its end.
  if (s->bz.avail_in == 0 && s->bz.avail_out > 0 && (IsEOF() || s->inputFill == 0)) {
    m_status = kStatusUnexpectedEnd;
    return false;
  }
  if (s->bz.avail_out == 0) {
    m_status = kStatusOk;
    *done = size;
    *finished = true;
  }
  return true;
}

bool CBZStreamFilter::Read(void* data, uint32_t size, uint32_t* done) {
  if (!done) return false;
  *done = 0;
  if (m_bWrite || !m_pState) return false;
  if (m_pState->status < 0) {
    m_status = m_pState->status;
    return false;
  }
  if (size == 0) return true;
  if (!data || !m_pLower) return false;
  m_pState->bz.next_out = static_cast<char*>(data);
  m_pState->bz.avail_out = size;
  bool finished = false;
  while (!finished) {
    if (!DecodeStep(size, done, &finished)) {
      if (m_status == kStatusMemory) m_dwError = kStreamErrorOutOfMemory;
      *done = 0;
      return false;
    }
  }
  return true;
}
