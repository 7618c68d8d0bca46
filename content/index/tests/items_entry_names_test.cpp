// Names within a folder are unique without regard to case; the same name in
// another folder is another entry. A duplicate stays in the item array only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/index/items_list.h"
#include "testkit/index_writer.h"
#include "testkit/memory_stream.h"
#include "testkit/param_name.h"

namespace {

// Two files written one after the other, each behind a record for its folder.
struct SNameCase {
  const char* name;
  std::u16string firstFolder;
  std::u16string first;
  std::u16string secondFolder;
  std::u16string second;
  // Whether the second file gets an owner folder.
  bool secondPlaced;
};

// Rows marked false differ at most in case, in the folder or the name. The row with neighbours of
// the letters guards against folding by one bit: @ (0x40) and ` (0x60) are 0x20 apart just like A
// and a, yet are different characters. The long names agree in 16 units and differ in the 17th, so
// a comparison that stops early would drop the second one.
const SNameCase kNameCases[] = {
    {"SameNameSameFolder", u"\\a", u"x.txt", u"\\a", u"x.txt", false},
    {"AsciiCaseSameFolder", u"\\a", u"Read.Me", u"\\a", u"rEAD.mE", false},
    {"LatinOneCaseSameFolder", u"\\a", u"\u00C4rger", u"\\a", u"\u00E4rger", false},
    {"LatinExtendedCaseSameFolder", u"\\a", u"\u0100b", u"\\a", u"\u0101b", false},
    {"FolderSpelledOtherwise", u"\\Docs", u"x.txt", u"\\DOCS", u"X.TXT", false},
    {"SameNameOtherFolder", u"\\a", u"x.txt", u"\\b", u"x.txt", true},
    {"OtherLetterBeyondAscii", u"\\a", u"\u00C4rger", u"\\a", u"\u00C5rger", true},
    {"LongerName", u"\\a", u"x.txt", u"\\a", u"x.txt2", true},
    {"ThornCaseSameFolder", u"\\a", u"\u00DEs", u"\\a", u"\u00FEs", false},
    {"LongAsciiCaseSameFolder", u"\\a", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ.Txt", u"\\a",
     u"abcdefghijklmnopqrstuvwxyz.tXT", false},
    {"AsciiAndLatinOneInOneRunSameFolder", u"\\a", u"Ab\u00C4dEfGh", u"\\a", u"aB\u00E4DeFgH", false},
    {"NeighboursOfTheLettersAreNoCase", u"\\a", u"@[x]@[", u"\\a", u"`{x}`{", true},
    {"LongNamesDifferingInTheLastUnit", u"\\a", u"abcdefghijklmnop1", u"\\a", u"ABCDEFGHIJKLMNOP2", true},
};

class ItemsEntryNamesTest : public testing::TestWithParam<SNameCase> {};

TEST_P(ItemsEntryNamesTest, PlacesOrDropsTheSecondEntry) {
  const SNameCase& c = GetParam();
  // Both files carry the same 36 zero bytes, so nothing but folder and name tells them apart.
  const std::vector<uint8_t> find(36, 0);
  testkit::CIndexWriter w;
  w.BeginLiBG();
  w.Folder(c.firstFolder);
  w.File(c.first, find);
  w.Folder(c.secondFolder);
  w.File(c.second, find);
  w.End();
  testkit::CMemoryStream stream(w.Bytes());
  CItemsList list;
  ASSERT_TRUE(list.Load(nullptr, &stream, 2));
  // Folder, file, folder, file: the second folder record makes an item of its own even when it
  // names the same folder. The files are therefore items 1 and 3.
  ASSERT_EQ(list.GetItemCount(), 4);
  auto* first = static_cast<CItemsList::CTreeEntryItem*>(list.GetItem(1));
  auto* second = static_cast<CItemsList::CTreeEntryItem*>(list.GetItem(3));
  ASSERT_NE(first->GetOwner(), nullptr);
  EXPECT_EQ(first->GetOwner(), list.FindFilesFolder(c.firstFolder.c_str()));
  if (c.secondPlaced) {
    ASSERT_NE(second->GetOwner(), nullptr);
    EXPECT_EQ(second->GetOwner(), list.FindFilesFolder(c.secondFolder.c_str()));
  } else {
    EXPECT_EQ(second->GetOwner(), nullptr);
  }
  // Counts from the folders' side as well, since a missing owner alone would not show that the
  // entry is absent from the folder's list. One level is enough, as the folders of the table all
  // lie directly below the root.
  int linked = 0;
  for (auto* f = list.GetFilesRoot()->GetFirstChild(); f; f = f->GetNextSibling())
    for (auto* e = f->GetFirstEntry(); e; e = e->GetNextEntry()) ++linked;
  EXPECT_EQ(linked, c.secondPlaced ? 2 : 1);
}

// The names of a folder stay known while its table grows many times.
TEST(ItemsEntryNamesGrowth, EveryNameAgainInCapitalsIsADuplicate) {
  constexpr int kNames = 5000;
  const std::vector<uint8_t> find(36, 0);
  testkit::CIndexWriter w;
  w.BeginLiBG();
  w.Folder(u"\\a");
  // The number makes each name unique: 27 gives name_b27 and NAME_b27. The letter after the
  // underscore stays small in both spellings, so they differ in the prefix alone.
  auto nameOf = [](int i, bool capitals) {
    std::u16string name = (capitals ? u"NAME_" : u"name_") + std::u16string(1, char16_t(u'a' + i % 26));
    for (char c : std::to_string(i)) name += char16_t(c);
    return name;
  };
  // All small spellings come first, so that the second loop looks up each name after the table has
  // taken in all 5000.
  for (int i = 0; i < kNames; ++i) w.File(nameOf(i, false), find);
  for (int i = 0; i < kNames; ++i) w.File(nameOf(i, true), find);
  w.End();
  testkit::CMemoryStream stream(w.Bytes());
  CItemsList list;
  ASSERT_TRUE(list.Load(nullptr, &stream, 2));
  // One folder and 10000 files; the folder is item 0, so the files start at 1.
  ASSERT_EQ(list.GetItemCount(), 2 * kNames + 1);
  int placed = 0;
  for (int i = 1; i <= 2 * kNames; ++i)
    placed += static_cast<CItemsList::CTreeEntryItem*>(list.GetItem(i))->GetOwner() != nullptr;
  EXPECT_EQ(placed, kNames);
  // None of the later 5000 may have an owner. With 5000 placed in total, this means that every
  // first spelling was placed.
  for (int i = kNames + 1; i <= 2 * kNames; ++i)
    ASSERT_EQ(static_cast<CItemsList::CTreeEntryItem*>(list.GetItem(i))->GetOwner(), nullptr) << i;
}

INSTANTIATE_TEST_SUITE_P(Table, ItemsEntryNamesTest, testing::ValuesIn(kNameCases),
                         testkit::SParamName());

}  // namespace
