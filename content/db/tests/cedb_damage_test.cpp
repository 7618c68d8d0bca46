// Open failures, damaged records and the value layouts of CEDB volumes.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "content/db/cedb_volume.h"
#include "content/db/tests/db_test_util.h"
#include "testkit/cedb_builder.h"

// Failure reasons by name in assertion messages.
void PrintTo(ECeDbFailure failure, std::ostream* os) {
  // Indexed by the numeric value of the enum, so the names must keep the order of ECeDbFailure and
  // a new reason needs its name at the same place. The function stands outside the anonymous
  // namespace because GoogleTest finds PrintTo through the namespace of the argument's type.
  static const char* const kNames[] = {"None",           "NotAVolume",         "DirectoryOutsideImage",
                                       "NotADirectory",  "TooManyEntries",     "ObjectOutsideImage",
                                       "DuplicateId",    "BadDatabase",        "BadRecord",
                                       "UnknownDatabase", "OutOfMemory"};
  *os << kNames[int(failure)];
}

namespace {

using db_test::LoadImage;
using db_test::Put32;
using db_test::Text;
using db_test::ValueOf;
using testkit::CCeDbBuilder;
using testkit::ECeDbCoding;
using testkit::SCeDbCoding;
using testkit::SCeDbValue;

// Two databases, three records; object 0 and 1 are the databases.
struct SVolume {
  // The builder is kept beside the image it built, so that a damage function can ask it where an
  // object, entry or directory block lies. The integers are the builder's object numbers, not the
  // identifiers that a volume reports.
  CCeDbBuilder builder;
  std::vector<uint8_t> image;
  int folders = 0;
  int msgs = 0;
  int rec1 = 0;
  int rec2 = 0;
  int rec3 = 0;
};

SVolume MakeVolume() {
  SVolume v;
  // Two entries a block spread the five objects over three directory blocks, which gives the
  // damage cases a second and a third block to spoil.
  v.builder.SetEntriesPerBlock(2);
  v.folders = v.builder.AddDatabase(u"pmailFolders", 0x100);
  v.msgs = v.builder.AddDatabase(u"pmailMsgs", 0x101);
  // A text value "SMS" in UTF-16LE and a four-byte value 1. All three records share them, so the
  // records differ only in database, coding and identifier.
  const std::vector<SCeDbValue> values = {{0x8117001F, {'S', 0, 'M', 0, 'S', 0}}, {0x80050013, {1, 0, 0, 0}}};
  v.rec1 = v.builder.AddRecord(v.folders, values, SCeDbCoding{ECeDbCoding::kStored}, 0x200);
  v.rec2 = v.builder.AddRecord(v.msgs, values, SCeDbCoding{ECeDbCoding::kCompressed}, 0x201);
  v.rec3 = v.builder.AddRecord(v.folders, values, SCeDbCoding{ECeDbCoding::kStored}, 0x202);
  // These bits become part of the identifier: stored id 0x202 with top bits 0xF is reported as
  // 0x3F000202, while 0x200 with top bits 0 is 0x30000200.
  v.builder.SetEntryTopBits(v.rec3, 0xF);
  // Built last, so that the image holds every object and the changed top bits.
  v.image = v.builder.Build();
  return v;
}

// Follows one volume through its whole life: open, look up, read, Clear, open again, Reset. Names
// match without regard to case but only as a whole, so "pmail" finds neither database.
TEST(CeDbOpen, BuilderVolumeListsDatabasesAndRecords) {
  SVolume v = MakeVolume();
  ASSERT_EQ(v.builder.DirectoryBlockCount(), 3u);
  CCeDbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, v.image));
  ASSERT_TRUE(vol.Open());
  ASSERT_EQ(vol.GetDatabaseCount(), 2);
  EXPECT_EQ(vol.FindDatabase(u"PMAILFOLDERS"), 0);
  EXPECT_EQ(vol.FindDatabase(u"pmailmsgs"), 1);
  EXPECT_EQ(vol.FindDatabase(u"pmail"), -1);
  const CCeDbVol::CDbInfo* folders = vol.GetDatabase(0);
  ASSERT_EQ(folders->m_records.count, 2);
  // The first and third records belong to this database and keep the order in which they were
  // added; the second is listed under the other one.
  EXPECT_EQ(folders->m_records.data[0], 0x30000200u);
  EXPECT_EQ(folders->m_records.data[1], 0x3F000202u);
  EXPECT_EQ(vol.GetDatabase(1)->m_records.data[0], 0x30000201u);
  CCeDbVol::CRecord record;
  ASSERT_TRUE(vol.ReadRecord(0x3F000202u, record));
  EXPECT_EQ(Text(record.FindProperty(0x8117001F)->GetString()), u"SMS");
  // Clear drops what Open had built but keeps the image, which is why the second Open below can
  // succeed without loading again.
  vol.Clear();
  EXPECT_EQ(vol.GetDatabaseCount(), 0);
  EXPECT_EQ(vol.GetBase(), 0u);
  EXPECT_EQ(vol.m_image.size, v.image.size());
  // The record is still in the image, but identifiers are known only while the volume is open.
  EXPECT_FALSE(vol.ReadRecord(0x3F000202u, record));
  ASSERT_TRUE(vol.Open());
  // Reset also lets go of the image, so after it there is nothing left to open.
  vol.Reset();
  EXPECT_EQ(vol.m_image.size, 0u);
  EXPECT_FALSE(vol.Open());
}

