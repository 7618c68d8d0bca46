// The download list's rules: screen classes, placeholders in product
// addresses, which components and products download, and the local file
// names taken from the server or the address.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "setup/download_list.h"

namespace {

// Checks the steps from the user's choices to a list of downloads: a screen size becomes a class,
// the class and language fill the product addresses, and ticked products and checked components
// become items. Further tests compare two sets of choices and take local file names from a header
// or an address. Nothing is downloaded here; the functions work on values built in the tests.
TEST(DownloadList, ScreenClasses) {
  struct Case {
    int32_t width, height;
    bool known;
    const char16_t* cls;
  };
  // The shorter side decides, whichever way the screen is turned: 480 and up is vga, so 800x480 is
  // vga and 479x640 is qvga. 240x240 is square, yet 320x320 is qvga. A side of 0 or less gives no
  // class.
  const Case cases[] = {
      {240, 240, true, u"square"}, {320, 320, true, u"qvga"}, {480, 800, true, u"vga"}, {800, 480, true, u"vga"},
      {240, 320, true, u"qvga"},   {479, 640, true, u"qvga"}, {480, 480, true, u"vga"}, {0, 320, false, u""},
      {320, -1, false, u""},
  };
  for (const Case& c : cases) {
    // An unknown size must clear the output, not leave the earlier text in it.
    std::u16string cls = u"stale";
    EXPECT_EQ(GetScreenClass(c.width, c.height, cls), c.known) << c.width << "x" << c.height;
    EXPECT_EQ(cls, c.cls) << c.width << "x" << c.height;
  }
}

TEST(DownloadList, PlaceholdersAreFilledEncodedAndBounded) {
  const std::u16string address = u"http://h/%LANGUAGE%/%SCREEN%/p-%LANGUAGE%.cab";
  EXPECT_EQ(FillAddressPlaceholders(address, u"de", u"vga"), u"http://h/de/vga/p-de.cab");
  // An empty code leaves the placeholder as it is.
  EXPECT_EQ(FillAddressPlaceholders(address, u"", u"qvga"), u"http://h/%LANGUAGE%/qvga/p-%LANGUAGE%.cab");
  // A hostile code cannot add a path, a query or a fragment.
  EXPECT_EQ(FillAddressPlaceholders(u"http://h/%LANGUAGE%.cab", u"../x?a=1#f", u""),
            u"http://h/..%2Fx%3Fa%3D1%23f.cab");
  // Forty characters are more than an address value may have, so the code is cut to
  // kAddressValueChars rather than refused.
  const std::u16string longCode(40, u'a');
  EXPECT_EQ(FillAddressPlaceholders(u"%LANGUAGE%", longCode, u""), std::u16string(kAddressValueChars, u'a'));
  EXPECT_TRUE(AddressNeedsScreen(u"http://h/%SCREEN%.cab"));
  // The placeholder counts only with some text before it; at the very start of the address it does
  // not ask for a screen.
  EXPECT_FALSE(AddressNeedsScreen(u"%SCREEN%.cab"));
  EXPECT_FALSE(AddressNeedsScreen(u"http://h/p.cab"));
}

// A is ticked and has both addresses, B is not ticked, and C is ticked with a first address only.
// A and C both need the screen class, which lets the test count how often it is asked for.
SOtherProducts Products() {
  SOtherProducts products;
  products.Count = 3;
  products.Slots[0].Name = u"A";
  products.Slots[0].Address1 = u"http://h/a-%SCREEN%.cab";
  products.Slots[0].Address2 = u"http://h/a-%LANGUAGE%.ini";
  products.Slots[0].Selected = true;
  products.Slots[1].Name = u"B";
  products.Slots[1].Address1 = u"http://h/b.cab";
  products.Slots[1].Selected = false;
  products.Slots[2].Name = u"C";
  products.Slots[2].Address1 = u"http://h/c-%SCREEN%.cab";
  products.Slots[2].Selected = true;
  return products;
}

TEST(DownloadList, TickedProductsWithTheScreenAskedOnce) {
  int asked = 0;
  // The screen comes through a callback, so it is asked for only when an address needs it. The
  // answer for A is used again for C, which leaves asked at 1.
  const auto items = GetProductDownloads(u"C:\\mgr\\Qor\\", Products(), u"fr", [&] {
    ++asked;
    return std::u16string(u"square");
  });
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(items[0].Name, u"A");
  EXPECT_EQ(items[0].Address1, u"http://h/a-square.cab");
  EXPECT_EQ(items[0].Address2, u"http://h/a-fr.ini");
  // The path is still the bare folder: the file's name is added when the download runs, since the
  // server may supply it.
  EXPECT_EQ(items[0].LocalPath1, u"C:\\mgr\\Qor\\");
  EXPECT_EQ(items[0].LocalPath2, u"C:\\mgr\\Qor\\");
  EXPECT_EQ(items[1].Address1, u"http://h/c-square.cab");
  EXPECT_TRUE(items[1].Address2.empty());
  EXPECT_TRUE(items[1].LocalPath2.empty());
  // An item with an ini file counts two files.
  EXPECT_EQ(CountDownloadFiles(items), 3u);

  // Now A has no placeholder and C, which has one, is no longer ticked. The callback must not run,
  // so asked stays at 1 from the first call.
  SOtherProducts plain = Products();
  plain.Slots[0].Address1 = u"http://h/a.cab";
  plain.Slots[2].Selected = false;
  GetProductDownloads(u"F\\", plain, u"", [&] {
    ++asked;
    return std::u16string();
  });
  EXPECT_EQ(asked, 1);
}

TEST(DownloadList, CheckedComponentsWithAnAddress) {
  // The four records cover a checked one that may not change, a checked one that may, an unchecked
  // one, and a checked one without an address. The last two give no item.
  std::vector<SComponentRecord> records(4);
  records[0].Name = u"fixed";
  records[0].CheckedByDefault = true;
  records[0].Address1 = u"http://h/f.cab";
  records[1].Name = u"ticked";
  records[1].CheckedByDefault = true;
  records[1].MayChange = true;
  records[1].Address1 = u"http://h/t.cab";
  records[1].Address2 = u"http://h/t.ini";
  records[2].Name = u"unticked";
  records[2].MayChange = true;
  records[2].Address1 = u"http://h/u.cab";
  records[3].Name = u"carried";
  records[3].CheckedByDefault = true;
  CComponentsModel model;
  model.Load(records, 0, nullptr);
  const auto items = GetComponentDownloads(u"D\\", model);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Name, u"fixed");
  EXPECT_EQ(items[1].Name, u"ticked");
  EXPECT_EQ(items[1].Address2, u"http://h/t.ini");
  // One file for "fixed" and two for "ticked", which has an ini address as well, make 3.
  EXPECT_EQ(CountDownloadFiles(items), 3u);
}

