#pragma once
// CAESStreamFilter: decrypts AES-128 ECB ciphertext read from its lower
// adapter. The stored bytes carry no header, IV, length or padding word;
// each segment is encrypted on its own with its last block zero-filled, so
// decryption yields up to 15 extra zero bytes per segment, which the stream
// layer never delivers. ECB makes every 16-byte-aligned piece independent.

#include <cstdint>

#include "archive/crypto.h"
#include "archive/stream.h"

class CAESStreamFilter : public CStreamFilter {
 public:
  // Ciphertext is read and decrypted in pieces of this size.
  static constexpr uint32_t kPieceSize = 8192;

  // Makes the session from password (NUL-terminated UTF-16; copied into the
  // key, not kept) and allocates the plain buffer (8192 bytes) and the
  // cipher buffer (4-byte padding-word slot + 8192 bytes). When a buffer or
  // the session cannot be had, the first read sets error 14 and every read
  // fails. writeMode true makes a filter that refuses to read.
  CAESStreamFilter(bool writeMode, const char16_t* password);
  // Wipes and frees both buffers and destroys the session.
  ~CAESStreamFilter() override;

  // Refused: encryption is not supported.
  bool Write(const void* data, uint32_t size, uint32_t* done) override;
  // Hands out up to size decrypted bytes, decrypting a new piece of up to
  // 8192 stored bytes whenever the last one is used up. A lower read that
  // is not a whole number of blocks is topped up from the lower adapter to
  // the next block boundary. True with what was delivered when the lower
  // adapter has nothing more. False on a missing buffer or session (error
  // 14), a failed lower read, ciphertext that ends inside a block, a
  // decryption failure, or null data.
  bool Read(void* data, uint32_t size, uint32_t* done) override;
  // True when a buffer is missing, or when every decrypted byte was handed
  // out and the lower adapter is absent or at its end.
  bool IsEOF() override;
  // Discards decrypted bytes not yet handed out; true.
  bool Begin() override;
  // True (nothing is pending when reading).
  bool End() override;

 private:
  // Reads and decrypts the next piece; *got = plaintext bytes (0 at the end
  // of the lower data).
  bool FillPlain(uint32_t* got);
  // Reads ciphertext behind the padding slot until a block boundary.
  bool ReadCipher(uint32_t* got);
  bool HasBuffers() const;

  CCryptoSessionAES* m_pSession = nullptr;
  uint8_t* m_pPlain = nullptr;
  uint32_t m_dwPlainCapacity = 0;
  uint32_t m_dwPlainFill = 0;
  uint32_t m_dwPlainPos = 0;
  uint8_t* m_pCipher = nullptr;
  uint32_t m_dwCipherCapacity = 0;
};
