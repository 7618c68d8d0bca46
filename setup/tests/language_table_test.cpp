// The language table: records, bounds of the count, codes.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/endian.h"
#include "setup/language_table.h"

namespace {

// A table of count (as written) and the given records.
std::vector<uint8_t> Table(uint32_t count, const std::vector<SLanguageRecord>& records, size_t extra = 0) {
  // The zero fill gives codes shorter than four units their closing NUL. The count is written as
  // given, whatever the number of records, so that tests can make the two disagree.
  std::vector<uint8_t> bytes(4 + records.size() * kLanguageRecordSize + extra, 0);
  WriteLe32(bytes.data(), count);
  for (size_t i = 0; i < records.size(); ++i) {
    uint8_t* record = bytes.data() + 4 + i * kLanguageRecordSize;
    // The limit of four units keeps a longer code from running into the ids, which start at offset
    // 8.
    for (size_t c = 0; c < records[i].Code.size() && c < 4; ++c) WriteLe16(record + 2 * c, records[i].Code[c]);
    WriteLe32(record + 8, records[i].WelcomeFileId);
    WriteLe32(record + 12, records[i].EulaFileId);
    WriteLe32(record + 16, records[i].StringsFileId);
  }
  return bytes;
}

const std::vector<SLanguageRecord> kThree = {
    {u"en", 768, 1024, 1280}, {u"ru", 769, 1025, 1281}, {u"de", 770, 1026, 1282}};

TEST(LanguageTable, RecordsAreReadInOrder) {
  // Seven bytes after the last record are allowed; only too few bytes make a table fail.
  const std::vector<uint8_t> bytes = Table(3, kThree, 7);
  std::vector<SLanguageRecord> records;
  ASSERT_TRUE(ParseLanguageTable(bytes.data(), bytes.size(), records));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].Code, u"de");
  EXPECT_EQ(records[2].WelcomeFileId, 770u);
  EXPECT_EQ(records[2].EulaFileId, 1026u);
  EXPECT_EQ(records[2].StringsFileId, 1282u);
  EXPECT_EQ(FindLanguageRecord(records, u"de"), 2);
  EXPECT_EQ(FindLanguageRecord(records, u"DE"), -1);
  EXPECT_EQ(FindLanguageRecord(records, u"gr"), -1);
  EXPECT_EQ(FindLanguageRecord(records, u""), -1);
}

TEST(LanguageTable, ACountBeyondTheBytesIsRefused) {
  // The record put in beforehand shows that a refused table leaves the list empty.
  std::vector<SLanguageRecord> records{{u"xx", 1, 2, 3}};
  // 4 is one record too many. The others catch a size computed in 32 bits: with records of 20
  // bytes, 0x0CCCCCCD * 20 is 2^32 + 4, which wraps to 4 and would seem to fit.
  for (uint32_t count : {4u, 0x80000000u, 0xFFFFFFFFu, 0x0CCCCCCDu}) {
    const std::vector<uint8_t> bytes = Table(count, kThree);
    EXPECT_FALSE(ParseLanguageTable(bytes.data(), bytes.size(), records)) << count;
    EXPECT_TRUE(records.empty());
  }
  // The last record one byte short.
  std::vector<uint8_t> bytes = Table(3, kThree);
  bytes.pop_back();
  EXPECT_FALSE(ParseLanguageTable(bytes.data(), bytes.size(), records));
  // Fewer than four bytes cannot hold even the count.
  for (size_t size : {0, 1, 3}) EXPECT_FALSE(ParseLanguageTable(bytes.data(), size, records)) << size;
  EXPECT_FALSE(ParseLanguageTable(nullptr, 100, records));
  // A count of zero is a valid table without records, so an empty list alone does not mean
  // failure; the return value does.
  const std::vector<uint8_t> empty = Table(0, {});
  EXPECT_TRUE(ParseLanguageTable(empty.data(), empty.size(), records));
  EXPECT_TRUE(records.empty());
}

TEST(LanguageTable, CodesEndAtTheirNulOrAfterFourUnits) {
  // The second code fills all four of its units, so the welcome id follows it directly. A reader
  // that looked for a NUL would take the id's low half, 4, as a fifth unit.
  std::vector<uint8_t> bytes = Table(2, {{u"pt", 1, 2, 3}, {u"abcd", 4, 5, 6}});
  // Units after the NUL of "pt" are not part of the code.
  WriteLe16(bytes.data() + 4 + 6, u'z');
  std::vector<SLanguageRecord> records;
  ASSERT_TRUE(ParseLanguageTable(bytes.data(), bytes.size(), records));
  EXPECT_EQ(records[0].Code, u"pt");
  // Four units without a NUL: the code stops there, before the ids.
  EXPECT_EQ(records[1].Code, u"abcd");
  EXPECT_EQ(records[1].WelcomeFileId, 4u);
}

}  // namespace
