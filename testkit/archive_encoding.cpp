// Encodings of the test archive writer: CRC, compression, encryption,
// digests. Kept apart from the archive reader on purpose.

#include <bzlib.h>
#include <gcrypt.h>
#include <zlib.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "testkit/archive_writer.h"
#include "testkit/archive_writer_internal.h"

namespace testkit {
namespace {

// Turns a stream's plain bytes into their stored form. EncodeSegments cuts the data at given
// offsets, such as those from SegmentStarts, then compresses and encrypts each piece on its own
// and notes where it landed. The hashing and cipher functions call InitGcrypt first; its local
// static runs the library's setup once per process. A failing codec or cipher call ends the
// process through Fail, so callers get no error to check.
void InitGcrypt() {
  static const bool ready = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)ready;
}

[[noreturn]] void Fail(const char* what) {
  // The writer's inputs come from tests; a codec failure here is a broken
  // test machine, not a case to report.
  fprintf(stderr, "archive writer: %s failed\n", what);
  abort();
}

}  // namespace

// Bitwise CRC, highest bit first, starting from all ones and complemented at the end. zlib's crc32
// takes the lowest bit first, so its results differ. Empty input gives 0.
uint32_t ReferenceCrc32(const uint8_t* data, size_t size) {
  uint32_t reg = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    reg ^= uint32_t(data[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
  }
  return ~reg;
}

// Low byte first: u'A' (0x0041) becomes 41 00. Neither a byte order mark nor a terminator is
// added.
std::vector<uint8_t> Utf16Le(const std::u16string& text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

// Hashes the password without a terminating zero, unlike the key derivation in EncryptAes.
std::array<uint8_t, 16> Md5OfPassword(const std::u16string& password) {
  InitGcrypt();
  std::vector<uint8_t> bytes = Utf16Le(password);
  std::array<uint8_t, 16> digest{};
  gcry_md_hash_buffer(GCRY_MD_MD5, digest.data(), bytes.data(), bytes.size());
  return digest;
}

std::vector<uint8_t> CompressZlib(const std::vector<uint8_t>& data) {
  // size goes in as the capacity for the worst case and comes back as the length used, hence the
  // resize below.
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), uLong(data.size()), 6) != Z_OK) Fail("zlib");
  out.resize(size);
  return out;
}

std::vector<uint8_t> CompressBzip2(const std::vector<uint8_t>& data) {
  // The library asks for room for the input plus 1% and 600 bytes: 250 bytes of input get 250 + 2
  // + 600 = 852.
  unsigned int size = unsigned(data.size() + data.size() / 100 + 600);
  std::vector<uint8_t> out(size);
  std::vector<uint8_t> in = data;  // the library takes a non-const source
  int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                    reinterpret_cast<char*>(in.data()), unsigned(in.size()), 9, 0, 0);
  if (rc != BZ_OK) Fail("bzip2");
  out.resize(size);
  return out;
}

std::vector<uint8_t> EncryptAes(const std::vector<uint8_t>& data, const std::u16string& password) {
  InitGcrypt();
  std::u16string withNul = password;
  // The terminator is part of the hashed key source, so it adds two zero bytes.
  withNul.push_back(u'\0');
  std::vector<uint8_t> keySource = Utf16Le(withNul);
  uint8_t sha[20];
  gcry_md_hash_buffer(GCRY_MD_SHA1, sha, keySource.data(), keySource.size());

  std::vector<uint8_t> out = data;
  // Pads with zeros to whole 16-byte blocks: 20 bytes become 32, 16 stay 16, 0 stay 0. The padding
  // is not marked, so the plain length has to be kept elsewhere.
  out.resize((data.size() + 15) / 16 * 16, 0);
  gcry_cipher_hd_t cipher = nullptr;
  if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_ECB, 0) != 0) Fail("cipher open");
  // The key is the first 16 of the 20 digest bytes.
  if (gcry_cipher_setkey(cipher, sha, 16) != 0) Fail("cipher key");
  // A null input makes the library encrypt out in place.
  if (!out.empty() && gcry_cipher_encrypt(cipher, out.data(), out.size(), nullptr, 0) != 0) Fail("encrypt");
  gcry_cipher_close(cipher);
  return out;
}

// Walks the data in writes of writeSize and starts a segment at the first write at or past each
// multiple of interval. Size 100, interval 30, writeSize 20: writes begin at 0, 20, 40, 60 and 80,
// and the starts are 0, 40 and 60.
std::vector<uint32_t> SegmentStarts(uint32_t size, uint32_t interval, uint32_t writeSize) {
  std::vector<uint32_t> starts{0};
  if (interval == 0 || writeSize == 0) return starts;
  uint32_t next = interval;
  for (uint32_t position = 0; position < size; position += std::min(writeSize, size - position)) {
    if (position < next) continue;
    starts.push_back(position);
    // Counts from the position reached, so a write that passes several multiples gives one start,
    // not several.
    next = interval * (position / interval + 1);
  }
  return starts;
}

// starts must begin with 0, ascend and stay within data.
void EncodeSegments(const std::vector<uint8_t>& data, const std::vector<uint32_t>& starts, ECompression compression,
                    bool encrypt, const std::u16string& password, SStreamLayout& layout) {
  layout.logicalSize = uint32_t(data.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    uint32_t end = i + 1 < starts.size() ? starts[i + 1] : uint32_t(data.size());
    std::vector<uint8_t> segment(data.begin() + starts[i], data.begin() + end);
    if (compression == ECompression::Zlib) segment = CompressZlib(segment);
    if (compression == ECompression::Bzip2) segment = CompressBzip2(segment);
    if (encrypt) segment = EncryptAes(segment, password);
    // Taken before the segment is appended, so the stored size is the offset where this segment
    // begins. The first segment gets no checkpoint.
    if (i > 0) layout.checkpoints.push_back({starts[i], uint32_t(layout.stored.size()), 0, 0});
    layout.stored.insert(layout.stored.end(), segment.begin(), segment.end());
  }
  layout.storedSize = uint32_t(layout.stored.size());
}

}  // namespace testkit