// The list is built again after Back only when what it comes from changed:
// a component's check state or a product's tick.
TEST(DownloadList, TheSameChoicesGiveTheSameList) {
  std::vector<SComponentRecord> records(2);
  records[0].Name = u"a";
  records[0].MayChange = true;
  records[0].CheckedByDefault = true;
  records[0].Address1 = u"http://h/a.cab";
  records[1].Name = u"b";
  records[1].MayChange = true;
  SWizardChoices first;
  first.components.Load(records, 0, nullptr);
  first.hasProducts = true;
  // Slots 0 and 1 are the ones compared; slot 2 lies beyond this count.
  first.products.Count = 2;
  SWizardChoices same = first;
  EXPECT_TRUE(HaveSameDownloadChoices(first, same));
  SWizardChoices unticked = first;
  // Component 0 starts checked, so one toggle unchecks it and the choices differ.
  unticked.components.Toggle(0);
  EXPECT_FALSE(HaveSameDownloadChoices(first, unticked));
  SWizardChoices product = first;
  product.products.Slots[1].Selected = true;
  EXPECT_FALSE(HaveSameDownloadChoices(first, product));
  SWizardChoices noProducts = first;
  noProducts.hasProducts = false;
  EXPECT_FALSE(HaveSameDownloadChoices(first, noProducts));
  // A slot past the kept products does not count.
  SWizardChoices beyond = first;
  beyond.products.Slots[2].Selected = true;
  EXPECT_TRUE(HaveSameDownloadChoices(first, beyond));
}

// One input and the name it should give (null: none).
struct SNameCase {
  const char16_t* input;
  const char16_t* name;
};

// Both name getters share this signature, so one loop serves them. A null name in a case means the
// getter must return false and leave the output empty.
void ExpectNames(bool (*getName)(const std::u16string&, std::u16string&), std::initializer_list<SNameCase> cases) {
  for (const SNameCase& c : cases) {
    std::u16string name;
    const std::u16string input = c.input;
    EXPECT_EQ(getName(input, name), c.name != nullptr) << std::string(input.begin(), input.end());
    EXPECT_EQ(name, c.name != nullptr ? c.name : u"");
  }
}

