#include "archive/zlib_filter.h"

#include <cstdlib>
#include <cstring>

CZlibStreamFilter::CZlibStreamFilter(bool writeMode) : CStreamFilter(writeMode) {
  std::memset(&m_zs, 0, sizeof(m_zs));
  m_pInput = static_cast<uint8_t*>(std::malloc(kInputSize));
  if (!m_pInput) m_dwError = kStreamErrorOutOfMemory;
}

CZlibStreamFilter::~CZlibStreamFilter() {
  if (m_bInit) inflateEnd(&m_zs);
  std::free(m_pInput);
}

bool CZlibStreamFilter::Write(const void*, uint32_t, uint32_t* done) {
  if (done) *done = 0;
  return false;
}

bool CZlibStreamFilter::Begin() {
  if (m_bInit) return false;
  std::memset(&m_zs, 0, sizeof(m_zs));
  m_zs.next_in = m_pInput;
  m_zs.avail_in = 0;
  const int result = inflateInit(&m_zs);
  if (result == Z_MEM_ERROR) m_dwError = kStreamErrorOutOfMemory;
  if (result != Z_OK) return false;
  m_bInit = true;
  return true;
}

bool CZlibStreamFilter::End() {
  if (!m_bInit) return true;
  const int result = inflateEnd(&m_zs);
  m_bInit = false;
  m_zs.avail_in = 0;
  if (result == Z_MEM_ERROR) m_dwError = kStreamErrorOutOfMemory;
  return result == Z_OK;
}

bool CZlibStreamFilter::IsEOF() {
  if (m_bInit && m_zs.avail_in > 0) return false;
  return m_pLower ? m_pLower->IsEOF() : true;
}

bool CZlibStreamFilter::Read(void* data, uint32_t size, uint32_t* done) {
  if (!done) return false;
  *done = 0;
  if (!m_pInput) {
    m_dwError = kStreamErrorOutOfMemory;
    return false;
  }
  if (!m_bInit || m_bWrite) return false;
  if (size == 0) return true;
  if (!data || !m_pLower) return false;
  m_zs.next_out = static_cast<Bytef*>(data);
  m_zs.avail_out = size;
  for (;;) {
    if (m_zs.avail_in == 0) {
      uint32_t got = 0;
      if (!m_pLower->Read(m_pInput, kInputSize, &got) || got == 0 || got > kInputSize) return false;
      m_zs.next_in = m_pInput;
      m_zs.avail_in = got;
    }
    const int result = inflate(&m_zs, Z_NO_FLUSH);
    if (result == Z_STREAM_END) break;
    if (result == Z_MEM_ERROR) {
      m_dwError = kStreamErrorOutOfMemory;
      return false;
    }
    if (result != Z_OK) return false;
    if (m_zs.avail_out == 0) break;
  }
  *done = size - m_zs.avail_out;
  return true;
}