struct SOpenFailure {
  const char* what;
  std::function<void(SVolume&)> damage;
  ECeDbFailure failure;
};

class CeDbOpenFailure : public ::testing::TestWithParam<SOpenFailure> {};

// Besides the reason, this checks that a failed Open leaves no databases, objects or base behind,
// however far it got, and that the caller's image stays loaded.
TEST_P(CeDbOpenFailure, RefusesTheVolume) {
  SVolume v = MakeVolume();
  GetParam().damage(v);
  CCeDbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, v.image));
  EXPECT_FALSE(vol.Open());
  EXPECT_EQ(vol.GetFailure(), GetParam().failure);
  EXPECT_EQ(vol.GetDatabaseCount(), 0);
  EXPECT_EQ(vol.GetObjectCount(), 0);
  EXPECT_EQ(vol.GetBase(), 0u);
  EXPECT_EQ(vol.m_image.size, v.image.size());
}

// Rewrites the low 24 bits of the object's first header word and keeps its top byte, which holds
// the object type. The size must stay below 0x1000000, or it would change the type as well.
void SetSize(SVolume& v, int object, uint32_t size) {
  const uint32_t at = v.builder.ObjectOffset(object);
  Put32(v.image, at, (uint32_t(v.image[at + 3]) << 24) | size);
}

