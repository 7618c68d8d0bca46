/*
 * Wraps libgcrypt for password-keyed AES decryption and for hashing. A password goes through
 * DeriveKey, which hashes it with the SHA-1 object, and the result reaches the cipher through
 * SetKey. Decrypt then works through a buffer that grows as needed and is kept between calls.
 * Constructors do not report failure, so a null handle marks an unusable object and the methods
 * that need the handle check it first.
 */
#include "archive/crypto.h"

#include <cstdlib>
#include <cstring>

#include "foundation/endian.h"
#include "foundation/wstr.h"

namespace {

constexpr uint32_t kAesKeySize = 16;
constexpr uint32_t kSha1Size = 20;

bool StartCryptoLibrary() {
  // The library must be at least the version the code was built against.
  if (!gcry_check_version(GCRYPT_VERSION)) return false;
  // gcry_check_version has to run first because it also sets up the library; this call then
  // declares the set-up finished.
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  return true;
}

}  // namespace

// Writes through a volatile pointer count as visible effects, so they stay even when the memory is
// freed right after.
void WipeKeyMaterial(void* data, size_t size) {
  volatile uint8_t* bytes = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) bytes[i] = kWipeByte;
}

bool EnsureCryptoLibrary() {
  // A function-local static is initialised exactly once, also when several
  // threads arrive together.
  static const bool started = StartCryptoLibrary();
  return started;
}

CCryptoSession::~CCryptoSession() {
  if (m_pWork) {
    WipeKeyMaterial(m_pWork, m_dwWorkSize);
    std::free(m_pWork);
  }
}

bool CCryptoSession::GrowWorkBuffer(uint32_t size) {
  if (m_pWork && m_dwWorkSize >= size) return true;
  // Allocates before letting go of the old buffer, so a failure changes nothing. realloc could
  // free the old block without wiping it. The old contents are not carried over.
  uint8_t* bigger = static_cast<uint8_t*>(std::malloc(size));
  if (!bigger) return false;
  if (m_pWork) {
    WipeKeyMaterial(m_pWork, m_dwWorkSize);
    std::free(m_pWork);
  }
  m_pWork = bigger;
  m_dwWorkSize = size;
  return true;
}

bool CCryptoSessionAES::DeriveKey(const char16_t* password, uint8_t key[16]) {
  WipeKeyMaterial(key, kAesKeySize);
  const uint32_t length = uint32_t(JyxStrLen(password));
  // For the password "ab" this is 2 x (2 + 1) = 6 bytes: 61 00 62 00 00 00.
  const size_t bytes = 2 * (size_t(length) + 1);
  uint8_t* text = static_cast<uint8_t*>(std::malloc(bytes));
  if (!text) return false;
  for (uint32_t i = 0; i < length; ++i) WriteLe16(text + 2 * i, uint16_t(password[i]));
  WriteLe16(text + 2 * length, 0);
  CCryptoHashSHA1 sha1;
  uint8_t digest[kSha1Size];
  const bool ok = sha1.Update(text, uint32_t(bytes)) && sha1.GetHash(digest) == kSha1Size;
  if (ok) std::memcpy(key, digest, kAesKeySize);
  WipeKeyMaterial(digest, sizeof(digest));
  WipeKeyMaterial(text, bytes);
  std::free(text);
  return ok;
}

CCryptoSessionAES::CCryptoSessionAES(const char16_t* password) {
  uint8_t key[kAesKeySize];
  if (EnsureCryptoLibrary() && DeriveKey(password, key)) SetKey(key);
  WipeKeyMaterial(key, sizeof(key));
}

bool CCryptoSessionAES::SetKey(const uint8_t key[16]) {
  if (m_hCipher) gcry_cipher_close(m_hCipher);
  m_hCipher = nullptr;
  if (!EnsureCryptoLibrary() || !key) return false;
  gcry_cipher_hd_t cipher = nullptr;
  if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_ECB, 0) != 0) return false;
  if (gcry_cipher_setkey(cipher, key, kAesKeySize) != 0) {
    gcry_cipher_close(cipher);
    return false;
  }
  // Stored only once the key is in, so a non-null m_hCipher means the session is ready to decrypt.
  m_hCipher = cipher;
  return true;
}

CCryptoSessionAES::~CCryptoSessionAES() {
  if (m_hCipher) gcry_cipher_close(m_hCipher);
}

