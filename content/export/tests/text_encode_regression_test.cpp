// Faults of the text encoders found by fuzzing, each kept as a case.

#include <gtest/gtest.h>

#include <string>

#include "content/export/text_encode.h"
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
    // A first line with too little room left for one character starts the
    // words on a continuation line instead of passing 76 characters.
    {"TwoByteCharacterJustFits", u"\u00e9", 60, "=?utf-8?B?w6k=?=", 76},
    {"TwoByteCharacterNoRoom", u"\u00e9", 61, "\r\n =?utf-8?B?w6k=?=", 17},
    {"FourByteCharacterNoRoom", u"\U0001F600", 57, "\r\n =?utf-8?B?8J+YgA==?=", 21},
    {"LineAlreadyFull", u"ab\u00e9", 80, "\r\n =?utf-8?B?YWLDqQ==?=", 21},
};

INSTANTIATE_TEST_SUITE_P(TextEncode, EncodeHeaderWordsLastLine, testing::ValuesIn(kLastLineCases),
                         [](const testing::TestParamInfo<SLastLineCase>& info) { return info.param.label; });

}  // namespace
