/*
 * Checks opening and reading of whole CEDB volumes, from an image spelled out byte by byte and
 * from images made by the test builder. The hand-written image fixes the layout without help from
 * the builder, and it is then cut at many lengths and damaged byte by byte to show that Open and
 * ReadRecord fail without leaving partial results. The builder tests send the same values through
 * each record coding and compare ids and bytes. In each test the image is loaded first, then
 * opened, and only then are records read by identifier.
 */
#include "content/db/cedb_volume.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/db/tests/db_test_util.h"
#include "testkit/cedb_builder.h"

namespace {

using db_test::LoadImage;
using db_test::Put32;
using db_test::Text;
using db_test::ValueOf;
using testkit::CCeDbBuilder;
using testkit::ECeDbCoding;
using testkit::ECeDbPart;
using testkit::SCeDbCoding;
using testkit::SCeDbValue;

// A volume written byte by byte: one directory block at 0x5000 with two
// entries, the database "Msgs" (stored id 0x0A) and one stored record
// (stored id 0x0B, entry bits 28-31 = 1) with an I2, a text, an I4, a
// FILETIME and a 3-byte blob.
std::vector<uint8_t> HandVolume() {
  // All bytes before 0x5000 are zero except the marks set below. The slot table at 0x1000 is
  // therefore zero as well, and the one directory block is found at 0x5000 itself.
  std::vector<uint8_t> v(0x5000, 0);
  v[1] = 0x04;
  v[8] = 'E';
  v[9] = 'K';
  v[10] = 'I';
  v[11] = 'M';
  // Entry offsets count from 0x5000 and carry bit 0 as well, so 0x15 means +0x14, right after the
  // 12 + 8 bytes of this block. The database takes 12 + 356 = 0x170 bytes, which puts the record
  // at 0x14 + 0x170 = 0x184.
  const std::vector<uint8_t> directory = {
      0x08, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // header, 8 bytes
      0x15, 0x00, 0x00, 0x00,                                                  // database at +0x14
      0x85, 0x01, 0x00, 0x10,                                                  // record at +0x184
  };
  std::vector<uint8_t> database = {0x64, 0x01, 0x00, 0x70, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00,
                                   0,    0,    0,    0,    0,    0,    0,    0,    'M',  0,    's',  0,
                                   'g',  0,    's',  0};
  // Fills the data up to the 356 bytes (0x164) that the header promises. Any other size would also
  // move the record away from the offset in its entry.
  database.resize(12 + 356, 0);
  // The sizes have to agree: 12 bytes of fixed fields, 5 ids of 4 bytes and 30 bytes of values
  // make 62. The values take 4 + 8 + 4 + 8 + 6 = 30, padding and counts included.
  const std::vector<uint8_t> record = {
      0x3E, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00,  // header, 62 bytes
      0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // database, unused word
      0x1E, 0x80, 0x1E, 0x00,                                                  // L 30 stored, S 30
      0x02, 0x00, 0x01, 0x00, 0x1F, 0x00, 0x02, 0x00, 0x03, 0x00, 0x03, 0x00,  // ids
      0x40, 0x00, 0x04, 0x00, 0x41, 0x01, 0x05, 0x00,                          // last id has bit 8
      0x34, 0x12, 0x00, 0x00,                                                  // I2 and 2 padding
      0x04, 0x00, 0x48, 0x00, 0x69, 0x00, 0x00, 0x00,                          // "Hi" and 2 padding
      0xEF, 0xBE, 0xAD, 0xDE,                                                  // I4
      0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01,                          // FILETIME
      0x03, 0x00, 0xAA, 0xBB, 0xCC, 0x00,                                      // blob and 1 padding
  };
  // The order must follow the directory entries, which give fixed offsets for the database and the
  // record.
  v.insert(v.end(), directory.begin(), directory.end());
  v.insert(v.end(), database.begin(), database.end());
  v.insert(v.end(), record.begin(), record.end());
  return v;
}

// Built from 0x30000000, the entry's top bits 1 moved to bit 24, and the stored id 0x0B.
constexpr uint32_t kHandRecord = 0x3100000B;

TEST(CeDbVolume, ReadsTheHandWrittenVolume) {
  CCeDbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, HandVolume()));
  ASSERT_TRUE(vol.Open());
  EXPECT_EQ(vol.GetBase(), 0x5000u);
  ASSERT_EQ(vol.GetObjectCount(), 2);
  EXPECT_EQ(vol.GetObject(0).offset, 0x5014u);
  // The database's entry has top bits 0, so its stored id 0x0A shows up without an extra digit.
  EXPECT_EQ(vol.GetObject(0).identifier, 0x3000000Au);
  EXPECT_EQ(vol.GetObject(1).entry, 1u);
  EXPECT_EQ(vol.GetObject(1).identifier, kHandRecord);
  ASSERT_EQ(vol.GetDatabaseCount(), 1);
  EXPECT_EQ(Text(vol.GetDatabase(0)->GetName()), u"Msgs");
  ASSERT_EQ(vol.GetDatabase(0)->m_records.count, 1);
  EXPECT_EQ(vol.GetDatabase(0)->m_records.data[0], kHandRecord);

  CCeDbVol::CRecord record;
  ASSERT_TRUE(vol.ReadRecord(kHandRecord, record));
  ASSERT_EQ(record.GetCount(), 5);
  EXPECT_EQ(record.properties.data[0]->id, 0x00010002u);
  EXPECT_EQ(ValueOf(*record.properties.data[0]), (std::vector<uint8_t>{0x34, 0x12}));
  EXPECT_EQ(Text(record.FindProperty(0x0002001F)->GetString()), u"Hi");
  EXPECT_EQ(ValueOf(*record.FindProperty(0x00030003)), (std::vector<uint8_t>{0xEF, 0xBE, 0xAD, 0xDE}));
  EXPECT_EQ(record.FindProperty(0x00040040)->GetFileTime(), 0x0123456789ABCDEFull);
  // In the image this id is 0x00050141. Bit 8 only marks the end of the list and must not remain
  // in the property's id.
  ASSERT_NE(record.FindProperty(0x00050041), nullptr);
  EXPECT_EQ(ValueOf(*record.FindProperty(0x00050041)), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
  // The identifier without the entry's top bits belongs to no object. The record still holds five
  // properties from the read above, and the failed read must empty it.
  EXPECT_FALSE(vol.ReadRecord(0x3000000B, record));
  EXPECT_EQ(record.GetCount(), 0);
}

