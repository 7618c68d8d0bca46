// Metainformation of versions 1 and 2, the password digest and the verifier.

#include "archive/metainformation.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstring>

#include "archive/storage_file.h"
#include "archive/storage_format.h"
#include "archive/verifier.h"
#include "archive/tests/storage_test_util.h"

namespace {

using storage_test::CArchiveOnDisk;
using testkit::CArchiveWriter;
using testkit::SBuiltArchive;
using testkit::SMetainformation;

// Builds an archive in memory, writes it to disk and opens it, so that each test can call
// meta_.Read on a real CStorageFile. Tests that need damage no writer option offers patch the
// built bytes first and go through OpenBuilt.
class MetainformationTest : public ::testing::Test {
 protected:
  bool Open(const CArchiveWriter& writer) { return OpenBuilt(writer.Build()); }
  bool OpenBuilt(const SBuiltArchive& built) {
    // A test may open several archives in turn, and all use the same disk file, so the previous
    // one is closed before its file is overwritten.
    archive_.Close();
    return disk_.Write(built.bytes) && archive_.Open(&disk_.File(), built.base);
  }
  // The password is set so that the digest can be checked, and stream 2 gives the archive some
  // content besides the metainformation.
  static CArchiveWriter V2With(const SMetainformation& meta) {
    CArchiveWriter writer;
    writer.SetPassword(u"pw");
    writer.AddStream(2, {1, 2, 3});
    writer.SetMetainformation(meta);
    return writer;
  }

