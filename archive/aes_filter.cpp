/*
 * Turns stored AES blocks into plaintext on demand. Read drains the plain buffer and, when that
 * runs dry, FillPlain has ReadCipher gather whole blocks from the lower adapter and passes them to
 * the session. Fill and position mark the unread part of the plain buffer and carry it from one
 * Read to the next. Begin empties that window, while the buffers and the session last as long as
 * the filter.
 */
#include "archive/aes_filter.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/endian.h"

namespace {

constexpr uint32_t kBlockSize = 16;
constexpr uint32_t kSlotSize = CCryptoSessionAES::kHeaderSize;

}  // namespace

CAESStreamFilter::CAESStreamFilter(bool writeMode, const char16_t* password) : CStreamFilter(writeMode) {
  m_pSession = new (std::nothrow) CCryptoSessionAES(password);
  m_pPlain = static_cast<uint8_t*>(std::malloc(kPieceSize));
  if (m_pPlain) m_dwPlainCapacity = kPieceSize;
  m_pCipher = static_cast<uint8_t*>(std::malloc(kSlotSize + kPieceSize));
  if (m_pCipher) m_dwCipherCapacity = kSlotSize + kPieceSize;
}

CAESStreamFilter::~CAESStreamFilter() {
  // Wipes by capacity, not by fill, because a short last piece leaves bytes of an earlier, longer
  // one behind it.
  if (m_pPlain) WipeKeyMaterial(m_pPlain, m_dwPlainCapacity);
  std::free(m_pPlain);
  if (m_pCipher) WipeKeyMaterial(m_pCipher, m_dwCipherCapacity);
  std::free(m_pCipher);
  delete m_pSession;
}

bool CAESStreamFilter::HasBuffers() const {
  return m_pPlain && m_pCipher && m_pSession && m_pSession->IsValid();
}

bool CAESStreamFilter::Write(const void*, uint32_t, uint32_t* done) {
  if (done) *done = 0;
  return false;
}

bool CAESStreamFilter::Begin() {
  m_dwPlainFill = 0;
  m_dwPlainPos = 0;
  return true;
}

bool CAESStreamFilter::End() { return true; }

bool CAESStreamFilter::IsEOF() {
  if (!HasBuffers()) return true;
  if (m_dwPlainPos < m_dwPlainFill) return false;
  return m_pLower ? m_pLower->IsEOF() : true;
}

bool CAESStreamFilter::ReadCipher(uint32_t* got) {
  *got = 0;
  uint8_t* cipher = m_pCipher + kSlotSize;
  uint32_t have = 0;
  if (!m_pLower->Read(cipher, kPieceSize, &have) || have > kPieceSize) return false;
  // A lower adapter may deliver less than asked; only the end of its data
  // inside a block is a damaged stream.
  while (have % kBlockSize != 0) {
    // With 8190 bytes in hand, 8190 % 16 is 14, so 2 more are wanted. kPieceSize is a multiple of
    // 16, so topping up cannot run past the cipher buffer.
    const uint32_t want = kBlockSize - have % kBlockSize;
    uint32_t more = 0;
    if (!m_pLower->Read(cipher + have, want, &more) || more == 0 || more > want) return false;
    have += more;
  }
  *got = have;
  return true;
}

bool CAESStreamFilter::FillPlain(uint32_t* got) {
  *got = 0;
  uint32_t cipherSize = 0;
  if (!ReadCipher(&cipherSize)) return false;
  if (cipherSize == 0) return true;
  // A zero padding count makes Decrypt return the full ciphertext length: 8192 stored bytes go in
  // as 8196 and come out as 8192.
  WriteLe32(m_pCipher, 0);
  uint32_t plainSize = m_dwPlainCapacity;
  if (!m_pSession->Decrypt(m_pCipher, kSlotSize + cipherSize, m_pPlain, &plainSize)) return false;
  *got = plainSize;
  return true;
}

bool CAESStreamFilter::Read(void* data, uint32_t size, uint32_t* done) {
  if (!done) return false;
  *done = 0;
  if (!HasBuffers()) {
    if (m_dwError == 0) m_dwError = kStreamErrorOutOfMemory;
    return false;
  }
  if (m_bWrite) return false;
  if (size == 0) return true;
  if (!data || !m_pLower) return false;
  uint8_t* out = static_cast<uint8_t*>(data);
  while (size > 0) {
    if (m_dwPlainPos >= m_dwPlainFill) {
      uint32_t got = 0;
      if (!FillPlain(&got)) return false;
      if (got == 0) break;
      m_dwPlainFill = got;
      m_dwPlainPos = 0;
    }
    // With full pieces, a first Read of 10000 bytes takes 8192 from one and 1808 from the next,
    // leaving 6384 for later calls.
    const uint32_t left = m_dwPlainFill - m_dwPlainPos;
    const uint32_t take = left < size ? left : size;
    std::memcpy(out, m_pPlain + m_dwPlainPos, take);
    m_dwPlainPos += take;
    *done += take;
    out += take;
    size -= take;
  }
  return true;
}