TEST(CeDbVolume, TruncatedHandVolumeOpensOnlyWhole) {
  const std::vector<uint8_t> whole = HandVolume();
  // Steps of 0x100 pass quickly over the mostly zero front and land exactly on 0x5000; from there
  // each length is tried up to the whole image.
  for (size_t cut = 0; cut <= whole.size(); cut += (cut < 0x5000 ? 0x100 : 1)) {
    CCeDbVol vol;
    ASSERT_TRUE(LoadImage(vol.m_image, std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut))));
    ASSERT_EQ(vol.Open(), cut == whole.size()) << cut;
    if (cut < whole.size()) {
      EXPECT_EQ(vol.GetDatabaseCount(), 0) << cut;
      // Cut before the mark, inside the directory, or inside the objects.
      const ECeDbFailure failure = vol.GetFailure();
      if (cut < 12) {
        EXPECT_EQ(failure, ECeDbFailure::NotAVolume) << cut;
      } else if (cut < 0x5000) {
        // The image has its marks, but the slot table or the directory block it leads to lies
        // beyond the end.
        EXPECT_EQ(failure, ECeDbFailure::DirectoryOutsideImage) << cut;
      } else {
        // Below 0x5014 the directory block itself is cut; beyond that an object is. Both reasons
        // are accepted here, and the printed number tells which one came.
        EXPECT_TRUE(failure == ECeDbFailure::DirectoryOutsideImage || failure == ECeDbFailure::ObjectOutsideImage)
            << cut << " " << int(failure);
      }
    }
  }
}

// Inverts one byte at a time in the directory block and the objects. Some changes, such as one in
// a value, still give a volume that opens, so the test does not say which must fail, only that a
// failure leaves nothing behind.
TEST(CeDbVolume, FlippedBytesNeverLeaveHalfState) {
  const std::vector<uint8_t> whole = HandVolume();
  for (size_t at = 0x5000; at < whole.size(); ++at) {
    std::vector<uint8_t> damaged = whole;
    damaged[at] ^= 0xFF;
    CCeDbVol vol;
    ASSERT_TRUE(LoadImage(vol.m_image, damaged));
    const bool open = vol.Open();
    if (!open) {
      EXPECT_EQ(vol.GetDatabaseCount(), 0) << at;
      EXPECT_EQ(vol.GetObjectCount(), 0) << at;
      EXPECT_EQ(vol.GetBase(), 0u) << at;
      continue;
    }
    CCeDbVol::CRecord record;
    for (int i = 0; i < vol.GetObjectCount(); ++i) {
      // The database is asked for too and is refused as no record. A record that fails part way
      // must not keep the properties decoded before the fault.
      if (!vol.ReadRecord(vol.GetObject(i).identifier, record)) {
        EXPECT_EQ(record.GetCount(), 0) << at;
      }
    }
  }
}

// The n low bytes of v, lowest first: Le(0xFFFE, 2) gives FE FF. n must not exceed 8, as a shift
// by 64 bits or more is undefined.
std::vector<uint8_t> Le(uint64_t v, int n) {
  std::vector<uint8_t> out;
  for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}

SCeDbValue Val(uint32_t id, std::vector<uint8_t> bytes) { return SCeDbValue{id, std::move(bytes)}; }

