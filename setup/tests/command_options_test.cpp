// The "name=value" switches and the language code start-up goes with.

#include <gtest/gtest.h>

#include <vector>

#include "setup/command_options.h"

namespace {

using Args = std::vector<std::u16string>;

// Both tests walk a table of argument lists whose first entry is the program itself and is not
// searched. An argument matches when the text before its first "=" is a beginning of the key:
// "-lang" and even an empty name match "-language", "-languages" does not. The first match wins.
// The second test passes such values through the start-up choice.
TEST(CommandOptions, TheArgumentsKeyIsMatchedAgainstTheStartOfTheName) {
  struct SCase {
    Args args;
    bool found;
    const char16_t* value;
  };
  const SCase cases[] = {
      {{u"QorSetup.exe", u"-language=de"}, true, u"de"},
      {{u"QorSetup.exe", u"-lang=de"}, true, u"de"},
      {{u"QorSetup.exe", u"-LANGUAGE=de"}, false, u""},
      {{u"QorSetup.exe", u"-languages=de"}, false, u""},
      {{u"QorSetup.exe", u"-language"}, false, u""},
      {{u"QorSetup.exe", u"=x"}, true, u"x"},
      {{u"QorSetup.exe", u"-language=a=b"}, true, u"a=b"},
      {{u"QorSetup.exe", u"-language="}, true, u""},
      {{u"QorSetup.exe", u"-l=first", u"-language=second"}, true, u"first"},
      {{u"QorSetup.exe", u"/x", u"-language=second"}, true, u"second"},
      {{u"-language=program"}, false, u""},
      {{}, false, u""},
  };
  for (const SCase& c : cases) {
    // A leftover text shows that a failed search empties the output.
    std::u16string value = u"stale";
    EXPECT_EQ(GetCommandLineOption(c.args, u"-language", value), c.found) << c.args.size();
    EXPECT_EQ(value, c.value);
  }
}

TEST(CommandOptions, OnlyAValidCodeFromTheSwitchIsKept) {
  struct SCase {
    Args args;
    bool autoDetect;
    std::u16string code;
  };
  // Validity is a matter of form: "gr" passes, and 32 characters pass where 33 do not. A refused
  // code gives u"en" with autoDetect on and an empty code with it off.
  const SCase cases[] = {
      {{u"s", u"-language=de"}, true, u"de"},
      {{u"s", u"-language=gr"}, false, u"gr"},
      {{u"s", u"-language=zh_TW-2"}, false, u"zh_TW-2"},
      {{u"s", u"-language=x/y"}, true, u"en"},
      {{u"s", u"-language=x/y"}, false, u""},
      {{u"s", u"-language=..\\de"}, false, u""},
      {{u"s", u"-language="}, true, u"en"},
      {{u"s", u"-language=" + std::u16string(33, u'a')}, false, u""},
      {{u"s", u"-language=" + std::u16string(32, u'a')}, false, std::u16string(32, u'a')},
      // A NUL inside the value: the code is refused whole, not cut there.
      {{u"s", std::u16string(u"-language=de\0x", 14)}, false, u""},
      {{u"s", std::u16string(u"-language=de\0", 13)}, true, u"en"},
      {{u"s"}, true, u"en"},
      {{u"s"}, false, u""},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(PickStartupLanguageCode(c.args, c.autoDetect, u"en"), c.code) << c.args.size() << c.autoDetect;
}

}  // namespace