  // Declared before archive_, and so destroyed after it: the archive works on a pointer to this
  // object's file.
  CArchiveOnDisk disk_;
  CStorageFile archive_;
  CStorageFileMetainformation meta_;
};

TEST_F(MetainformationTest, Version2FieldsAreRead) {
  SMetainformation meta;
  meta.method = 2;
  meta.encrypted = true;
  meta.backupTime = 0x01DA0102030405ull;
  meta.carried1 = 0xA1A2A3A4;
  meta.carried2 = 0xB1B2B3B4;
  meta.device.platform = u"PocketPC";
  meta.device.platformInfo = u"Professional";
  meta.device.osMajor = 5;
  meta.device.osMinor = 1;
  meta.device.osBuild = 2600;
  meta.device.deviceName = u"Mein Ger\u00e4t";
  meta.contentFlags[CONTENT_VOLUME_2] = true;
  meta.contentFlags[CONTENT_ITEM_INDEX] = true;
  meta.contentFlags[CONTENT_COMMENT] = true;
  meta.stream.compression = testkit::ECompression::Zlib;
  ASSERT_TRUE(Open(V2With(meta)));
  ASSERT_TRUE(meta_.Read(archive_));
  EXPECT_EQ(meta_.GetMethod(), 2u);
  EXPECT_TRUE(meta_.IsEncrypted());
  EXPECT_EQ(meta_.backupTime, meta.backupTime);
  EXPECT_EQ(meta_.GetCarriedValue1(), meta.carried1);
  EXPECT_EQ(meta_.GetCarriedValue2(), meta.carried2);
  EXPECT_TRUE(CheckPasswordDigest(u"pw", meta_.GetPasswordDigest()));
  // One letter in another case must fail, so the password is not case-folded before hashing.
  EXPECT_FALSE(CheckPasswordDigest(u"pW", meta_.GetPasswordDigest()));
  // Compares the whole set of slots, so a flag that lands in a wrong slot fails as surely as one
  // that is lost.
  for (uint32_t slot = 0; slot < kContentFlagCount; ++slot)
    EXPECT_EQ(meta_.HasContent(slot), meta.contentFlags[slot]) << slot;
  SDeviceInfo info;
  ASSERT_TRUE(meta_.GetDeviceInfo(info));
  EXPECT_TRUE(info.platform == u"PocketPC");
  EXPECT_TRUE(info.platformInfo == u"Professional");
  EXPECT_TRUE(info.deviceName == u"Mein Ger\u00e4t");
  EXPECT_EQ(info.osMajor, 5u);
  EXPECT_EQ(info.osMinor, 1u);
  EXPECT_EQ(info.osBuild, 2600u);
  // The raw block has to match byte for byte, including whatever follows the strings inside their
  // fixed fields.
  EXPECT_EQ(memcmp(meta_.GetDeviceInfoBlock(), testkit::BuildDeviceInfoBlock(meta.device).data(), kDeviceInfoSize), 0);
}

TEST_F(MetainformationTest, DigestFollowsThePasswordSetAfterTheMetainformation) {
  CArchiveWriter writer;
  // The setters run in the opposite order to V2With, and the digest must still belong to the
  // password set last.
  writer.SetMetainformation(SMetainformation{});
  writer.SetPassword(u"later");
  ASSERT_TRUE(Open(writer));
  ASSERT_TRUE(meta_.Read(archive_));
  EXPECT_TRUE(CheckPasswordDigest(u"later", meta_.GetPasswordDigest()));
}

struct SBit2Case {
  uint32_t index;
  int slot;  // -1: nothing set
};

class MetainformationBit2 : public MetainformationTest, public ::testing::WithParamInterface<SBit2Case> {};

TEST_P(MetainformationBit2, IndexSetsItsSlot) {
  SMetainformation meta;
  // The value 7 shows that a nonzero number other than 1 sets the flag too.
  meta.bit2Records = std::vector<std::pair<uint32_t, uint32_t>>{{GetParam().index, 7}};
  ASSERT_TRUE(Open(V2With(meta)));
  ASSERT_TRUE(meta_.Read(archive_));
  EXPECT_EQ(ContentSlotOfBit2Index(GetParam().index), GetParam().slot);
  // The slot is compared as a signed number, so an expected -1 matches none and requires all flags
  // to be clear, while Read itself still succeeds.
  for (uint32_t slot = 0; slot < kContentFlagCount; ++slot)
    EXPECT_EQ(meta_.HasContent(slot), int(slot) == GetParam().slot) << slot;
}

// The tested indices up to 12 map to the slot one below, but 13 to 18 map to 14, 15, 17, 16, 12
// and 13, so subtracting one is not enough. Index 0, 19 and the largest 32-bit value lie outside
// the mapping and are ignored.
INSTANTIATE_TEST_SUITE_P(Mapping, MetainformationBit2,
                         ::testing::Values(SBit2Case{1, 0}, SBit2Case{2, 1}, SBit2Case{7, 6}, SBit2Case{12, 11},
                                           SBit2Case{13, 14}, SBit2Case{14, 15}, SBit2Case{15, 17},
                                           SBit2Case{16, 16}, SBit2Case{17, 12}, SBit2Case{18, 13},
                                           SBit2Case{0, -1}, SBit2Case{19, -1}, SBit2Case{0xFFFFFFFF, -1}));

TEST_F(MetainformationTest, LaterRecordOverridesAndZeroClears) {
  SMetainformation meta;
  // Records take effect in stored order: index 15 sets slot 17, index 1 sets slot 0, then the
  // second record for 15 clears slot 17 and leaves slot 0 alone.
  meta.bit2Records = std::vector<std::pair<uint32_t, uint32_t>>{{15, 1}, {1, 1}, {15, 0}};
  ASSERT_TRUE(Open(V2With(meta)));
  ASSERT_TRUE(meta_.Read(archive_));
  EXPECT_FALSE(meta_.HasContent(CONTENT_COMMENT));
  EXPECT_TRUE(meta_.HasContent(CONTENT_VOLUME_2));
}

TEST_F(MetainformationTest, BytesAfterTheEndTagAreNeverRead) {
  SMetainformation meta;
  // These bytes form no valid record, so Read would fail if it went on parsing past the end tag.
  meta.afterEndTag = {'j', 'u', 'n', 'k', 0xFF, 0xFF};
  ASSERT_TRUE(Open(V2With(meta)));
  EXPECT_TRUE(meta_.Read(archive_));
}

TEST_F(MetainformationTest, DamagedVersion2StreamFails) {
  struct SCase {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each spoils one
    // property of otherwise valid metainformation.
    void (*damage)(SMetainformation&);
  };
  const SCase cases[] = {
      {"ends before the end tag", [](SMetainformation& m) { m.endTag.clear(); }},
      {"ends inside a record", [](SMetainformation& m) { m.endTag = "Bit2"; }},
      {"unknown record tag", [](SMetainformation& m) { m.endTag = "bL3f"; }},
      {"wrong start tag", [](SMetainformation& m) { m.startTag = "bU02"; }},
      {"stored CRC differs", [](SMetainformation& m) { m.stream.crc = 0x01020304; }},
  };
  for (const SCase& c : cases) {
    SMetainformation meta;
    meta.contentFlags[CONTENT_VOLUME_3] = true;
    c.damage(meta);
    // The archive itself must still open: the damage lies within the metainformation and may only
    // show when that is read.
    ASSERT_TRUE(Open(V2With(meta))) << c.name;
    EXPECT_FALSE(meta_.Read(archive_)) << c.name;
  }
}

TEST_F(MetainformationTest, MissingStream269Fails) {
  CArchiveWriter writer;
  writer.AddStream(2, {1});
  ASSERT_TRUE(Open(writer));
  EXPECT_FALSE(meta_.Read(archive_));
  archive_.Close();
  // Reading from a closed archive has to give the same plain failure as a missing stream.
  EXPECT_FALSE(meta_.Read(archive_));
}

TEST_F(MetainformationTest, Version1RegionsAreRead) {
  CArchiveWriter writer;
  writer.SetVersion(1);
  writer.SetPassword(u"abc");
  SMetainformation meta;
  meta.method = 1;
  meta.encrypted = true;
  meta.backupTime = 0x01C9ABCDEF012345ull;
  meta.device.deviceName = u"Old device";
  writer.SetMetainformation(meta);
  // The built bytes are patched below without refreshing a checksum, and Read still has to accept
  // them.
  SBuiltArchive built = writer.Build();
  // Region B by hand: flags 0 to 7, byte 8 (no effect), byte 9, bits at 16.
  const size_t regionB = built.base + 3240;
  // Bytes 0, 3 and 6 set the slots of the same number, while byte 9 sets slot 8 because byte 8 is
  // passed over.
  const uint8_t flags[10] = {1, 0, 0, 1, 0, 0, 1, 0, 1, 1};
  memcpy(built.bytes.data() + regionB, flags, 10);
  // The value 0x5 has bits 0 and 2 set; counting starts at slot 9, which gives slots 9 and 11.
  storage_test::Put32At(built.bytes, regionB + 16, 0x5);  // flags 9 and 11
  storage_test::Put32At(built.bytes, regionB + 20, 0x11223344);
  storage_test::Put32At(built.bytes, regionB + 32, 0x55667788);
  ASSERT_TRUE(OpenBuilt(built));
  ASSERT_TRUE(meta_.Read(archive_));
  EXPECT_EQ(meta_.GetMethod(), 1u);
  EXPECT_TRUE(meta_.IsEncrypted());
  EXPECT_EQ(meta_.backupTime, meta.backupTime);
  EXPECT_TRUE(CheckPasswordDigest(u"abc", meta_.GetPasswordDigest()));
  // Slots 0, 3, 6 and 8 come from the flag bytes, 9 and 11 from the bit field; the rest must stay
  // clear.
  const bool expected[kContentFlagCount] = {1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  for (uint32_t slot = 0; slot < kContentFlagCount; ++slot) EXPECT_EQ(meta_.HasContent(slot), expected[slot]) << slot;
  EXPECT_EQ(meta_.GetCarriedValue1(), 0x11223344u);
  EXPECT_EQ(meta_.GetCarriedValue2(), 0x55667788u);
  SDeviceInfo info;
  ASSERT_TRUE(meta_.GetDeviceInfo(info));
  EXPECT_TRUE(info.deviceName == u"Old device");
}

TEST_F(MetainformationTest, Version1ByteEightAloneSetsNothing) {
  CArchiveWriter writer;
  writer.SetVersion(1);
  writer.SetMetainformation(SMetainformation{});
  SBuiltArchive built = writer.Build();
  // In the test above bytes 8 and 9 are both 1, so a reader that took slot 8 from byte 8 would
  // pass there. Setting byte 8 alone tells the two apart.
  built.bytes[built.base + 3240 + 8] = 1;
  ASSERT_TRUE(OpenBuilt(built));
  ASSERT_TRUE(meta_.Read(archive_));
  for (uint32_t slot = 0; slot < kContentFlagCount; ++slot) EXPECT_FALSE(meta_.HasContent(slot)) << slot;
}

TEST_F(MetainformationTest, Version1WithoutRegionBHasNoMetainformation) {
  CArchiveWriter writer;
  writer.SetVersion(1);
  testkit::SV1Options v1;
  v1.regionBKind = 0;
  writer.SetV1Options(v1);
  writer.SetMetainformation(SMetainformation{});
  // The archive opens without the region; only reading the metainformation fails.
  ASSERT_TRUE(Open(writer));
  EXPECT_FALSE(meta_.Read(archive_));
}

TEST_F(MetainformationTest, DeviceNameFillingItsFieldIsShownWhole) {
  SMetainformation meta;
  // A name of 648 characters leaves no room for a terminator, so the reader has to stop at the end
  // of the field and not at a zero.
  meta.device.deviceName = std::u16string(648, u'N');
  meta.device.platform = std::u16string(300, u'P');  // longer than its field: cut at 260
  ASSERT_TRUE(Open(V2With(meta)));
  ASSERT_TRUE(meta_.Read(archive_));
  SDeviceInfo info;
  ASSERT_TRUE(meta_.GetDeviceInfo(info));
  EXPECT_EQ(info.deviceName.GetLength(), 648);
  EXPECT_EQ(info.platform.GetLength(), 260);
  // The third string keeps its own length, so neither of the two full fields has disturbed it.
  EXPECT_EQ(info.platformInfo.GetLength(), int(meta.device.platformInfo.size()));
}

TEST(PasswordDigest, DigestOfAbcIsTheMd5OfItsUtf16Bytes) {
  // Three characters give six bytes, low byte first, and the terminating zero is not hashed.
  const uint8_t bytes[6] = {0x61, 0x00, 0x62, 0x00, 0x63, 0x00};
  uint8_t digest[16];
  gcry_md_hash_buffer(GCRY_MD_MD5, digest, bytes, sizeof bytes);
  EXPECT_TRUE(CheckPasswordDigest(u"abc", digest));
  EXPECT_FALSE(CheckPasswordDigest(u"abd", digest));
  // A trailing space counts as part of the password; it is not trimmed.
  EXPECT_FALSE(CheckPasswordDigest(u"abc ", digest));
  EXPECT_FALSE(CheckPasswordDigest(u"", digest));
  EXPECT_FALSE(CheckPasswordDigest(u"abc", nullptr));
}

TEST(PasswordDigest, EmptyPasswordHashesNothing) {
  uint8_t digest[16];
  gcry_md_hash_buffer(GCRY_MD_MD5, digest, "", 0);
  EXPECT_TRUE(CheckPasswordDigest(u"", digest));
  // A null password is treated as the empty one, whereas a null digest, in the test above, matches
  // nothing.
  EXPECT_TRUE(CheckPasswordDigest(nullptr, digest));
}

TEST_F(MetainformationTest, VerifierChecksEveryStream) {
  EXPECT_TRUE(CStorageFileVerifier::Verify(archive_));  // nothing open, nothing to check
  CArchiveWriter good;
  good.AddStream(2, storage_test::SampleBytes(5000, 30));
  good.AddStream(3, storage_test::SampleBytes(5000, 31));
  good.SetMetainformation(SMetainformation{});
  ASSERT_TRUE(Open(good));
  EXPECT_TRUE(CStorageFileVerifier::Verify(archive_));

  CArchiveWriter bad;
  bad.AddStream(2, storage_test::SampleBytes(5000, 30));
  testkit::SStreamOptions wrong;
  // Only the stored CRC is replaced; the data of stream 3 stays intact, so the mismatch alone has
  // to fail the check.
  wrong.crc = 0;
  bad.AddStream(3, storage_test::SampleBytes(5000, 31), wrong);
  ASSERT_TRUE(Open(bad));
  EXPECT_FALSE(CStorageFileVerifier::Verify(archive_));

  SBuiltArchive flipped = good.Build();
  // Stored bytes begin 16 bytes into a chunk, so this flips one bit of data byte 100 in the second
  // stream and leaves the chunk header alone.
  flipped.bytes[flipped.base + flipped.streams[1].chunks[0].offset + 16 + 100] ^= 0x40;
  ASSERT_TRUE(OpenBuilt(flipped));
  EXPECT_FALSE(CStorageFileVerifier::Verify(archive_));
  // The damage is confined to the second stream, so the first, at index 0, still verifies.
  EXPECT_TRUE(archive_.VerifyStream(0, nullptr));
}

}  // namespace
