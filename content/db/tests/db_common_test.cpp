/*
 * Checks that properties turn raw bytes into text and times, and that a record finds a property by
 * its full 32-bit id. Bytes go in through Set and come back through a typed getter, which must
 * cope with lengths that do not suit its type. In a record, the order of appending decides which
 * of two equal ids is found.
 */
#include "content/db/db_common.h"

#include <gtest/gtest.h>

#include "content/db/tests/db_test_util.h"

namespace {

using db_test::Text;

struct SStringCase {
  const char* what;
  std::vector<uint8_t> bytes;
  std::u16string expected;
};

class PropertyGetString : public ::testing::TestWithParam<SStringCase> {};

TEST_P(PropertyGetString, ReadsUnitsUpToTheFirstZero) {
  CDbCommon::CProperty property;
  ASSERT_TRUE(property.Set(0x0001001F, GetParam().bytes.data(), GetParam().bytes.size()));
  EXPECT_EQ(Text(property.GetString()), GetParam().expected);
}

// Units are stored low byte first, so {0xA9, 0x03} reads as 0x03A9. In a_zero_b the second unit is
// zero and ends the text before 'B'.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyGetString,
    ::testing::Values(SStringCase{"empty", {}, u""},
                      SStringCase{"a_zero_b", {'A', 0, 0, 0, 'B', 0}, u"A"},
                      SStringCase{"no_terminator", {'H', 0, 'i', 0}, u"Hi"},
                      SStringCase{"odd_last_byte_is_low_byte", {'H', 0, 'i'}, u"Hi"},
                      SStringCase{"high_bytes_kept", {0xA9, 0x03, 0xE9, 0x00}, u"\u03A9\u00E9"},
                      SStringCase{"leading_zero", {0, 0, 'x', 0}, u""}),
    [](const ::testing::TestParamInfo<SStringCase>& info) { return std::string(info.param.what); });

TEST(PropertyGetFileTime, TakesExactlyEightBytes) {
  CDbCommon::CProperty property;
  const uint8_t eight[8] = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
  ASSERT_TRUE(property.Set(0x00010040, eight, 8));
  EXPECT_EQ(property.GetFileTime(), 0x0123456789ABCDEFull);
  ASSERT_TRUE(property.Set(0x00010040, eight, 4));
  // Too few bytes give 0, not a time built from the half that is there.
  EXPECT_EQ(property.GetFileTime(), 0u);
  ASSERT_TRUE(property.Set(0x00010040, eight, 0));
  EXPECT_EQ(property.GetFileTime(), 0u);
}

TEST(Record, FindPropertyComparesTheWholeIdentifier) {
  CDbCommon::CRecord record;
  const uint8_t v[4] = {1, 2, 3, 4};
  // The ids share the upper half 0x0001, so matching on that half alone would return the wrong
  // property for 0x00010003. The repeated id shows that the earliest match wins.
  for (uint32_t id : {0x00010013u, 0x00010003u, 0x00010013u}) {
    auto* p = new CDbCommon::CProperty();
    ASSERT_TRUE(p->Set(id, v, id == 0x00010003u ? 2 : 4));
    ASSERT_TRUE(record.Append(p));
  }
  ASSERT_EQ(record.GetCount(), 3);
  EXPECT_EQ(record.FindProperty(0x00010003), record.properties.data[1]);
  EXPECT_EQ(record.FindProperty(0x00010013), record.properties.data[0]);
  EXPECT_EQ(record.FindProperty(0x00010000), nullptr);
  record.Clear();
  EXPECT_EQ(record.GetCount(), 0);
  EXPECT_EQ(record.FindProperty(0x00010013), nullptr);
  EXPECT_FALSE(record.Append(nullptr));
}

}  // namespace