// One value for each type that the reader handles, with two-byte and odd-sized values among them
// so that padding is needed between neighbours. The empty text checks a zero count in the middle
// of a record, and the one-byte blob checks an odd value at the very end.
std::vector<SCeDbValue> AllTypes() {
  return {Val(0x00010002, Le(0xFFFE, 2)),         Val(0x00020012, Le(0x1234, 2)),
          Val(0x00030003, Le(0x80000001, 4)),     Val(0x00040013, Le(7, 4)),
          Val(0x0005000B, Le(1, 4)),              Val(0x00060005, Le(0x400921FB54442D18ull, 8)),
          Val(0x00070040, Le(0x01D2345678ABCDEFull, 8)),
          Val(0x0008001F, db_test::Utf16Bytes(u"Hello, w\u00f6rld \u03A9")),
          Val(0x00090041, {1, 2, 3, 4, 5}),       Val(0x000A001F, {}),
          Val(0x000B0041, {0xFF})};
}

void ExpectValues(const CDbCommon::CRecord& record, const std::vector<SCeDbValue>& values) {
  // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test goes
  // on.
  ASSERT_EQ(record.GetCount(), int(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(record.properties.data[i]->id, values[i].id) << i;
    EXPECT_EQ(ValueOf(*record.properties.data[i]), values[i].bytes) << i;
  }
}

// One coding to try. With text_only set, the record holds a single text in place of the values of
// AllTypes.
struct SCodingCase {
  const char* what;
  SCeDbCoding coding;
  bool text_only;
};

class CeDbRecordCoding : public ::testing::TestWithParam<SCodingCase> {};

TEST_P(CeDbRecordCoding, BuilderRecordsDecode) {
  CCeDbBuilder builder;
  const int db = builder.AddDatabase(u"pmailMsgs", 0x21);
  std::vector<SCeDbValue> values = AllTypes();
  // All characters here are below U+0100, so their high bytes are zero and an empty high part
  // loses nothing.
  if (GetParam().text_only) values = {Val(0x0037001F, db_test::Utf16Bytes(u"Meet at 5? \u00e9\u00e8 ok"))};
  const int rec = builder.AddRecord(db, values, GetParam().coding, 0x22);
  CCeDbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, builder.Build()));
  ASSERT_TRUE(vol.Open());
  CCeDbVol::CRecord record;
  ASSERT_TRUE(vol.ReadRecord(builder.Identifier(rec), record));
  ExpectValues(record, values);
}

// The empty high part needs text_only: AllTypes has bytes such as the 12 of 34 12 in the high
// half, which would come back as zero.
INSTANTIATE_TEST_SUITE_P(
    Codings, CeDbRecordCoding,
    ::testing::Values(SCodingCase{"stored", {ECeDbCoding::kStored}, false},
                      SCodingCase{"compressed", {ECeDbCoding::kCompressed}, false},
                      SCodingCase{"split_raw_raw", {ECeDbCoding::kSplitText, ECeDbPart::kRaw, ECeDbPart::kRaw}, false},
                      SCodingCase{"split_compressed_compressed",
                                  {ECeDbCoding::kSplitText, ECeDbPart::kCompressed, ECeDbPart::kCompressed}, false},
                      SCodingCase{"split_raw_compressed",
                                  {ECeDbCoding::kSplitText, ECeDbPart::kRaw, ECeDbPart::kCompressed}, true},
                      SCodingCase{"split_compressed_empty_high",
                                  {ECeDbCoding::kSplitText, ECeDbPart::kCompressed, ECeDbPart::kEmpty}, true}),
    [](const ::testing::TestParamInfo<SCodingCase>& info) { return std::string(info.param.what); });

// The read succeeds although the text has changed: U+03A9 is stored as A9 03, the 03 is not kept,
// and U+00A9 comes back. The value's own byte count of 8 survives because its high byte is zero.
TEST(CeDbRecord, SplitTextWithEmptyHighPartHasZeroHighBytes) {
  CCeDbBuilder builder;
  const int db = builder.AddDatabase(u"pmailMsgs", 0x21);
  // The high bytes of U+00E9 are 0 anyway; those of U+03A9 are lost.
  const std::vector<SCeDbValue> values = {Val(0x0037001F, db_test::Utf16Bytes(u"ab\u03A9d"))};
  const int rec = builder.AddRecord(db, values, {ECeDbCoding::kSplitText, ECeDbPart::kRaw, ECeDbPart::kEmpty}, 0x22);
  CCeDbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, builder.Build()));
  ASSERT_TRUE(vol.Open());
  CCeDbVol::CRecord record;
  ASSERT_TRUE(vol.ReadRecord(builder.Identifier(rec), record));
  EXPECT_EQ(Text(record.FindProperty(0x0037001F)->GetString()), u"ab\u00A9d");
}

}  // namespace