// Slots start at 0x1000 and hold offsets from 0x5000; an image of 0x1006 bytes ends in the middle
// of the second slot. The sizes 355 and 11 are one below the least accepted, 356 for a database
// and 12 for a record. In an object, +8 is the stored id and +12 of a record names its database:
// 0x200 is the first record and so no database, and 0x999 is nobody. Giving the third record
// stored id 0x200 fails although its top bits make the identifiers differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, CeDbOpenFailure,
    ::testing::Values(
        SOpenFailure{"shorter_than_12_bytes", [](SVolume& v) { v.image.resize(11); }, ECeDbFailure::NotAVolume},
        SOpenFailure{"wrong_mark_at_0", [](SVolume& v) { v.image[1] = 0x05; }, ECeDbFailure::NotAVolume},
        SOpenFailure{"wrong_signature_at_8", [](SVolume& v) { v.image[11] = 'N'; }, ECeDbFailure::NotAVolume},
        SOpenFailure{"ends_inside_slot_table", [](SVolume& v) { v.image.resize(0x1006); }, ECeDbFailure::DirectoryOutsideImage},
        SOpenFailure{"slot_beyond_image", [](SVolume& v) { Put32(v.image, 0x1004, 0x00FFFFF0); }, ECeDbFailure::DirectoryOutsideImage},
        SOpenFailure{"directory_block_of_other_type",
                     [](SVolume& v) { v.image[v.builder.DirectoryBlockOffset(1) + 3] = 0x30; }, ECeDbFailure::NotADirectory},
        SOpenFailure{"directory_block_runs_past_image",
                     [](SVolume& v) { Put32(v.image, v.builder.DirectoryBlockOffset(2), 0x20FFFFFF); }, ECeDbFailure::DirectoryOutsideImage},
        SOpenFailure{"entry_beyond_image", [](SVolume& v) { Put32(v.image, v.builder.EntryOffset(v.rec1), 0x0FFFFFF1); }, ECeDbFailure::ObjectOutsideImage},
        SOpenFailure{"two_objects_one_stored_id",
                     [](SVolume& v) { Put32(v.image, v.builder.ObjectOffset(v.rec3) + 8, 0x200); }, ECeDbFailure::DuplicateId},
        SOpenFailure{"database_of_355_bytes", [](SVolume& v) { SetSize(v, v.msgs, 355); }, ECeDbFailure::BadDatabase},
        SOpenFailure{"database_runs_past_image", [](SVolume& v) { SetSize(v, v.msgs, 0xFFFFFF); }, ECeDbFailure::ObjectOutsideImage},
        SOpenFailure{"record_names_a_record",
                     [](SVolume& v) { Put32(v.image, v.builder.ObjectOffset(v.rec2) + 12, 0x200); }, ECeDbFailure::UnknownDatabase},
        SOpenFailure{"record_names_unknown_object",
                     [](SVolume& v) { Put32(v.image, v.builder.ObjectOffset(v.rec2) + 12, 0x999); }, ECeDbFailure::UnknownDatabase},
        SOpenFailure{"record_data_under_12_bytes", [](SVolume& v) { SetSize(v, v.rec1, 11); }, ECeDbFailure::BadRecord},
        SOpenFailure{"record_runs_past_image", [](SVolume& v) { SetSize(v, v.rec3, 0x10000); }, ECeDbFailure::ObjectOutsideImage},
        SOpenFailure{"slots_repeat_a_block", [](SVolume& v) {
                       // Slots 1 to 1023 all name directory block 1, which has entries, so its
                       // objects turn up a second time at slot 2.
                       for (uint32_t i = 1; i < 1024; ++i)
                         Put32(v.image, 0x1000 + 4 * i, v.builder.DirectoryBlockOffset(1) - 0x5000);
                     }, ECeDbFailure::DuplicateId}),
    [](const ::testing::TestParamInfo<SOpenFailure>& info) { return std::string(info.param.what); });

// The reverse of two_objects_one_stored_id: here the stored ids differ and only the identifiers
// meet. 0x10 with top bits 1 gives 0x31000010, and 0x01000010 with top bits 0 gives the same
// value.
TEST(CeDbOpen, TwoObjectsUnderOneIdentifierFail) {
  CCeDbBuilder builder;
  const int db = builder.AddDatabase(u"a", 0x10);
  const int other = builder.AddDatabase(u"b", 0x01000010);
  builder.SetEntryTopBits(db, 1);
  // Guards the setup: if the builder formed different identifiers, the refusal below would prove
  // nothing.
  ASSERT_EQ(builder.Identifier(db), builder.Identifier(other));
  CCeDbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, builder.Build()));
  EXPECT_FALSE(vol.Open());
  EXPECT_EQ(vol.GetFailure(), ECeDbFailure::DuplicateId);
  EXPECT_EQ(vol.GetDatabaseCount(), 0);
}

// With no zero slot to end the list, the reader has to stop at the end of the table. The last slot
// written is at 0x1000 + 4 * 1023 = 0x1FFC.
TEST(CeDbOpen, SlotListWithoutZeroEndsAfter1024Slots) {
  CCeDbBuilder builder;
  builder.AddDatabase(u"only", 0x10);
  std::vector<uint8_t> image = builder.Build();
  // An empty directory block that every other slot names.
  const uint32_t empty = uint32_t(image.size());
  // Room for one 12-byte object header and no data.
  image.resize(image.size() + 12, 0);
  // Type 0x20 marks a directory block and the size 0 gives it no entries. That is why it may be
  // named 1023 times: no object is listed twice, unlike in slots_repeat_a_block.
  Put32(image, empty, 0x20000000);
  for (uint32_t i = 1; i < 1024; ++i) Put32(image, 0x1000 + 4 * i, empty - 0x5000);
  CCeDbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, image));
  ASSERT_TRUE(vol.Open());
  EXPECT_EQ(vol.GetDatabaseCount(), 1);
}

