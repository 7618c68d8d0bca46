#pragma once
// Crypto wrappers over libgcrypt: the AES-128 ECB cipher session keyed from
// a password, and the MD5 and SHA-1 hash objects. Key material this code
// holds (derived key bytes, the password's byte copy, work buffers that held
// plaintext) is overwritten with 0xBA before it is freed; libgcrypt wipes
// its own handles when they are closed.

#include <cstdint>

#include <gcrypt.h>

// Byte written over key material before it is freed.
inline constexpr uint8_t kWipeByte = 0xBA;

// Overwrites size bytes at data with kWipeByte in a way the compiler keeps.
void WipeKeyMaterial(void* data, size_t size);

// Initialises libgcrypt once per process (thread-safe); later calls return
// the first result. Every wrapper below calls it; false when the library is
// older than required or refuses to start.
bool EnsureCryptoLibrary();

// A cipher session: decrypts buffers of the session format (u32 padding
// count, little-endian, then whole blocks of ciphertext).
class CCryptoSession {
 public:
  CCryptoSession() = default;
  CCryptoSession(const CCryptoSession&) = delete;
  CCryptoSession& operator=(const CCryptoSession&) = delete;
  // Wipes the work buffer over its whole size, then frees it.
  virtual ~CCryptoSession();

  // input/inputSize: a session buffer. Let c = inputSize - 4 and m = c -
  // padding count. When *outputSize < m: *outputSize = m and false, nothing
  // decrypted. Otherwise decrypts the c bytes into the work buffer, copies
  // the first m to output, *outputSize = m, true. False (output untouched)
  // for a buffer shorter than 4 bytes, a ciphertext that is not whole
  // blocks, a padding count beyond c, a session without a key, or a work
  // buffer that cannot grow.
  virtual bool Decrypt(const void* input, uint32_t inputSize, void* output, uint32_t* outputSize) = 0;
  virtual uint32_t GetBlockSize() const = 0;

 protected:
  // Makes the work buffer hold at least size bytes (wiping the old one);
  // false when it cannot be allocated (the old one is kept).
  bool GrowWorkBuffer(uint32_t size);

  uint8_t* m_pWork = nullptr;
  uint32_t m_dwWorkSize = 0;
};

class CCryptoSessionAES : public CCryptoSession {
 public:
  // Size of the padding word that leads every session buffer.
  static constexpr uint32_t kHeaderSize = 4;

  // Derives the AES-128 key: SHA-1 over the password's UTF-16LE bytes with
  // its terminating NUL (2 x (length + 1) bytes), first 16 bytes of the
  // digest; sets up ECB decryption. password null counts as empty. The
  // session cannot decrypt (IsValid false) when libgcrypt fails.
  explicit CCryptoSessionAES(const char16_t* password);
  // Closes the cipher handle; the base wipes the work buffer.
  ~CCryptoSessionAES() override;

  bool Decrypt(const void* input, uint32_t inputSize, void* output, uint32_t* outputSize) override;
  uint32_t GetBlockSize() const override { return 16; }
  uint32_t GetHeaderSize() const { return kHeaderSize; }
  bool IsValid() const { return m_hCipher != nullptr; }

  // Decrypts size bytes (whole blocks) in place, as Decrypt would with a
  // padding count of 0. False for a size that is not whole blocks or a
  // session without a key. Safe to call from one thread per session.
  bool DecryptInPlace(void* data, uint32_t size);
  // Replaces the key with a raw 16-byte AES key. False when libgcrypt
  // fails; the session then cannot decrypt.
  bool SetKey(const uint8_t key[16]);

  // The key derivation alone: key[16] gets the AES key of password. False
  // when libgcrypt fails (key then holds wipe bytes).
  static bool DeriveKey(const char16_t* password, uint8_t key[16]);

 private:
  gcry_cipher_hd_t m_hCipher = nullptr;
};

// A hash object. GetHash finishes on a copy of the state, so data can still
// be added afterwards and continues the same hash.
class CCryptoHash {
 public:
  CCryptoHash() = default;
  CCryptoHash(const CCryptoHash&) = delete;
  CCryptoHash& operator=(const CCryptoHash&) = delete;
  virtual ~CCryptoHash() = default;

  // Starts over with no data hashed. False when the object has no state.
  virtual bool Reset() = 0;
  // Adds length bytes (nothing when length is 0). False when the object has
  // no state or data is null with length > 0.
  virtual bool Update(const void* data, uint32_t length) = 0;
  // Digest size in bytes.
  virtual uint32_t GetHashSize() const = 0;
  // Writes the digest of everything added so far (GetHashSize bytes) to
  // output and returns the size; 0 (nothing written) on failure.
  virtual uint32_t GetHash(uint8_t* output) = 0;
  // Writes the digest as lowercase hex digits and a NUL (output holds at
  // least GetHashStringLength() + 1 units); returns the digit count, 0 on
  // failure (output then holds an empty text when not null).
  virtual uint32_t GetHashString(char16_t* output) = 0;
  // 2 x GetHashSize().
  virtual uint32_t GetHashStringLength() const = 0;
};

// Shared implementation over one libgcrypt message digest.
class CCryptoHashGcrypt : public CCryptoHash {
 public:
  // Closes the digest handle.
  ~CCryptoHashGcrypt() override;

  bool Reset() override;
  bool Update(const void* data, uint32_t length) override;
  uint32_t GetHashSize() const override { return m_dwSize; }
  uint32_t GetHash(uint8_t* output) override;
  uint32_t GetHashString(char16_t* output) override;
  uint32_t GetHashStringLength() const override { return 2 * m_dwSize; }
  // False when the digest could not be opened (every call then fails).
  bool IsValid() const { return m_hMd != nullptr; }

 protected:
  // algorithm: a GCRY_MD_* id; size: its digest length.
  CCryptoHashGcrypt(int algorithm, uint32_t size);

 private:
  gcry_md_hd_t m_hMd = nullptr;
  int m_nAlgorithm;
  uint32_t m_dwSize;
};

// MD5 (16-byte digest): the password check of an archive.
class CCryptoHashMD5 : public CCryptoHashGcrypt {
 public:
  CCryptoHashMD5();
};

// SHA-1 (20-byte digest): the key derivation of the cipher session.
class CCryptoHashSHA1 : public CCryptoHashGcrypt {
 public:
  CCryptoHashSHA1();
};
