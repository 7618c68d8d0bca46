/*
 * Reads a private copy of a buffer from front to back: m_rawPos advances with each successful Read
 * until IsEOF holds, and closing drops the bytes so that later reads fail.
 */
#include "testkit/memory_stream.h"

#include <cstring>

namespace testkit {

CMemoryStream::CMemoryStream(const void* data, uint32_t size, uint32_t logicalLength) {
  if (data && size > 0) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_bytes.assign(bytes, bytes + size);
  }
  // Null data leaves m_bytes empty, so kRawSize then gives length 0 whatever size said.
  m_dwLength = logicalLength == kRawSize ? uint32_t(m_bytes.size()) : logicalLength;
}

CMemoryStream::CMemoryStream(const std::vector<uint8_t>& bytes, uint32_t logicalLength)
    : CMemoryStream(bytes.data(), uint32_t(bytes.size()), logicalLength) {}

CMemoryStream::~CMemoryStream() { Close(); }

bool CMemoryStream::Write(const void*, uint32_t, uint32_t* done) {
  if (done) *done = 0;
  return false;
}

bool CMemoryStream::Read(void* data, uint32_t size, uint32_t* done) {
  if (!done) return false;
  *done = 0;
  if (m_bClosed || (!data && size > 0)) return false;
  // Cannot wrap: m_rawPos grows by at most what is left, and CloseRaw resets it together with the
  // bytes.
  const uint32_t left = uint32_t(m_bytes.size()) - m_rawPos;
  const uint32_t take = size < left ? size : left;
  if (take > 0) std::memcpy(data, m_bytes.data() + m_rawPos, take);
  m_rawPos += take;
  *done = take;
  return true;
}

bool CMemoryStream::IsEOF() { return m_bClosed || m_rawPos >= m_bytes.size(); }

bool CMemoryStream::CloseRaw() {
  m_bClosed = true;
  m_bytes.clear();
  m_rawPos = 0;
  return true;
}

}  // namespace testkit
