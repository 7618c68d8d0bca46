// Column decoding of EDB records: every storage type, nulls, bit columns,
// 8-bit text, dates, compressed tables and the refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/db/edb_volume.h"
#include "content/db/tests/db_test_util.h"
#include "foundation/sys/time.h"
#include "testkit/edb_builder.h"

namespace {

using db_test::LoadImage;
using db_test::Put16;
using db_test::Text;
using db_test::ValueOf;
using testkit::CEdbBuilder;
using testkit::SEdbCell;
using testkit::SEdbColumn;

using Bytes = std::vector<uint8_t>;

SEdbCell Cell(Bytes bytes, bool eight_bit = false) { return SEdbCell{false, std::move(bytes), eight_bit}; }
SEdbCell Null() { return SEdbCell{true, {}, false}; }

// Values wrap past 255; distinct neighbouring bytes make a shifted or reversed copy visible.
Bytes Seq(size_t n, uint8_t first) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(first + i);
  return out;
}

Bytes Le64(uint64_t v) {
  Bytes out;
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}

// One column of every storage type, given out of position order; the
// property id's number is the column's position.
std::vector<SEdbColumn> AllColumns() {
  // Types 0 to 19 without 7 and 10, which the refusal cases below cover. Type 15, the bit column,
  // comes three times so that several bits are decoded in one record.
  const uint16_t types[] = {0, 1, 2, 3, 4, 16, 5, 6, 17, 18, 13, 14, 19, 15, 8, 9, 11, 12, 15, 15};
  std::vector<SEdbColumn> columns;
  const size_t n = sizeof(types) / sizeof(types[0]);
  for (size_t i = 0; i < n; ++i) {
    // 7 and 20 have no common factor, so every position from 0 to 19 is given exactly once: index
    // 1 gets 7, index 3 gets 1. A type count divisible by 7 would make positions collide.
    const uint16_t position = uint16_t((i * 7) % n);
    columns.push_back(SEdbColumn{(uint32_t(position) << 16) | 0x41, types[i], position, 0, u"c"});
  }
  return columns;
}

struct SExpected {
  uint32_t id;
  Bytes value;
};

// Cells for AllColumns and the properties they give: bit columns first,
// then fixed, then variable ones, each group in position order.
void AllCells(bool with_nulls, std::vector<SEdbCell>* cells, std::vector<SExpected>* expected) {
  // The cells follow the order in which the columns were declared, while the expected properties
  // follow the order in which the reader returns them. The two lists therefore differ in order
  // and, with nulls, in length.
  const std::vector<SEdbColumn> columns = AllColumns();
  std::vector<std::pair<uint16_t, SExpected>> bits;
  std::vector<std::pair<uint16_t, SExpected>> fixed;
  std::vector<std::pair<uint16_t, SExpected>> variable;
  // Runs parallel to the type list in AllColumns, so both must change together. Entries are used
  // just for fixed types without a branch of their own; the zeros belong to bit and variable
  // columns.
  const size_t sizes[] = {1, 2, 2, 4, 4, 4, 8, 8, 8, 8, 8, 16, 19, 0, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < columns.size(); ++i) {
    const uint32_t type = columns[i].type_word;
    // Makes indices 1, 4, 7, 10, 13, 16 and 19 null, which hits bit, fixed and variable columns
    // alike and leaves 13 of the 20 values.
    const bool null = with_nulls && (i % 3 == 1);
    Bytes stored;
    Bytes kept;
    if (type == 15) {
      stored = {uint8_t(i % 2)};
      // A bit is returned as a four-byte value, not as the single byte given to the builder.
      kept = {uint8_t(i % 2), 0, 0, 0};
    } else if (type == 13) {
      stored = {0x2C, 0x01, 0, 0, 0x4C, 0x8E, 0, 0};  // 1 s after midnight, day 36428
      // The ticks come first in the stored bytes (0x012C = 300), then the days (0x8E4C = 36428).
      // As the expectation uses the reader's own conversion, this checks the layout only; the
      // EdbDate test checks the conversion.
      kept = Le64(EdbDateToFileTime(300, 36428));
    } else if (type == 9) {
      stored = {'A', 'B', 0xE9};
      kept = {'A', 0, 'B', 0, 0xE9, 0};
    } else if (type == 8 || type == 11 || type == 12) {
      // Lengths and first bytes depend on the type (13, 16 and 17 bytes), so values given to the
      // wrong variable column do not match.
      stored = Seq(5 + type, uint8_t(type * 16));
      kept = stored;
    } else {
      stored = Seq(sizes[i], uint8_t(i * 10));
      kept = stored;
    }
    cells->push_back(null ? Null() : Cell(stored, type == 9));
    if (null) continue;
    auto& group = type == 15 ? bits : (type == 8 || type == 9 || type == 11 || type == 12) ? variable : fixed;
    group.push_back({columns[i].position, SExpected{columns[i].property_id, kept}});
  }
  for (auto* group : {&bits, &fixed, &variable}) {
    // The bit columns at indices 13, 18 and 19 have positions 11, 6 and 13, so index 18 is
    // expected first.
    std::sort(group->begin(), group->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& e : *group) expected->push_back(e.second);
  }
}

