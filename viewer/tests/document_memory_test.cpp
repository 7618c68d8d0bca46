// A load of a backup that runs out of memory: the user is told that memory
// ran out, never that the backup is damaged, and nothing that the load did
// not get is left out without a word.

#include <gtest/gtest.h>

#include <string>

#include "foundation/sys/localized_string.h"
#include "resources/viewer/strings.h"
#include "testkit/alloc/allocation_probe.h"
#include "testkit/pim_fixture.h"
#include "testkit/sample_backup.h"
#include "viewer/document_core.h"
#include "viewer/reader_refill.h"
#include "viewer/tests/viewer_test_util.h"

namespace {

using testkit::SSampleBackupOptions;
using viewer_test::CTempFolder;
using viewer_test::WriteFileBytes;

// What a load made: the parts a refused request may cost.
struct SLoadOutcome {
  bool ok = false;
  uint32_t messageId = 0;
  EVolumeLoad messages = EVolumeLoad::None;
  EVolumeLoad pim = EVolumeLoad::None;
  int items = 0;
  bool registryWhole = false;
  SRegistryLoadReport registry;
};

// Every key and value of the sample backup's registry is in the tree.
bool RegistryIsWhole(const CRegTree& tree) {
  const CRegTree::CNode& root = tree.GetRoot();
  const CRegTree::CNode* velmora = root.FindPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\Velmora"));
  const CRegTree::CNode* counter = root.FindPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\Velmora\\Counter"));
  const CRegTree::CNode* owner = root.FindPath(CString(u"HKEY_CURRENT_USER\\ControlPanel\\Owner"));
  return velmora && counter && owner && velmora->FindValue(CString(u"Language")) &&
         velmora->FindValue(CString(u"Counter")) && counter->FindValue(CString(u"Step")) &&
         owner->FindValue(CString(u"Name"));
}

class DocumentMemoryTest : public testing::TestWithParam<bool> {};

TEST_P(DocumentMemoryTest, ALoadThatGetsNoMemoryTellsSoAndNeverDamage) {
  viewer_test::UseViewerStrings();
  CTempFolder folder;
  ASSERT_TRUE(folder.ok());
  // A small "pim.vol" beside the sample's files and registry: every part a
  // load reads, with few requests (each is refused in a run of its own).
  SSampleBackupOptions options;
  testkit::SPimTable tasks{u"Tasks Database", 0, {{0x0020001F, testkit::kEdbText}}, {}, {}};
  tasks.records = {{{0x0020001F, testkit::PimText(u"task")}}};
  options.pimVolume = testkit::BuildPimVolume({tasks});
  options.itemIndex = GetParam();
  const std::u16string path = folder.Sub(u"backup.qorbkp");
  ASSERT_TRUE(WriteFileBytes(path, testkit::BuildSampleBackup(options)));
  CFileInfoCore doc;
  SLoadOutcome whole;
  SLoadOutcome outcome;
  auto run = [&] {
    outcome = SLoadOutcome();
    outcome.ok = doc.RunJob(CFileInfoCore::MakeLoadJob());
    outcome.messageId = doc.GetErrorTextId();
    outcome.messages = doc.cedbLoad;
    outcome.pim = doc.edbLoad;
    outcome.items = doc.items.GetItemCount();
    outcome.registry = doc.registryLoad;
  };
  auto prepare = [&] {
    doc.Close();
    ASSERT_TRUE(doc.OpenArchive(CString(path.c_str()), nullptr).ok);
    // Every request of the load on this thread, where the probe refuses.
    doc.storage.SetDecodeThreads(1);
  };
  prepare();
  run();
  outcome.registryWhole = RegistryIsWhole(doc.registryTree);
  whole = outcome;
  ASSERT_TRUE(whole.ok);
  ASSERT_EQ(whole.messages, EVolumeLoad::None);
  ASSERT_EQ(whole.pim, EVolumeLoad::Loaded);
  ASSERT_TRUE(whole.registryWhole);

  size_t failed = 0;
  size_t volumesWithoutMemory = 0;
  const size_t runs = testkit::RefuseEachRequestInTurn(prepare, run, [&](size_t n, bool refused) {
    // Looked at once the probe is gone: the look allocates.
    outcome.registryWhole = RegistryIsWhole(doc.registryTree);
    SCOPED_TRACE("request " + std::to_string(n) + (refused ? " refused" : " (none refused)"));
    if (!outcome.ok) {
      // A failed load says only that memory ran out.
      EXPECT_EQ(outcome.messageId, uint32_t(IDS_OUT_OF_MEMORY));
      ++failed;
      return;
    }
    // A load that succeeds holds everything, but for a volume told to
    // have got no memory.
    EXPECT_EQ(outcome.messages, EVolumeLoad::None);
    EXPECT_TRUE(outcome.pim == EVolumeLoad::Loaded || outcome.pim == EVolumeLoad::OutOfMemory)
        << int(outcome.pim);
    if (outcome.pim == EVolumeLoad::OutOfMemory) ++volumesWithoutMemory;
    EXPECT_EQ(outcome.items, whole.items);
    EXPECT_TRUE(outcome.registryWhole);
    EXPECT_EQ(outcome.registry.valuesNotRead, 0u);
    EXPECT_FALSE(outcome.registry.streamDamaged);
  });
  EXPECT_GT(runs, 0u);
  EXPECT_GT(failed, 0u);
  EXPECT_GT(volumesWithoutMemory, 0u);
  doc.Close();
  viewer_test::ForgetViewerStrings();
}

INSTANTIATE_TEST_SUITE_P(Index, DocumentMemoryTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithItemIndex" : "WithoutItemIndex");
                         });

// A volume that got no memory is told so, not as damaged.
TEST(DocumentMemoryText, AVolumeThatGotNoMemoryIsToldSo) {
  viewer_test::UseViewerStrings();
  SVolumeProblems problems;
  problems.messagesLoad = EVolumeLoad::OutOfMemory;
  problems.pimLoad = EVolumeLoad::OutOfMemory;
  EXPECT_EQ(std::u16string(DescribeVolumeProblems(problems).GetString()),
            std::u16string(LoadLocalizedString(IDS_SMS_VOLUME_NO_MEMORY).GetString()) + u"\n\n" +
                std::u16string(LoadLocalizedString(IDS_PIM_VOLUME_NO_MEMORY).GetString()));
  viewer_test::ForgetViewerStrings();
}

}  // namespace
