/*
 * Checks the decryption session, its key derivation, the MD5 and SHA-1 classes and the wiping of
 * key memory. A session gets its key from the password and may have it replaced by SetKey; Decrypt
 * then takes a buffer that starts with a padding count and goes on with whole cipher blocks. Its
 * size argument carries the capacity in and the plaintext size out. Expected values come from
 * published vectors, from fixed results computed elsewhere, or from reference helpers and
 * libgcrypt.
 */
#include "archive/crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "archive/tests/stream_test_util.h"
#include "testkit/param_name.h"

using archive_test::Bytes;
using archive_test::Hex;

namespace {

Bytes FromHex(const std::string& hex) {
  Bytes out;
  // Takes two digits for each byte and ignores a single one left at the end. Writing i + 1 on the
  // left avoids size() - 1, which would wrap around for an empty string.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Builds the input for Decrypt: the padding count as four little-endian bytes, then the
// ciphertext. A count of 5 becomes 05 00 00 00 and means that the last five decrypted bytes are
// not data.
Bytes SessionBuffer(uint32_t padding, const Bytes& cipher) {
  Bytes out(4 + cipher.size());
  for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(padding >> (8 * i));
  std::copy(cipher.begin(), cipher.end(), out.begin() + 4);
  return out;
}

// FIPS 197, appendix C.1 (AES-128).
TEST(CryptoSessionAES, KnownAnswerFips197C1) {
  CCryptoSessionAES session(u"unused");
  const Bytes key = FromHex("000102030405060708090a0b0c0d0e0f");
  // Replaces the key derived from the password, so the text given above has no influence on the
  // result.
  ASSERT_TRUE(session.SetKey(key.data()));
  const Bytes input = SessionBuffer(0, FromHex("69c4e0d86a7b0430d8cdb78070b4c55a"));
  uint8_t plain[16];
  uint32_t size = sizeof(plain);
  ASSERT_TRUE(session.Decrypt(input.data(), uint32_t(input.size()), plain, &size));
  EXPECT_EQ(size, 16u);
  // A single block gives the bare AES answer, so nothing else is mixed into the first block.
  EXPECT_EQ(Hex(plain, 16), "00112233445566778899aabbccddeeff");
  EXPECT_EQ(session.GetBlockSize(), 16u);
  EXPECT_EQ(session.GetHeaderSize(), 4u);
}

TEST(CryptoSessionAES, PasswordKeyIsSha1OfUtf16WithNul) {
  // The last password starts with a character outside the basic plane, which takes two UTF-16
  // units, D83D and DD11, and so enters the hash as four bytes.
  const std::u16string passwords[] = {u"", u"abc", u"Geheimnis \u00e4\u00f6\u00fc", u"\U0001F511key"};
  for (const std::u16string& password : passwords) {
    uint8_t key[16];
    ASSERT_TRUE(CCryptoSessionAES::DeriveKey(password.c_str(), key));
    EXPECT_EQ(Bytes(key, key + 16), archive_test::ReferenceKey(password));
  }
}

// Keys computed once outside this code (Python's hashlib, checked against
// openssl sha1) from the UTF-16LE bytes of each password and its NUL.
TEST(CryptoSessionAES, KnownPasswordsGiveFixedKeys) {
  // These do not depend on ReferenceKey, so they also catch a mistake that the helper and the
  // derivation have in common.
  const struct {
    const char16_t* password;
    const char* key;
  } kKnown[] = {
      {u"", "1489f923c4dca729178b3e3233458550"},
      {u"abc", "710a9ab5e5cda543fa5f3de349a1a146"},
      {u"Geheimnis \u00e4\u00f6\u00fc", "e3eb32fe3f4aa23f424346cbb1ffc554"},
      {u"\U0001F511key", "82e6932b2bd30f80b825be7c6cb2fd73"},
      {u"password1", "20b604b46092e8bfbb12aff4037f8160"},
  };
  for (const auto& known : kKnown) {
    uint8_t key[16];
    ASSERT_TRUE(CCryptoSessionAES::DeriveKey(known.password, key));
    EXPECT_EQ(Hex(key, 16), known.key);
  }
}

TEST(CryptoSessionAES, SameKeyForSamePasswordOtherForLastCharacter) {
  uint8_t a[16], b[16], c[16];
  ASSERT_TRUE(CCryptoSessionAES::DeriveKey(u"password1", a));
  ASSERT_TRUE(CCryptoSessionAES::DeriveKey(u"password1", b));
  ASSERT_TRUE(CCryptoSessionAES::DeriveKey(u"password2", c));
  EXPECT_EQ(0, std::memcmp(a, b, 16));
  // Counts equal positions instead of demanding none, because two unrelated bytes still agree once
  // in 256 cases.
  int same = 0;
  for (int i = 0; i < 16; ++i) same += a[i] == c[i];
  EXPECT_LT(same, 4);  // unrelated, not a one-byte change
}

TEST(CryptoSessionAES, DecryptsWithPasswordKey) {
  const Bytes plain = archive_test::PatternBytes(64, 1);
  const Bytes cipher = archive_test::AesEncrypt(plain, u"secret");
  CCryptoSessionAES session(u"secret");
  ASSERT_TRUE(session.IsValid());
  // 64 bytes are four whole blocks, so the padding count is zero.
  const Bytes input = SessionBuffer(0, cipher);
  Bytes out(64);
  uint32_t size = 64;
  ASSERT_TRUE(session.Decrypt(input.data(), uint32_t(input.size()), out.data(), &size));
  EXPECT_EQ(out, plain);
}

TEST(CryptoSessionAES, PaddingCountAndOutputSize) {
  const Bytes plain = archive_test::PatternBytes(32, 2);
  const Bytes cipher = archive_test::AesEncrypt(plain, u"pw");
  CCryptoSessionAES session(u"pw");
  const Bytes input = SessionBuffer(5, cipher);
  Bytes out(32, 0xEE);
  uint32_t size = 26;  // one short of the 27 data bytes
  EXPECT_FALSE(session.Decrypt(input.data(), uint32_t(input.size()), out.data(), &size));
  // A refused call still reports the size needed: 32 cipher bytes less 5 of padding.
  EXPECT_EQ(size, 27u);
  EXPECT_EQ(out, Bytes(32, 0xEE));  // nothing decrypted
  // The size now holds the 27 from the failed call, so this also shows that an exact fit is
  // enough.
  ASSERT_TRUE(session.Decrypt(input.data(), uint32_t(input.size()), out.data(), &size));
  EXPECT_EQ(size, 27u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 27), Bytes(plain.begin(), plain.begin() + 27));
  // Although two full blocks are decrypted, the padding is not written to the caller's buffer.
  EXPECT_EQ(out[27], 0xEE);
}

TEST(CryptoSessionAES, RefusesMalformedBuffers) {
  CCryptoSessionAES session(u"pw");
  uint8_t out[64];
  struct {
    const char* name;
    Bytes input;
  } cases[] = {
      {"ShorterThanHeader", Bytes{0, 0, 0}},
      {"PartialBlock", SessionBuffer(0, Bytes(20, 1))},
      {"PaddingBeyondData", SessionBuffer(17, Bytes(16, 1))},
  };
  for (auto& c : cases) {
    // Set anew for each case because Decrypt may change it.
    uint32_t size = sizeof(out);
    EXPECT_FALSE(session.Decrypt(c.input.data(), uint32_t(c.input.size()), out, &size)) << c.name;
  }
  // A header without any blocks is valid and gives zero bytes.
  const Bytes empty = SessionBuffer(0, {});
  uint32_t size = sizeof(out);
  EXPECT_TRUE(session.Decrypt(empty.data(), uint32_t(empty.size()), out, &size));
  EXPECT_EQ(size, 0u);
}

struct SHashCase {
  const char* name;
  bool md5;
  const char* digest;  // published digest of "abc"
};

class CryptoHashAbc : public ::testing::TestWithParam<SHashCase> {};

TEST_P(CryptoHashAbc, KnownAnswer) {
  const SHashCase& c = GetParam();
  CCryptoHashMD5 md5;
  CCryptoHashSHA1 sha1;
  // The cast gives both branches a common type, so the checks below run through the base class for
  // either hash.
  CCryptoHash& hash = c.md5 ? static_cast<CCryptoHash&>(md5) : sha1;
  ASSERT_TRUE(hash.Update("abc", 3));
  // Sized for SHA-1; MD5 fills only the first 16 bytes.
  uint8_t digest[20];
  ASSERT_EQ(hash.GetHash(digest), hash.GetHashSize());
  EXPECT_EQ(Hex(digest, hash.GetHashSize()), c.digest);
  // SHA-1 needs 40 digits and a NUL. The returned length leaves out the NUL.
  char16_t text[41];
  ASSERT_EQ(hash.GetHashString(text), hash.GetHashStringLength());
  // Widens the ASCII digits one by one to UTF-16, which also pins them to lower case.
  EXPECT_EQ(std::u16string(text), std::u16string(c.digest, c.digest + std::strlen(c.digest)));
}

INSTANTIATE_TEST_SUITE_P(Rfc, CryptoHashAbc,
                         ::testing::Values(SHashCase{"Md5", true, "900150983cd24fb0d6963f7d28e17f72"},
                                           SHashCase{"Sha1", false, "a9993e364706816aba3e25717850c26c9cd0d89d"}),
                         testkit::SParamName());

TEST(CryptoHashMD5, GetHashTwiceAndContinue) {
  CCryptoHashMD5 hash;
  EXPECT_EQ(hash.GetHashSize(), 16u);
  EXPECT_EQ(hash.GetHashStringLength(), 32u);
  ASSERT_TRUE(hash.Update("ab", 2));
  uint8_t first[16], second[16], continued[16], whole[16];
  ASSERT_EQ(hash.GetHash(first), 16u);
  // Taking the digest must not finish the running state: a second call gives the same value, and
  // adding "c" continues from "ab" as if nothing had been asked.
  ASSERT_EQ(hash.GetHash(second), 16u);
  EXPECT_EQ(0, std::memcmp(first, second, 16));
  ASSERT_TRUE(hash.Update("c", 1));
  ASSERT_EQ(hash.GetHash(continued), 16u);
  CCryptoHashMD5 once;
  ASSERT_TRUE(once.Update("abc", 3));
  ASSERT_EQ(once.GetHash(whole), 16u);
  EXPECT_EQ(0, std::memcmp(continued, whole, 16));
}

TEST(CryptoHashMD5, ResetAndEmptyUpdates) {
  CCryptoHashMD5 hash;
  ASSERT_TRUE(hash.Update("junk", 4));
  ASSERT_TRUE(hash.Reset());
  EXPECT_TRUE(hash.Update(nullptr, 0));
  // The refused update must leave the state unchanged, which the digest of nothing below confirms.
  EXPECT_FALSE(hash.Update(nullptr, 1));
  uint8_t digest[16];
  ASSERT_EQ(hash.GetHash(digest), 16u);
  EXPECT_EQ(Hex(digest, 16), "d41d8cd98f00b204e9800998ecf8427e");  // MD5 of nothing (RFC 1321)
}

TEST(CryptoHashMD5, PasswordDigestOfUtf16Abc) {
  // The six bytes 61 00 62 00 63 00, against libgcrypt's one-shot hash.
  const uint8_t bytes[6] = {0x61, 0, 0x62, 0, 0x63, 0};
  CCryptoHashMD5 hash;
  ASSERT_TRUE(hash.Update(bytes, 6));
  uint8_t digest[16], reference[16];
  ASSERT_EQ(hash.GetHash(digest), 16u);
  gcry_md_hash_buffer(GCRY_MD_MD5, reference, bytes, 6);
  EXPECT_EQ(0, std::memcmp(digest, reference, 16));
}

TEST(CryptoWipe, OverwritesWithWipeByte) {
  // 37 is no multiple of a machine word, so a wipe that works in words alone would miss the last
  // bytes.
  uint8_t buffer[37];
  std::memset(buffer, 0x11, sizeof(buffer));
  WipeKeyMaterial(buffer, sizeof(buffer));
  EXPECT_EQ(Bytes(buffer, buffer + sizeof(buffer)), Bytes(sizeof(buffer), 0xBA));
}

}  // namespace
