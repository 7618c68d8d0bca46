/*
 * Decodes zlib segments through two heap buffers, between a Begin and an End. Read copies from
 * m_pOutput and calls Fill once that is drained; Fill pulls compressed input from m_pLower and
 * inflates it. Fill only records a failure in m_state, and Read reports it when the caller reaches
 * that point in the data.
 */
#include "archive/zlib_filter.h"

#include <cstdlib>
#include <cstring>

CZlibStreamFilter::CZlibStreamFilter(bool writeMode) : CStreamFilter(writeMode) {
  std::memset(&m_zs, 0, sizeof(m_zs));
  m_pInput = static_cast<uint8_t*>(std::malloc(kInputSize));
  m_pOutput = static_cast<uint8_t*>(std::malloc(kOutputSize));
  if (!m_pInput || !m_pOutput) m_dwError = kStreamErrorOutOfMemory;
}

CZlibStreamFilter::~CZlibStreamFilter() {
  if (m_bInit) inflateEnd(&m_zs);
  std::free(m_pInput);
  std::free(m_pOutput);
}

bool CZlibStreamFilter::Write(const void*, uint32_t, uint32_t* done) {
  if (done) *done = 0;
  return false;
}

bool CZlibStreamFilter::Begin() {
  // inflateInit over a running decoder would lose the memory it holds, so End must come first.
  if (m_bInit) return false;
  std::memset(&m_zs, 0, sizeof(m_zs));
  m_zs.next_in = m_pInput;
  m_zs.avail_in = 0;
  m_dwOutputFill = 0;
  m_dwOutputPos = 0;
  m_state = EState::Decoding;
  m_dwPendingError = 0;
  const int result = inflateInit(&m_zs);
  if (result == Z_MEM_ERROR) m_dwError = kStreamErrorOutOfMemory;
  if (result != Z_OK) return false;
  m_bInit = true;
  return true;
}

bool CZlibStreamFilter::End() {
  m_dwOutputFill = 0;
  m_dwOutputPos = 0;
  if (!m_bInit) return true;
  const int result = inflateEnd(&m_zs);
  m_bInit = false;
  m_zs.avail_in = 0;
  if (result == Z_MEM_ERROR) m_dwError = kStreamErrorOutOfMemory;
  return result == Z_OK;
}

bool CZlibStreamFilter::IsEOF() {
  if (m_dwOutputPos < m_dwOutputFill) return false;
  if (m_bInit && m_zs.avail_in > 0) return false;
  return m_pLower ? m_pLower->IsEOF() : true;
}

void CZlibStreamFilter::Fill() {
  m_dwOutputFill = 0;
  m_dwOutputPos = 0;
  m_zs.next_out = m_pOutput;
  m_zs.avail_out = kOutputSize;
  // One call may take several input pieces, since a small piece can leave output space free.
  while (m_state == EState::Decoding && m_zs.avail_out > 0) {
    if (m_zs.avail_in == 0) {
      uint32_t got = 0;
      if (!m_pLower->Read(m_pInput, kInputSize, &got) || got == 0 || got > kInputSize) {
        m_state = EState::InputFailed;
        break;
      }
      m_zs.next_in = m_pInput;
      m_zs.avail_in = got;
    }
    // Both input and output space are non-empty here, so inflate can progress and any result but
    // Z_OK or Z_STREAM_END counts as a failure.
    const int result = inflate(&m_zs, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      m_state = EState::StreamEnd;
    } else if (result != Z_OK) {
      if (result == Z_MEM_ERROR) m_dwPendingError = kStreamErrorOutOfMemory;
      m_state = EState::DataFailed;
    }
  }
  // Set after a failure too, so that bytes decoded before it can still be handed out.
  m_dwOutputFill = kOutputSize - m_zs.avail_out;
}

bool CZlibStreamFilter::FailRead(uint32_t* done) {
  *done = 0;
  // Without a pending error, m_dwError keeps its earlier value.
  if (m_dwPendingError != 0) m_dwError = m_dwPendingError;
  return false;
}

bool CZlibStreamFilter::Read(void* data, uint32_t size, uint32_t* done) {
  if (!done) return false;
  *done = 0;
  if (!m_pInput || !m_pOutput) {
    m_dwError = kStreamErrorOutOfMemory;
    return false;
  }
  if (!m_bInit || m_bWrite) return false;
  if (size == 0) return true;
  if (!data || !m_pLower) return false;
  uint8_t* out = static_cast<uint8_t*>(data);
  while (*done < size) {
    if (m_dwOutputPos == m_dwOutputFill) {
      // The end of the zlib stream is a success with a short count, which is 0 once everything was
      // handed out.
      if (m_state == EState::StreamEnd) break;
      if (m_state != EState::Decoding) return FailRead(done);
      Fill();
      continue;
    }
    const uint32_t left = m_dwOutputFill - m_dwOutputPos;
    const uint32_t take = size - *done < left ? size - *done : left;
    std::memcpy(out + *done, m_pOutput + m_dwOutputPos, take);
    m_dwOutputPos += take;
    *done += take;
    // Data of 5000 bytes with a bad checksum, read by 1024, gives 4096 bytes; the fifth read takes
    // the last 904, empties the buffer and fails. InputFailed is not tested here, so a read ending
    // exactly at the last decoded byte succeeds and the next one fails.
    if (m_dwOutputPos == m_dwOutputFill && m_state == EState::DataFailed) return FailRead(done);
  }
  return true;
}
