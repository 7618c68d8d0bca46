/*
 * Supplies the archive tests with segmented input, a recording output and packed or encrypted
 * fixtures. BuildSegments encodes pieces and notes where each later one starts. CSegmentedStream
 * walks such checkpoints, with m_cursor counting those handed out and so tying seeks to fetches.
 * The compressing and encrypting helpers call their libraries directly and return empty bytes on
 * failure.
 */
#include "archive/tests/stream_test_util.h"

#include <bzlib.h>
#include <gcrypt.h>
#include <zlib.h>

#include <cstring>

#include "archive/crypto.h"

namespace archive_test {

bool CSegmentedStream::FetchNextCheckpoint() {
  if (m_cursor < m_checkpoints.size()) {
    m_dwNextCheckpoint = m_checkpoints[m_cursor++].logical;
  } else {
    // m_cursor stays put here, so further calls keep giving the length and a seek still lands on
    // the last checkpoint.
    m_dwNextCheckpoint = m_dwLength;
  }
  return true;
}

bool CSegmentedStream::SeekToCheckpoint() {
  ++seeks;
  if (m_cursor == 0) {
    m_rawPos = 0;
    m_dwPosition = 0;
    return true;
  }
  // m_cursor is one past the checkpoint last handed out: after two fetches, index 1 is the target.
  const SCheckpoint& target = m_checkpoints[m_cursor - 1];
  m_rawPos = target.raw;
  m_dwPosition = target.logical;
  return true;
}

bool CCaptureStream::Write(const void* data, uint32_t size, uint32_t* done) {
  *done = 0;
  // A write is taken whole or not at all: with failAfter 10 and 8 bytes held, 2 more fit but 3 are
  // refused.
  if (bytes.size() + size > failAfter) return false;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), in, in + size);
  *done = size;
  return true;
}

SSegmented BuildSegments(const std::vector<Bytes>& segments, const std::function<Bytes(const Bytes&)>& encode) {
  SSegmented out;
  for (size_t i = 0; i < segments.size(); ++i) {
    // Taken before appending, the sizes are this segment's start: segments of 5 and 7 bytes give
    // one checkpoint, at logical 5.
    if (i > 0) out.checkpoints.push_back({uint32_t(out.logical.size()), uint32_t(out.raw.size())});
    const Bytes encoded = encode(segments[i]);
    out.raw.insert(out.raw.end(), encoded.begin(), encoded.end());
    out.logical.insert(out.logical.end(), segments[i].begin(), segments[i].end());
  }
  return out;
}

Bytes PatternBytes(size_t size, uint32_t seed) {
  Bytes out(size);
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    // Mostly a small alphabet (compressible), now and then a noise byte.
    out[i] = (state >> 28) == 0 ? uint8_t(state >> 16) : uint8_t('a' + (state >> 24) % 8);
  }
  return out;
}

Bytes ZlibCompress(const Bytes& data) {
  uLongf size = compressBound(uLong(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), uLong(data.size()), 6) != Z_OK) return {};
  out.resize(size);
  return out;
}

Bytes Bzip2Compress(const Bytes& data) {
  // bzip2 asks for room for 1% growth plus 600 bytes: 5000 bytes get 5650.
  unsigned int size = unsigned(data.size() + data.size() / 100 + 600);
  Bytes out(size);
  Bytes in = data;
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size, reinterpret_cast<char*>(in.data()),
                               unsigned(in.size()), 9, 0, 0) != BZ_OK)
    return {};
  out.resize(size);
  return out;
}

Bytes ReferenceKey(const std::u16string& password) {
  EnsureCryptoLibrary();
  Bytes text;
  for (char16_t c : password) {
    text.push_back(uint8_t(c & 0xFF));
    text.push_back(uint8_t(c >> 8));
  }
  text.push_back(0);
  text.push_back(0);
  uint8_t digest[20];
  gcry_md_hash_buffer(GCRY_MD_SHA1, digest, text.data(), text.size());
  // AES-128 takes 16 key bytes, so the last 4 of the digest are dropped.
  return Bytes(digest, digest + 16);
}

Bytes AesEncryptWithKey(const Bytes& data, const Bytes& key) {
  EnsureCryptoLibrary();
  Bytes padded = data;
  // ECB needs whole blocks: 17 bytes grow to 32, while 16 stay 16.
  padded.resize((data.size() + 15) / 16 * 16, 0);
  gcry_cipher_hd_t cipher = nullptr;
  if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_ECB, 0) != 0) return {};
  Bytes out(padded.size());
  // A key of the wrong length fails setkey and skips the encryption; the handle is closed either
  // way.
  const bool ok = gcry_cipher_setkey(cipher, key.data(), key.size()) == 0 &&
                  gcry_cipher_encrypt(cipher, out.data(), out.size(), padded.data(), padded.size()) == 0;
  gcry_cipher_close(cipher);
  return ok ? out : Bytes{};
}

Bytes AesEncrypt(const Bytes& data, const std::u16string& password) {
  return AesEncryptWithKey(data, ReferenceKey(password));
}

std::string Hex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
  }
  return out;
}

}  // namespace archive_test
