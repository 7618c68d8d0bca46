// The arena's helper thread: it hands over zeroed blocks of large pages,
// stops when asked, and a large load run with it gives every item in its
// place and leaves no thread behind, also when the load fails half-way.
// Built on its own under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "content/index/items_list.h"
#include "content/index/page_prefaulter.h"
#include "foundation/sys/cpu.h"
#include "testkit/index_writer.h"
#include "testkit/memory_stream.h"

namespace {

TEST(PagePrefaulter, HandsOverZeroedBlocksAheadAndStopsItsThread) {
  if (JyxGetUsableProcessorCount() < 2) GTEST_SKIP() << "one processor: no thread starts";
  CPagePrefaulter prefaulter;
  std::vector<void*> taken;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (taken.size() < size_t(CPagePrefaulter::kAhead + 2) && std::chrono::steady_clock::now() < deadline) {
    if (void* block = prefaulter.Take())
      taken.push_back(block);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(taken.size(), size_t(CPagePrefaulter::kAhead + 2));
  EXPECT_EQ(CPagePrefaulter::GetLiveThreadCount(), 1);
  EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), taken.size());
  for (void* block : taken) {
    auto* bytes = static_cast<unsigned char*>(block);
    EXPECT_EQ(uintptr_t(block) % JyxGetPageBlockAlignment(CPagePrefaulter::kBlockBytes), 0u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[CPagePrefaulter::kBlockBytes - 1], 0);
    std::memset(bytes, 0x11, CPagePrefaulter::kBlockBytes);
  }
  void* left[CPagePrefaulter::kAhead];
  const int count = prefaulter.Stop(left);
  EXPECT_LE(count, CPagePrefaulter::kAhead);
  EXPECT_EQ(CPagePrefaulter::GetLiveThreadCount(), 0);
  for (int i = 0; i < count; ++i) taken.push_back(left[i]);
  for (void* block : taken) JyxFreePages(block, CPagePrefaulter::kBlockBytes);
  // Taking again starts a thread again; the destructor stops it.
  prefaulter.Take();
}

constexpr int kFolders = 40;
constexpr int kFilesPerFolder = 800;  // some 4 MiB of items: past the small blocks into large ones

std::vector<uint8_t> LargeIndex() {
  testkit::CIndexWriter w;
  w.BeginLiB2(true);
  std::vector<uint8_t> find(36, 0);
  uint32_t position = 16;
  for (int f = 0; f < kFolders; ++f) {
    const std::string folder = "\\Data\\d" + std::to_string(f);
    w.Folder(std::u16string(folder.begin(), folder.end()), position++);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      find[32] = uint8_t(i);
      const std::string name = "file" + std::to_string(i) + ".dat";
      w.File(std::u16string(name.begin(), name.end()), find, position++);
    }
  }
  w.End();
  return w.Bytes();
}

// Every record became its item, in order, placed in its folder.
void ExpectEveryItem(const CItemsList& list) {
  ASSERT_EQ(list.GetItemCount(), kFolders * (kFilesPerFolder + 1));
  int at = 0;
  for (int f = 0; f < kFolders; ++f) {
    auto* folder = static_cast<const CItemsList::CTreeItem*>(list.GetItem(at++));
    const std::string narrow = "\\Data\\d" + std::to_string(f);
    const std::u16string path(narrow.begin(), narrow.end());
    ASSERT_EQ(folder->GetPath(), CString(path.c_str())) << f;
    const CItemsList::CTreeItem* node = list.FindFilesFolder(path.c_str());
    ASSERT_NE(node, nullptr) << f;
    for (int i = 0; i < kFilesPerFolder; ++i) {
      auto* file = static_cast<const CItemsList::CDirectoryEntryItem*>(list.GetItem(at++));
      const std::string name = "file" + std::to_string(i) + ".dat";
      ASSERT_EQ(file->GetName(), CString(std::u16string(name.begin(), name.end()).c_str())) << f << " " << i;
      ASSERT_EQ(file->GetFindData()[32], uint8_t(i));
      ASSERT_EQ(file->GetRecordPosition(), uint32_t(16 + at - 1));
      ASSERT_EQ(file->GetOwner(), node) << f << " " << i;
    }
  }
}

// Loads bytes into list (Load's result), expecting expectedStarts helper
// threads to start during the load (none with one processor) and none to
// run when Load returns.
bool LoadWithHelper(CItemsList& list, const std::vector<uint8_t>& bytes, int expectedStarts) {
  testkit::CMemoryStream stream(bytes);
  const int started = CPagePrefaulter::GetStartedThreadCount();
  const bool loaded = list.Load(nullptr, &stream, 2);
  if (JyxGetUsableProcessorCount() < 2) expectedStarts = 0;
  EXPECT_EQ(CPagePrefaulter::GetStartedThreadCount(), started + expectedStarts);
  EXPECT_EQ(CPagePrefaulter::GetLiveThreadCount(), 0);
  return loaded;
}

TEST(ItemsListPrefaulting, ALargeLoadKeepsEveryItemAndLeavesNoThread) {
  const std::vector<uint8_t> bytes = LargeIndex();
  CItemsList list;
  ASSERT_TRUE(LoadWithHelper(list, bytes, 1));
  ExpectEveryItem(list);
  // Loaded again after Clear: the same items in the memory the first load
  // used, which needs no fresh block and so no helper.
  const size_t held = list.GetHeldBytes();
  list.Clear();
  ASSERT_TRUE(LoadWithHelper(list, bytes, 0));
  EXPECT_EQ(list.GetHeldBytes(), held);
  ExpectEveryItem(list);
}

TEST(ItemsListPrefaulting, ALoadThatFailsLateLeavesNoThreadAndAnEmptyList) {
  std::vector<uint8_t> bytes = LargeIndex();
  bytes.resize(bytes.size() - 20);  // the last records and the end tag missing
  CItemsList list;
  EXPECT_FALSE(LoadWithHelper(list, bytes, 1));
  EXPECT_EQ(list.GetFailure(), EItemsFailure::Unreadable);
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetFilesRoot(), nullptr);
}

}  // namespace