// The name has 26 letters and 6 digits. A reader that kept the last unit for a terminator would
// lose the final 5, and both the name and the lookup would fail.
TEST(CeDbOpen, NameOfThirtyTwoUnitsIsKeptWhole) {
  CCeDbBuilder builder;
  const std::u16string name = u"abcdefghijklmnopqrstuvwxyz012345";
  builder.AddDatabase(name, 0x10);
  CCeDbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, builder.Build()));
  ASSERT_TRUE(vol.Open());
  EXPECT_EQ(Text(vol.GetDatabase(0)->GetName()), name);
  EXPECT_EQ(vol.FindDatabase(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"), 0);
}

// An object of another type counts as an object but not as a database, and it does not stop Open.
// Its identifier exists, yet ReadRecord must refuse it because it is not a record.
TEST(CeDbOpen, ObjectsOfOtherTypesAreListedAndIgnored) {
  CCeDbBuilder builder;
  builder.AddDatabase(u"x", 0x10);
  const int other = builder.AddObject(0x50000000, {1, 2, 3}, 0x11);
  CCeDbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, builder.Build()));
  ASSERT_TRUE(vol.Open());
  EXPECT_EQ(vol.GetObjectCount(), 2);
  EXPECT_EQ(vol.GetDatabaseCount(), 1);
  CCeDbVol::CRecord record;
  EXPECT_FALSE(vol.ReadRecord(builder.Identifier(other), record));
}

// Record data written by hand: database id, unused word, L | coding << 14,
// S, the ids (bit 8 marks the last) and the coded bytes.
std::vector<uint8_t> RecordData(const std::vector<uint32_t>& ids, const std::vector<uint8_t>& coded, size_t length,
                                uint32_t coding) {
  // Database id 1 matches the database that the record failure test creates, so its volumes open
  // and the fault is left for ReadRecord.
  std::vector<uint8_t> out = {0x01, 0, 0, 0, 0, 0, 0, 0};
  // The length has 14 bits and the coding the upper two, so the length must stay below 16384.
  // Length 8 with coding 2 gives 0x8008, written as 08 80. The cases here use 0 for compressed, 1
  // for split text and 2 for stored.
  const uint32_t lc = uint32_t(length) | (coding << 14);
  out.insert(out.end(), {uint8_t(lc), uint8_t(lc >> 8), uint8_t(coded.size()), uint8_t(coded.size() >> 8)});
  for (size_t i = 0; i < ids.size(); ++i) {
    // Bit 8 is the only sign of where the id list ends, as the record holds no count of its
    // values.
    const uint32_t id = ids[i] | (i + 1 == ids.size() ? 0x100u : 0u);
    out.insert(out.end(), {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)});
  }
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

// One row of the layout table. A value that is present but empty is an empty inner vector, as in
// empty_text; only an empty outer vector means failure.
struct SLayoutCase {
  const char* what;
  std::vector<uint32_t> ids;
  std::vector<uint8_t> stream;
  std::vector<std::vector<uint8_t>> values;  // empty: the record fails
};

class CeDbValueLayout : public ::testing::TestWithParam<SLayoutCase> {};

TEST_P(CeDbValueLayout, DecodesStoredStream) {
  const SLayoutCase& c = GetParam();
  // Coding 2 with L equal to S passes the stream on unchanged, so a failure comes from the value
  // layout and not from a decoder.
  const std::vector<uint8_t> data = RecordData(c.ids, c.stream, c.stream.size(), 2);
  CCeDbVol::CRecord record;
  const bool ok = CCeDbVol::CRecord::Decode(data.data(), data.size(), record);
  ASSERT_EQ(ok, !c.values.empty());
  if (!ok) return;
  // An ASSERT, because the loop below indexes the properties by the expected count.
  ASSERT_EQ(record.GetCount(), int(c.values.size()));
  for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(ValueOf(*record.properties.data[i]), c.values[i]) << i;
}