class EdbAllTypes : public ::testing::TestWithParam<int> {};

TEST_P(EdbAllTypes, EveryStorageTypeDecodes) {
  // Bit 0 of the parameter asks for nulls and bit 1 for a compressed table, whose table flag is 4.
  const bool with_nulls = GetParam() & 1;
  const bool compressed = GetParam() & 2;
  CEdbBuilder builder;
  const int t = builder.AddTable(u"all", compressed ? 4 : 0, AllColumns());
  std::vector<SEdbCell> cells;
  std::vector<SExpected> expected;
  AllCells(with_nulls, &cells, &expected);
  builder.AddRecord(t, cells);
  CEdbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, builder.Build()));
  ASSERT_TRUE(vol.Open());
  // Counts declared columns, so it stays 3 even in the variants where two of the bit columns are
  // null.
  ASSERT_EQ(vol.GetDatabase(0)->m_bitColumns, 3u);
  CEdbVol::CRecord record;
  ASSERT_TRUE(vol.ReadRecord(0, 0, record));
  ASSERT_EQ(record.GetCount(), int(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(record.properties.data[i]->id, expected[i].id) << i;
    EXPECT_EQ(ValueOf(*record.properties.data[i]), expected[i].value) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, EdbAllTypes, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param & 2 ? "compressed" : "plain") +
                                  (info.param & 1 ? "_with_nulls" : "");
                         });

TEST(EdbDate, ConvertsTicksAndDaysToFileTime) {
  // 109207 days lie between 1 January 1601, where file time starts, and 1 January 1900, day 0
  // here. A day has 864000000000 units of 100 ns.
  EXPECT_EQ(EdbDateToFileTime(0, 0), 109207ull * 864000000000ull);
  EXPECT_EQ(EdbDateToFileTime(1, 0) - EdbDateToFileTime(0, 0), 33333u);
  // A tick is 1/300 s, or 33333.33 units. Two ticks are 66666.67 and must round to 66667; doubling
  // a rounded single tick would give 66666.
  EXPECT_EQ(EdbDateToFileTime(2, 0) - EdbDateToFileTime(0, 0), 66667u);
  EXPECT_EQ(EdbDateToFileTime(300, 0) - EdbDateToFileTime(0, 0), 10000000u);
  SJyxSystemTime time;
  time.year = 1900;
  time.month = 1;
  time.day = 1;
  uint64_t expected = 0;
  ASSERT_TRUE(JyxSystemTimeToFileTime(time, &expected));
  EXPECT_EQ(EdbDateToFileTime(0, 0), expected);
  time.year = 2000;
  time.hour = 12;
  time.minute = 34;
  time.second = 56;
  ASSERT_TRUE(JyxSystemTimeToFileTime(time, &expected));
  // Month and day are still 1 from above. From 1900 to 2000 there are 100 * 365 days plus 24 leap
  // days, as 1900 was none, which gives 36524. The time of day is 45296 s, times 300 ticks.
  EXPECT_EQ(EdbDateToFileTime((12 * 3600 + 34 * 60 + 56) * 300, 36524), expected);
}

const std::vector<SEdbColumn> kTwoColumns = {{0x00010013, 4, 0, 0, u"n"}, {0x0002001F, 11, 1, 0, u"s"}};

struct SRecordCase {
  const char* what;
  std::vector<SEdbColumn> columns;
  uint16_t flags;
  Bytes stored;  // as placed in the slots
  bool ok;
};

