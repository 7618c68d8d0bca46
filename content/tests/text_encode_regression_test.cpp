// Faults of the text encoders found by fuzzing, each kept as a case.

#include <gtest/gtest.h>

#include <string>

#include "content/text_encode.h"
#include "foundation/string.h"

namespace {

// The length of the last line must be reported for every text, also for
// one that gives no encoded word at all.
struct SLastLineCase {
  const char* label;
  std::u16string text;
  int used;
  std::string out;
  int lastLine;
};

class EncodeHeaderWordsLastLine : public testing::TestWithParam<SLastLineCase> {};

TEST_P(EncodeHeaderWordsLastLine, IsTheLengthOfTheLastLine) {
  const SLastLineCase& c = GetParam();
  int last = -1;
  EXPECT_EQ(EncodeHeaderWords(CString(c.text.c_str(), int(c.text.size())), c.used, &last), c.out);
  EXPECT_EQ(last, c.lastLine);
}

const SLastLineCase kLastLineCases[] = {
    {"EmptyAfterHeaderName", u"", 9, "", 9},
    {"EmptyAtLineStart", u"", 0, "", 0},
    {"OneWord", u"\u00e9", 9, "=?utf-8?B?w6k=?=", 25},
};

INSTANTIATE_TEST_SUITE_P(TextEncode, EncodeHeaderWordsLastLine, testing::ValuesIn(kLastLineCases),
                         [](const testing::TestParamInfo<SLastLineCase>& info) { return info.param.label; });

}  // namespace