// The first part is the disposition type, so a lone "filename=first.cab" gives no name. Device
// names are refused in any letter case, judged by the part before the dot without its trailing
// spaces: "Clock$ .txt" fails, "clock$x.cab" passes. Separators, colons, control characters and a
// final dot refuse the whole name; nothing is stripped to rescue it.
TEST(DownloadList, ContentDispositionNames) {
  ExpectNames(GetContentDispositionFileName,
              {
                  {u"attachment; filename=pkg.cab; size=1", u"pkg.cab"},
                  {u"attachment; filename=\"quoted pkg.cab\"", u"quoted pkg.cab"},
                  {u"attachment; FileName=upper.cab", u"upper.cab"},
                  {u"attachment; filename=..\\x.cab", nullptr},
                  {u"attachment; filename=../x.cab", nullptr},
                  {u"attachment; filename=\"C:x.cab\"", nullptr},
                  {u"attachment; filename=con.cab", nullptr},
                  {u"attachment; filename=CONIN$", nullptr},
                  {u"attachment; filename=conout$.cab", nullptr},
                  {u"attachment; filename=\"Clock$ .txt\"", nullptr},
                  {u"attachment; filename=clock$x.cab", u"clock$x.cab"},
                  {u"attachment; filename=\"a\x01.cab\"", nullptr},
                  {u"attachment; filename=\"\"", nullptr},
                  {u"attachment; filename=a.cab.", nullptr},
                  {u"attachment; filename=QORBAC~1.CAB", nullptr},
                  {u"attachment; filename=\"my~long name.cab\"", u"my~long name.cab"},
                  {u"filename=first.cab", nullptr},
                  {u"attachment", nullptr},
                  {u"", nullptr},
              });
  std::u16string name;
  // The bound is inclusive: kDownloadNameChars characters pass, and one more is refused rather
  // than cut.
  EXPECT_TRUE(GetContentDispositionFileName(u"attachment; filename=" + std::u16string(kDownloadNameChars, u'n'), name));
  EXPECT_FALSE(
      GetContentDispositionFileName(u"attachment; filename=" + std::u16string(kDownloadNameChars + 1, u'n'), name));
}

// The query and fragment go first, then the text after the last slash is taken. In
// "get?f=../../x.cab" the other order would give "x.cab" instead of "get". Escapes are not
// decoded, so "%41.cab" keeps its spelling, while an escaped slash refuses the name.
TEST(DownloadList, AddressNames) {
  ExpectNames(GetAddressFileName, {
                                      {u"http://h/files/pkg200.cab", u"pkg200.cab"},
                                      {u"http://h/a.cab?x=1", u"a.cab"},
                                      {u"http://h/a.cab#part", u"a.cab"},
                                      {u"http://h/get?f=../../x.cab", u"get"},
                                      {u"pkg.cab", u"pkg.cab"},
                                      {u"http://h/files/", nullptr},
                                      {u"http://h/..", nullptr},
                                      {u"http://h/nul", nullptr},
                                      {u"http://h/CONOUT$", nullptr},
                                      {u"http://h/clock$.cab?x=1", nullptr},
                                      {u"http://h/a%2F..%2Fb.cab", nullptr},
                                      {u"http://h/%41.cab", u"%41.cab"},
                                      {u"http://h/PROGRA~1", nullptr},
                                      {u"http://h/a~b.cabinet", u"a~b.cabinet"},
                                  });
}

// A name Windows could take for another file's short name would open that
// file: never a download's name.
TEST(DownloadList, NamesInTheShortNameForm) {
  // The form is at most 8 characters with a tilde and digits at their end, then at most 3 of
  // extension. "QORBAC~1" has 8 and fits, "QORBACK~1" has 9 and does not; "QORBA~12.CABX" fails by
  // its extension of 4.
  const struct {
    const char16_t* name;
    bool shortForm;
  } cases[] = {{u"QORBAC~1.CAB", true}, {u"qorbac~1.cab", true}, {u"PROGRA~1", true},  {u"A~1.C", true},
               {u"~1", true},           {u"QORBACKUP.CAB", false}, {u"QORBA~12.CABX", false},
               {u"QORBACK~1.CAB", false}, {u"a~b.c.d", false},     {u"my~long name.cab", false}};
  for (const auto& c : cases) EXPECT_EQ(IsShortNameForm(c.name), c.shortForm) << std::u16string(c.name).size();
}

}  // namespace