class EdbRecordBytes : public ::testing::TestWithParam<SRecordCase> {};

// The bytes are stored as given, so they can break the format. Open and the record count must
// still succeed, since it is the read that judges a record's content.
TEST_P(EdbRecordBytes, DecodesOrRefuses) {
  CEdbBuilder builder;
  const int t = builder.AddTable(u"t", GetParam().flags, GetParam().columns);
  builder.AddStoredRecord(t, GetParam().stored);
  CEdbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, builder.Build()));
  ASSERT_TRUE(vol.Open());
  ASSERT_EQ(vol.GetRecordCount(0), 1);
  CEdbVol::CRecord record;
  EXPECT_EQ(vol.ReadRecord(0, 0, record), GetParam().ok);
  if (!GetParam().ok) {
    EXPECT_EQ(record.GetCount(), 0);
  }
}

// {C = 2, unused, null bitmap 0, u32 7, one offset 0, "xy"}.
const Bytes kPlain = {2, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 'x', 0, 'y', 0};

// Builds the four-byte header of a compressed record, both sizes low byte first. The coded size is
// not taken from body, so a case can state one that does not fit.
Bytes Compressed(uint16_t coded, uint16_t decoded, const Bytes& body) {
  Bytes out(4 + body.size());
  out[0] = uint8_t(coded);
  out[1] = uint8_t(coded >> 8);
  out[2] = uint8_t(decoded);
  out[3] = uint8_t(decoded >> 8);
  std::copy(body.begin(), body.end(), out.begin() + 4);
  return out;
}

// Works on its own copy, so kPlain stays intact for the other cases; at must lie within it.
Bytes With(Bytes v, size_t at, uint8_t b) {
  v[at] = b;
  return v;
}

// Offsets refer to kPlain. Setting byte 1 to 0xF8 makes the count word 0xF802, whose low 11 bits
// are still 2. An offset of 9 at byte 9 lies beyond the 4-byte variable area, while 0x80 in byte
// 10 sets only bit 15 and leaves offset 0. fixed_area_cut has two of the number's four bytes. With
// equal coded and decoded sizes (15, 15) the body is copied; a coded size of 16 claims one byte
// more than is there.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdbRecordBytes,
    ::testing::Values(
        SRecordCase{"plain", kTwoColumns, 0, kPlain, true},
        SRecordCase{"column_count_differs", kTwoColumns, 0, With(kPlain, 0, 3), false},
        SRecordCase{"column_count_keeps_low_11_bits", kTwoColumns, 0, With(kPlain, 1, 0xF8), true},
        SRecordCase{"shorter_than_4", kTwoColumns, 0, {2, 0, 0}, false},
        SRecordCase{"fixed_area_cut", kTwoColumns, 0, {2, 0, 0, 0, 0, 7, 0}, false},
        SRecordCase{"offsets_cut", kTwoColumns, 0, {2, 0, 0, 0, 0, 7, 0, 0, 0, 0}, false},
        SRecordCase{"start_beyond_area", kTwoColumns, 0, With(kPlain, 9, 9), false},
        SRecordCase{"start_bit_15_is_eight_bit", kTwoColumns, 0, With(kPlain, 10, 0x80), true},
        SRecordCase{"type_7", {{0x00010013, 7, 0, 0, u"n"}}, 0, {1, 0, 0, 0, 0}, false},
        SRecordCase{"type_10", {{0x00010013, 10, 0, 0, u"n"}}, 0, {1, 0, 0, 0, 0}, false},
        SRecordCase{"type_20", {{0x00010013, 20, 0, 0, u"n"}}, 0, {1, 0, 0, 0, 0}, false},
        SRecordCase{"type_in_low_16_bits", {{0x00010013, 0xABCD0004, 0, 0, u"n"}}, 0, {1, 0, 0, 0, 0, 1, 2, 3, 4},
                    true},
        SRecordCase{"bit_area_cut", {{0x0001000B, 15, 0, 0, u"b"}}, 0, {1, 0, 0, 0, 0}, false},
        SRecordCase{"compressed_stored_as_is", kTwoColumns, 4, Compressed(15, 15, kPlain), true},
        SRecordCase{"compressed_size_beyond_bytes", kTwoColumns, 4, Compressed(16, 15, kPlain), false},
        SRecordCase{"compressed_decoded_8_refused", kTwoColumns, 4,
                    Compressed(7, 8, {0, 0, 0, 0, 1, 2, 3}), false},
        SRecordCase{"compressed_shorter_than_4", kTwoColumns, 4, {15, 0, 15}, false},
        SRecordCase{"compressed_damaged_stream", kTwoColumns, 4,
                    Compressed(13, 300, {0xff, 0xff, 0xff, 0x1f, 0x61, 0x62, 0x63, 0x1F, 0x00, 0x0f, 0xff, 0x26,
                                         0x01}),
                    false}),
    [](const ::testing::TestParamInfo<SRecordCase>& info) { return std::string(info.param.what); });

