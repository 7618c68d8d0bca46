// Formatting of texts, line breaks of build tables, and the message of each
// start result of the phone-connectivity library.

#include <gtest/gtest.h>

#include "platform/connapi/connapi_values.h"
#include "resources/setup/strings.h"
#include "setup/setup_text.h"
#include "setup/startup_messages.h"

namespace {

// Checks the texts the setup shows: formatting with arguments, turning written-out line breaks
// into real ones, and choosing a message for a failed start of the phone library. Each test
// compares results with literal expectations, and none depends on another. In the formats, %s
// takes 16-bit text, as in the wide Windows functions.
TEST(SetupText, FormatsWithTheWideConventions) {
  EXPECT_EQ(FormatText(u"Please select %s language:", u"QOR Backup"), u"Please select QOR Backup language:");
  EXPECT_EQ(FormatText(u"Downloading file %u of %u...", 2u, 5u), u"Downloading file 2 of 5...");
  EXPECT_EQ(FormatText(u"GetLastError() returned 0x%08X", 0x5u), u"GetLastError() returned 0x00000005");
  EXPECT_EQ(FormatText(u"100%% %s", u"done"), u"100% done");
  // A refused format gives nothing rather than a wrong text.
  EXPECT_EQ(FormatText(u"%n"), u"");
}

TEST(SetupText, EscapedLineBreaksBecomeCrLf) {
  struct SCase {
    const char16_t* text;
    const char16_t* expanded;
  };
  // Only the full four-character sequence is replaced. A lone \\r or \\n stays as written, and so
  // does a sequence cut off at the end of the text.
  for (const SCase& c : {SCase{u"QOR\\r\\nBackup", u"QOR\r\nBackup"}, SCase{u"\\r\\n\\r\\n", u"\r\n\r\n"},
                         SCase{u"a\\rb\\nc", u"a\\rb\\nc"}, SCase{u"end\\r\\", u"end\\r\\"},
                         SCase{u"", u""}, SCase{u"plain", u"plain"}})
    EXPECT_EQ(ExpandLineBreaks(c.text), c.expanded);
}

TEST(SetupText, EveryStartResultHasAMessage) {
  struct SCase {
    uint32_t result;
    uint32_t message;
  };
  // Several results share a message: not loaded is told as not found, and values without a case of
  // their own, such as 1, fall back to the general failure to start.
  for (const SCase& c : {SCase{kConnResultInitFailed, IDS_CONNAPI_INIT_FAILED},
                         SCase{kConnResultInitFailedToo, IDS_CONNAPI_INIT_FAILED},
                         SCase{kConnResultVersionNotSupported, IDS_CONNAPI_VERSION},
                         SCase{kConnResultNotFound, IDS_CONNAPI_NOT_FOUND},
                         SCase{kConnResultFunctionMissing, IDS_CONNAPI_FUNCTION_MISSING},
                         SCase{kConnResultNotLoaded, IDS_CONNAPI_NOT_FOUND},
                         SCase{0x80100042u, IDS_CONNAPI_INIT_FAILED}, SCase{1u, IDS_CONNAPI_INIT_FAILED}})
    EXPECT_EQ(GetConnApiStartupMessageId(c.result), c.message) << std::hex << c.result;
}

}  // namespace