// The second value of each case shows where the first one ended.
INSTANTIATE_TEST_SUITE_P(
    Cases, CeDbValueLayout,
    ::testing::Values(
        SLayoutCase{"i2_takes_four_bytes", {0x00010002, 0x00020003}, {1, 2, 0, 0, 9, 8, 7, 6}, {{1, 2}, {9, 8, 7, 6}}},
        SLayoutCase{"ui2_takes_four_bytes", {0x00010012, 0x00020012}, {1, 2, 0, 0, 3, 4}, {{1, 2}, {3, 4}}},
        SLayoutCase{"text_of_6_bytes_no_padding",
                    {0x0001001F, 0x00020013},
                    {6, 0, 'a', 0, 'b', 0, 'c', 0, 5, 0, 0, 0},
                    {{'a', 0, 'b', 0, 'c', 0}, {5, 0, 0, 0}}},
        SLayoutCase{"text_of_4_bytes_two_padding",
                    {0x0001001F, 0x00020013},
                    {4, 0, 'a', 0, 'b', 0, 0, 0, 5, 0, 0, 0},
                    {{'a', 0, 'b', 0}, {5, 0, 0, 0}}},
        // Odd counted values: (n + 2) AND 3 bytes follow, as volumes are written.
        SLayoutCase{"blob_of_1_byte_three_padding",
                    {0x00010041, 0x00020013},
                    {1, 0, 0xAB, 0, 0, 0, 5, 0, 0, 0},
                    {{0xAB}, {5, 0, 0, 0}}},
        SLayoutCase{"blob_of_3_bytes_one_padding",
                    {0x00010041, 0x00020013},
                    {3, 0, 1, 2, 3, 0, 5, 0, 0, 0},
                    {{1, 2, 3}, {5, 0, 0, 0}}},
        SLayoutCase{"blob_of_5_bytes_three_padding",
                    {0x00010041, 0x00020013},
                    {5, 0, 1, 2, 3, 4, 5, 0, 0, 0, 5, 0, 0, 0},
                    {{1, 2, 3, 4, 5}, {5, 0, 0, 0}}},
        SLayoutCase{"padding_past_end_not_required", {0x00010002}, {1, 2}, {{1, 2}}},
        SLayoutCase{"empty_text", {0x0001001F, 0x00020002}, {0, 0, 0, 0, 7, 0}, {{}, {7, 0}}},
        SLayoutCase{"bool_and_r8_and_filetime",
                    {0x0001000B, 0x00020005, 0x00030040},
                    {1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 7, 6, 5, 4, 3, 2, 1},
                    {{1, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}}},
        SLayoutCase{"type_100_fails", {0x00010002, 0x00020064}, {1, 2, 0, 0, 1, 2, 3, 4}, {}},
        SLayoutCase{"fixed_value_short", {0x00010003}, {1, 2, 3}, {}},
        SLayoutCase{"counted_value_short", {0x0001001F}, {8, 0, 'a', 0}, {}},
        SLayoutCase{"count_missing", {0x00010041, 0x00020041}, {1, 0, 9, 0}, {}}),
    [](const ::testing::TestParamInfo<SLayoutCase>& info) { return std::string(info.param.what); });

// One damaged record, given as the object's data without the 12-byte header that the builder adds.
struct SRecordFailure {
  const char* what;
  std::vector<uint8_t> data;
};

class CeDbRecordFailure : public ::testing::TestWithParam<SRecordFailure> {};

