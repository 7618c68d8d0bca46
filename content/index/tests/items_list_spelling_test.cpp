// A registry key whose folder path holds non-ASCII units once freed a folder
// node that the tree had already adopted (found by fuzzing). Loading it must
// leave a list that clears and destroys cleanly, and give the results the
// record grammar says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/index/items_list.h"
#include "content/stream_ids.h"
#include "testkit/memory_stream.h"

namespace {

const uint8_t kIndex[] = {
    0x4c, 0x69, 0x42, 0x32, 0x4c, 0x68, 0x64, 0x49, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4c,
    0x68, 0x64, 0x45, 0x4c, 0x69, 0x49, 0x54, 0x05, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00,
    0x00, 0x80, 0x0d, 0x00, 0x00, 0x00, 0x53, 0x00, 0x6f, 0x00, 0x66, 0x00, 0x74, 0x00, 0x77, 0x00, 0x61,
    0x00, 0x72, 0x00, 0x61, 0xfe, 0x8f, 0x77, 0xff, 0x7f, 0x00, 0x00, 0x73, 0x00, 0x74, 0x00, 0x00, 0x00,
    0x4c, 0x69, 0x49, 0x54, 0x06, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x43,
    0x00, 0x68, 0x00, 0x69, 0x00, 0x6c, 0x00, 0x64, 0x88, 0x00, 0x00, 0x4c, 0x69, 0x49, 0x54, 0x07, 0x01,
    0x00, 0x00, 0x8e, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x4e, 0x00, 0x61, 0x00, 0x6d, 0x00, 0x65,
    0x00, 0x00, 0x00, 0x5a, 0x5a, 0x5a, 0x5a, 0x4c, 0x69, 0x49, 0x54, 0x07, 0x01, 0x00, 0x00, 0xb4, 0x00,
    0x19, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x43, 0x00, 0x6f, 0x00, 0x75, 0x00, 0x6e, 0x00, 0x74,
    0x00, 0x00, 0x00, 0x5a, 0x5a, 0x5a, 0x4c, 0x69, 0x45, 0x4e};

// The fourth record's string count (0x50000 units) runs past the stream's
// end: the load fails as unreadable, and the list is empty afterwards.
TEST(ItemsListSpelling, RegistryKeyUnderNonAsciiFolderKeepsTheTreeSound) {
  std::vector<uint8_t> bytes(kIndex, kIndex + sizeof(kIndex));
  CItemsList list;
  testkit::CMemoryStream first(bytes.data(), uint32_t(bytes.size()));
  EXPECT_FALSE(list.Load(nullptr, &first, STREAM_ID_VOLUME_10));
  EXPECT_EQ(list.GetFailure(), EItemsFailure::Unreadable);
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetRegistryRoot(), nullptr);
  testkit::CMemoryStream second(bytes.data(), uint32_t(bytes.size()));
  EXPECT_FALSE(list.Load(nullptr, &second, STREAM_ID_VOLUME_10));
  EXPECT_EQ(list.GetItemCount(), 0);
}

// The same records up to the damaged one, then the end: the folder (its
// subkey holds a NUL unit, so the tree names it by the units before it)
// takes the key and the value, and the tree stays sound through a second
// load and Clear (ASan checks every node reached).
TEST(ItemsListSpelling, RecordsBeforeTheDamageLoadUnderTheFolder) {
  std::vector<uint8_t> bytes(kIndex, kIndex + sizeof(kIndex));
  const uint8_t item[] = {0x4c, 0x69, 0x49, 0x54};
  auto at = bytes.begin();
  for (int i = 0; i < 4; ++i) at = std::search(i == 0 ? at : at + 1, bytes.end(), item, item + 4);
  ASSERT_NE(at, bytes.end());
  bytes.erase(at, bytes.end());
  for (uint8_t b : {0x4c, 0x69, 0x45, 0x4e}) bytes.push_back(b);
  CItemsList list;
  testkit::CMemoryStream first(bytes.data(), uint32_t(bytes.size()));
  ASSERT_TRUE(list.Load(nullptr, &first, STREAM_ID_VOLUME_10));
  ASSERT_EQ(list.GetItemCount(), 3);
  const CItemsList::CTreeItem* folder =
      list.FindRegistryFolder(u"\\REG:\\HKEY_USERS\\Softwar\ufe61\u778f\u7fff");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder, list.GetItem(0));
  auto* key = static_cast<const CItemsList::CTreeEntryItem*>(list.GetItem(1));
  auto* value = static_cast<const CItemsList::CTreeEntryItem*>(list.GetItem(2));
  EXPECT_EQ(key->GetOwner(), folder);
  EXPECT_EQ(value->GetOwner(), folder);
  EXPECT_EQ(std::u16string(key->GetName().GetString()), u"Chil\u8864");
  ASSERT_EQ(folder->GetFirstEntry(), value);
  EXPECT_EQ(std::u16string(value->GetName().GetString()), u"Name");
  testkit::CMemoryStream second(bytes.data(), uint32_t(bytes.size()));
  ASSERT_TRUE(list.Load(nullptr, &second, STREAM_ID_VOLUME_10));
  EXPECT_EQ(list.GetItemCount(), 6);
  std::vector<const CItemsList::CTreeItem*> work{list.GetRegistryRoot()};
  int folders = 0;
  while (!work.empty()) {
    const CItemsList::CTreeItem* item = work.back();
    work.pop_back();
    ++folders;
    EXPECT_GE(item->GetPath().GetLength(), 1);
    for (auto* c = item->GetFirstChild(); c; c = c->GetNextSibling()) work.push_back(c);
  }
  EXPECT_EQ(folders, 3);  // \REG:, HKEY_USERS and the folder, once
  list.Clear();
  EXPECT_EQ(list.GetItemCount(), 0);
}

}  // namespace
