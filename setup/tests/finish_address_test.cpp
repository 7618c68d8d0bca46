// The finish page's addresses: tick-box combinations, the e-mail encoded
// as one query value, its length bound; the browser's link colours.

#include <gtest/gtest.h>

#include <string>

#include "setup/finish_address.h"

namespace {

// Checks which address the finish page opens, against literal strings, so the order of the query
// keys and each escape are fixed. The address tests go through Address(), which fills an
// SFinishChoices and hands it to GetFinishAddress with both base addresses and product id 47. The
// last test gives texts to ParseLinkColor and looks at both its answer and the colour left in the
// caller's variable.
const std::u16string kWeb = u"https://www.velmora.example";
const std::u16string kSupport = u"https://support.velmora.example";

std::u16string Address(bool updates, bool newsletter, bool products, const std::u16string& email) {
  SFinishChoices choices;
  choices.updates = updates;
  choices.newsletter = newsletter;
  choices.products = products;
  choices.email = email;
  return GetFinishAddress(kWeb, kSupport, 47, choices);
}

TEST(FinishAddress, TickBoxesChooseTheAddress) {
  const std::u16string base = u"https://support.velmora.example/support/installer.asp?product_id=47&email=";
  EXPECT_EQ(Address(true, false, false, u""), base + u"&updates=yes");
  EXPECT_EQ(Address(false, true, false, u"ann@example.org"), base + u"ann%40example.org&newsletter=yes");
  EXPECT_EQ(Address(true, true, true, u"x"), base + u"x&products=yes&updates=yes&newsletter=yes");
  EXPECT_EQ(Address(false, true, true, u"x"), base + u"x&products=yes&newsletter=yes");
  // Products alone leads to the web site without the email; once updates or newsletter is ticked
  // too, the support address is used and products becomes a key.
  EXPECT_EQ(Address(false, false, true, u"ann@example.org"), u"https://www.velmora.example/products");
  EXPECT_EQ(Address(false, false, false, u"ann@example.org"), u"");
}

TEST(FinishAddress, TheEmailCannotAddKeysOrAFragment) {
  const std::u16string base = u"https://support.velmora.example/support/installer.asp?product_id=47&email=";
  EXPECT_EQ(Address(true, false, false, u"a&newsletter=yes#"), base + u"a%26newsletter%3Dyes%23&updates=yes");
  EXPECT_EQ(Address(true, false, false, u"a b\"c%d+e/f?g"), base + u"a%20b%22c%25d%2Be%2Ff%3Fg&updates=yes");
  EXPECT_EQ(Address(true, false, false, u"-._~AZaz09"), base + u"-._~AZaz09&updates=yes");
  // UTF-8 bytes; an unpaired surrogate as U+FFFD.
  EXPECT_EQ(Address(true, false, false, u"\u00e4\u20ac"), base + u"%C3%A4%E2%82%AC&updates=yes");
  EXPECT_EQ(Address(true, false, false, std::u16string(1, char16_t(0xD800))), base + u"%EF%BF%BD&updates=yes");
}

TEST(FinishAddress, OnlyTheFirst1024CharactersOfTheEmailCount) {
  const std::u16string base = u"https://support.velmora.example/support/installer.asp?product_id=47&email=";
  const std::u16string email(1024, u'@');
  std::u16string encoded;
  for (int i = 0; i < 1024; ++i) encoded += u"%40";
  // The bound counts characters before encoding: 1024 at signs become 3072 characters of %40 and
  // none is cut.
  EXPECT_EQ(Address(true, false, false, email), base + encoded + u"&updates=yes");
  EXPECT_EQ(Address(true, false, false, email + u"tail"), base + encoded + u"&updates=yes");
}

TEST(FinishAddress, LinkColoursNeedThreeNumbers) {
  struct SCase {
    const char16_t* text;
    bool parsed;
    SLinkColor color;
  };
  // Rows that fail expect this starting colour back, so a text refused halfway, such as 0,128,
  // must not change any part of it.
  const SLinkColor keep{1, 2, 3};
  for (const SCase& c : {SCase{u"0,128,255", true, {0, 128, 255}}, SCase{u" 10 , 20 ,30 ", true, {10, 20, 30}},
                         SCase{u"0,128", false, keep}, SCase{u"0,128,", false, keep}, SCase{u"0,,255", false, keep},
                         SCase{u"256,0,0", false, keep}, SCase{u"0,0,0,0", false, keep},
                         SCase{u"0x10,0,0", false, keep}, SCase{u"0001,0,0", false, keep}, SCase{u"", false, keep}}) {
    SLinkColor color = keep;
    // Only the first character is printed; for the empty text the range covers the terminating
    // null, so it stays valid.
    EXPECT_EQ(ParseLinkColor(c.text, color), c.parsed) << std::string(c.text, c.text + 1);
    EXPECT_EQ(color.red, c.color.red);
    EXPECT_EQ(color.green, c.color.green);
    EXPECT_EQ(color.blue, c.color.blue);
  }
}

}  // namespace