TEST_P(CeDbRecordFailure, ReadRecordGivesFalseAndAnEmptyRecord) {
  CCeDbBuilder builder;
  const int db = builder.AddDatabase(u"d", 0x01);
  // Added as a plain object of the record type, since AddRecord would code proper values itself.
  const int rec = builder.AddObject(0x80000000, GetParam().data, 0x02);
  CCeDbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, builder.Build()));
  // Open must still succeed: it looks at the record's size and database, not at its ids or values.
  ASSERT_TRUE(vol.Open()) << db;
  CCeDbVol::CRecord record;
  // The record already holds a property before the read. A count of 0 afterwards therefore shows
  // that a failed read empties the record and does not just leave it alone.
  auto* stale = new CCeDbVol::CProperty();
  ASSERT_TRUE(record.Append(stale));
  EXPECT_FALSE(vol.ReadRecord(builder.Identifier(rec), record));
  EXPECT_EQ(record.GetCount(), 0);
}

// Cuts n bytes off the end of its own copy. n must not exceed the size, as the unsigned
// subtraction would wrap.
std::vector<uint8_t> Shortened(std::vector<uint8_t> v, size_t n) {
  v.resize(v.size() - n);
  return v;
}

// A two-byte value with 2 bytes of padding and a four-byte value, 8 bytes in all. Ids 0x00010002
// and 0x00020003 with L 8 and coding 2 would decode, so each row that uses them fails for its one
// change.
const std::vector<uint8_t> kTwoValues = {1, 2, 0, 0, 9, 8, 7, 6};

// Shortened leaves 7 coded bytes where S says 8, and stored_size_differs has L 7 against S 8. In
// no_last_id neither id has bit 8, so the list runs into the end of the data. The compressed code
// yields 3 bytes for an L of 4, and an odd L cannot be met by split text, which counts its bytes
// in pairs.
INSTANTIATE_TEST_SUITE_P(
    Cases, CeDbRecordFailure,
    ::testing::Values(
        SRecordFailure{"coding_3", RecordData({0x00010002, 0x00020003}, kTwoValues, 8, 3)},
        SRecordFailure{"coded_size_beyond_data", Shortened(RecordData({0x00010002, 0x00020003}, kTwoValues, 8, 2), 1)},
        SRecordFailure{"stored_size_differs", RecordData({0x00010002, 0x00020003}, kTwoValues, 7, 2)},
        SRecordFailure{"value_of_type_100", RecordData({0x00010002, 0x00020064}, kTwoValues, 8, 2)},
        SRecordFailure{"no_last_id", {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0x02, 0, 1, 0, 0x03, 0, 2, 0}},
        SRecordFailure{"shorter_than_16", {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0x02, 0x01, 1}},
        SRecordFailure{"compressed_length_differs",
                       RecordData({0x00010002}, {0, 0, 0, 10, 0, 0, 0x00, 1, 2, 3}, 4, 0)},
        SRecordFailure{"split_text_odd_length", RecordData({0x00010002}, {0x02, 0x80, 1, 2}, 3, 1)}),
    [](const ::testing::TestParamInfo<SRecordFailure>& info) { return std::string(info.param.what); });

TEST(CeDbRecord, CompressedHandWrittenRecordDecodes) {
  // Stream {I2 0x0101, 2 padding, I4 0x00000101}: four literals and two
  // short back references (l = 1, h = 2).
  const std::vector<uint8_t> coded = {0, 0, 0, 13, 0, 0, 0x30, 0x01, 0x01, 0x00, 0x00, 0x21, 0x21};
  // After the four literals the first 0x21 copies 2 bytes from 4 - 2 - 2 = 0, giving 01 01, and
  // the second copies from 6 - 2 - 2 = 2, giving 00 00. That makes the 8 bytes that L asks for.
  const std::vector<uint8_t> data = RecordData({0x00010002, 0x00020003}, coded, 8, 0);
  CCeDbVol::CRecord record;
  ASSERT_TRUE(CCeDbVol::CRecord::Decode(data.data(), data.size(), record));
  ASSERT_EQ(record.GetCount(), 2);
  EXPECT_EQ(ValueOf(*record.properties.data[0]), (std::vector<uint8_t>{1, 1}));
  // This value comes from the two back references alone, so a wrong start position would show
  // here.
  EXPECT_EQ(ValueOf(*record.properties.data[1]), (std::vector<uint8_t>{1, 1, 0, 0}));
}

}  // namespace