TEST(EdbRecord, EightBitValueWidensEachByte) {
  CEdbBuilder builder;
  const int t = builder.AddTable(u"t", 0, kTwoColumns);
  builder.AddRecord(t, {Cell({1, 0, 0, 0}), Cell({0x41, 0x42, 0xE9, 0x80}, true)});
  CEdbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, builder.Build()));
  ASSERT_TRUE(vol.Open());
  CEdbVol::CRecord record;
  ASSERT_TRUE(vol.ReadRecord(0, 0, record));
  // 0x80 must become U+0080: each byte is widened as it is, without going through a code page.
  EXPECT_EQ(Text(record.FindProperty(0x0002001F)->GetString()), u"AB\u00E9\u0080");
}

TEST(EdbRecord, CompressedRecordsDecodeAndStoredOnesAreCopied) {
  for (bool store_raw : {false, true}) {
    CEdbBuilder builder;
    builder.SetStoreUncompressed(store_raw);
    const int t = builder.AddTable(u"t", 4, kTwoColumns);
    std::u16string text;
    // 2500 characters are 5000 bytes, too many for one page when stored raw, while the constant
    // repetition lets the compressed form shrink into one piece.
    for (int i = 0; i < 500; ++i) text += u"note ";
    builder.AddRecord(t, {Cell({9, 0, 0, 0}), Cell(db_test::Utf16Bytes(text))});
    const std::vector<uint8_t> image = builder.Build();
    CEdbVol vol;
    ASSERT_TRUE(LoadImage(vol.m_image, image));
    ASSERT_TRUE(vol.Open());
    CEdbVol::CRecord record;
    ASSERT_TRUE(vol.ReadRecord(0, 0, record)) << store_raw;
    EXPECT_EQ(Text(record.FindProperty(0x0002001F)->GetString()), text);
    // The compressed form fits one piece; the stored one needs a chain.
    EXPECT_EQ(builder.RecordPieces(0, 0).size() > 1, store_raw);
  }
}

TEST(EdbRecord, NullBitsLeaveColumnsOut) {
  CEdbBuilder builder;
  const std::vector<SEdbColumn> columns = {{0x0001000B, 15, 0, 0, u"a"}, {0x0002000B, 15, 1, 0, u"b"},
                                           {0x00030013, 3, 2, 0, u"c"}, {0x0004001F, 12, 3, 0, u"d"}};
  const int t = builder.AddTable(u"t", 0, columns);
  builder.AddRecord(t, {Null(), Cell({1}), Null(), Null()});
  // The last cell is empty but not null, so it must give a property of zero length, unlike the
  // null one in the record above.
  builder.AddRecord(t, {Cell({1}), Cell({0}), Cell({4, 3, 2, 1}), Cell({})});
  CEdbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, builder.Build()));
  ASSERT_TRUE(vol.Open());
  CEdbVol::CRecord record;
  ASSERT_TRUE(vol.ReadRecord(0, 0, record));
  ASSERT_EQ(record.GetCount(), 1);
  // Null columns leave no placeholder, so the second column is found at index 0.
  EXPECT_EQ(record.properties.data[0]->id, 0x0002000Bu);
  EXPECT_EQ(ValueOf(*record.properties.data[0]), (Bytes{1, 0, 0, 0}));
  ASSERT_TRUE(vol.ReadRecord(0, 1, record));
  ASSERT_EQ(record.GetCount(), 4);
  EXPECT_EQ(ValueOf(*record.properties.data[0]), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(ValueOf(*record.properties.data[1]), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(ValueOf(*record.properties.data[2]), (Bytes{4, 3, 2, 1}));
  EXPECT_EQ(ValueOf(*record.properties.data[3]), Bytes{});
}

}  // namespace