bool CCryptoSessionAES::Decrypt(const void* input, uint32_t inputSize, void* output, uint32_t* outputSize) {
  if (!m_hCipher || !input || !outputSize || inputSize < kHeaderSize) return false;
  const uint8_t* in = static_cast<const uint8_t*>(input);
  const uint32_t cipherSize = inputSize - kHeaderSize;
  const uint32_t padding = ReadLe32(in);
  // A padding count above cipherSize would wrap the subtraction below. An input of 36 bytes with
  // padding 5 has 32 bytes of ciphertext and 27 of plaintext.
  if (cipherSize % GetBlockSize() != 0 || padding > cipherSize) return false;
  const uint32_t plainSize = cipherSize - padding;
  if (*outputSize < plainSize) {
    *outputSize = plainSize;
    return false;
  }
  if (plainSize > 0 && !output) return false;
  if (cipherSize > 0) {
    // Whole blocks are decrypted here first because output may have room for the plaintext only,
    // 27 bytes rather than 32 in that case.
    if (!GrowWorkBuffer(cipherSize)) return false;
    if (gcry_cipher_decrypt(m_hCipher, m_pWork, cipherSize, in + kHeaderSize, cipherSize) != 0) return false;
    if (plainSize > 0) std::memcpy(output, m_pWork, plainSize);
  }
  *outputSize = plainSize;
  return true;
}

bool CCryptoSessionAES::DecryptInPlace(void* data, uint32_t size) {
  if (!m_hCipher || (!data && size) || size % GetBlockSize() != 0) return false;
  // A null input of length 0 is libgcrypt's form for working in place.
  return size == 0 || gcry_cipher_decrypt(m_hCipher, data, size, nullptr, 0) == 0;
}

CCryptoHashGcrypt::CCryptoHashGcrypt(int algorithm, uint32_t size) : m_nAlgorithm(algorithm), m_dwSize(size) {
  if (!EnsureCryptoLibrary()) return;
  if (gcry_md_open(&m_hMd, algorithm, 0) != 0) m_hMd = nullptr;
}

CCryptoHashGcrypt::~CCryptoHashGcrypt() {
  if (m_hMd) gcry_md_close(m_hMd);
}

bool CCryptoHashGcrypt::Reset() {
  if (!m_hMd) return false;
  gcry_md_reset(m_hMd);
  return true;
}

bool CCryptoHashGcrypt::Update(const void* data, uint32_t length) {
  if (!m_hMd) return false;
  if (length == 0) return true;
  if (!data) return false;
  gcry_md_write(m_hMd, data, length);
  return true;
}

uint32_t CCryptoHashGcrypt::GetHash(uint8_t* output) {
  if (!m_hMd || !output) return 0;
  // Finishing a copy leaves this state open for more data.
  gcry_md_hd_t copy = nullptr;
  if (gcry_md_copy(&copy, m_hMd) != 0) return 0;
  const unsigned char* digest = gcry_md_read(copy, m_nAlgorithm);
  const bool ok = digest != nullptr;
  // The digest memory belongs to the copy, so it has to be read before the copy is closed.
  if (ok) std::memcpy(output, digest, m_dwSize);
  gcry_md_close(copy);
  return ok ? m_dwSize : 0;
}

uint32_t CCryptoHashGcrypt::GetHashString(char16_t* output) {
  if (!output) return 0;
  output[0] = 0;
  uint8_t digest[64];
  if (m_dwSize > sizeof(digest) || GetHash(digest) != m_dwSize) return 0;
  static const char16_t kDigits[] = u"0123456789abcdef";
  for (uint32_t i = 0; i < m_dwSize; ++i) {
    // The high half comes first: 0xA7 becomes a, then 7. A 16-byte digest fills 32 units plus the
    // NUL.
    output[2 * i] = kDigits[digest[i] >> 4];
    output[2 * i + 1] = kDigits[digest[i] & 0x0F];
  }
  output[2 * m_dwSize] = 0;
  return 2 * m_dwSize;
}

// The size must equal the algorithm's digest length, because GetHash copies that many bytes out of
// libgcrypt's result.
CCryptoHashMD5::CCryptoHashMD5() : CCryptoHashGcrypt(GCRY_MD_MD5, 16) {}

CCryptoHashSHA1::CCryptoHashSHA1() : CCryptoHashGcrypt(GCRY_MD_SHA1, 20) {}
