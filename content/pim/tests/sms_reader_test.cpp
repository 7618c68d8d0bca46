// CSmsReader over CEDB volumes made by testkit: the text-message account,
// the folder tree with its cycles cut, messages placed into folders or the
// repaired-items folder, and recipient blocks read only inside their size.

#include "content/pim/sms_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "content/db/cedb_volume.h"
#include "content/tests/content_test_util.h"
#include "testkit/alloc/allocation_probe.h"
#include "testkit/sms_fixture.h"

namespace {

using content_test::Narrow;
using testkit::CSmsVolumeBuilder;
using testkit::SSmsStandardIds;

// The bytes are copied into the volume's buffer, so a caller may pass a temporary image, as the
// tests here do.
bool OpenVolume(CCeDbVol& volume, const std::vector<uint8_t>& image) {
  if (!volume.m_image.SetSize(image.size())) return false;
  std::copy(image.begin(), image.end(), volume.m_image.data);
  return volume.Open();
}

std::string Show(const CString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    // Carriage return and line feed are escaped as well, so a message of several lines stays on
    // one line of the dump.
    if (c >= 32 && c < 127) {
      out += char(c);
    } else {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
      out += buf;
    }
  }
  return out;
}

// Eight digits with leading zeros, so an id of 0 prints as 00000000 and ids line up in the dumps.
std::string Hex(uint32_t v) {
  char buf[12];
  snprintf(buf, sizeof buf, "%08X", unsigned(v));
  return buf;
}

// Each text comes with a leading blank and brackets, ready to follow the folder's name. A folder
// without messages adds nothing.
std::string Messages(const CSmsReader::CSmsFolder& folder) {
  std::string out;
  for (int i = 0; i < folder.m_messages.count; ++i) out += " [" + Show(folder.m_messages.data[i]->GetText()) + "]";
  return out;
}

// depth is bounded so that a tree that kept a cycle shows as "..." instead
// of running away.
void DumpTree(const CSmsReader::CSmsFolder& folder, int depth, std::string& out) {
  out += std::string(size_t(depth) * 2, ' ') + Show(folder.GetName()) + Messages(folder) + "\n";
  // The test comes after the folder's own line. DumpSms starts at depth 1, so levels 1 to 9 are
  // printed, and a folder at level 9 is followed by "..." whether or not it has children.
  if (depth > 8) {
    out += "...\n";
    return;
  }
  for (int i = 0; i < folder.m_children.count; ++i) DumpTree(*folder.m_children.data[i], depth + 1, out);
}

// The tree under the root, every folder with its links, every message.
std::string DumpSms(const CSmsReader& r) {
  // The three headings are printed even when there is nothing under them, so an empty reader gives
  // "tree:\nfolders:\nmessages:\n". The tree shows only what can be reached from the root; folders
  // outside it appear just in the list.
  std::string out = "tree:\n";
  if (r.GetRoot()) DumpTree(*r.GetRoot(), 1, out);
  out += "folders:\n";
  for (int i = 0; i < r.m_folders.count; ++i) {
    const CSmsReader::CSmsFolder& f = *r.m_folders.data[i];
    out += "  " + Show(f.GetName()) + " id=" + Hex(f.m_id) + " parent=" + Hex(f.m_parentId) +
           " visited=" + std::to_string(f.m_visited) + " children=";
    // Children are printed from the links as they stand, without following them, so a cycle that
    // was left in place does no harm here.
    for (int c = 0; c < f.m_children.count; ++c) out += (c ? "," : "") + Show(f.m_children.data[c]->GetName());
    out += " messages=" + std::to_string(f.m_messages.count) + "\n";
  }
  out += "messages:\n";
  for (int i = 0; i < r.m_messages.count; ++i) {
    const CSmsReader::CSmsMsg& m = *r.m_messages.data[i];
    out += "  " + Show(m.GetText()) + " | " + Show(m.GetAddress()) + " | " + std::to_string(m.m_sent) + " | " +
           std::to_string(m.m_received) + " | " + Hex(m.m_flags) + "\n";
  }
  return out;
}

// The load as the main window runs it.
void LoadAll(CSmsReader& reader, const CCeDbVol& volume) {
  // The order matters: folders must be loaded before they can be linked, and messages come last
  // because placing them needs the folders, and the root for the repaired-items folder. Results of
  // the steps are not returned; tests that use this helper look at the reader afterwards.
  const uint32_t account = reader.FindSmsFolderId(volume);
  // 0 means that no text-message account was found. The reader is then left without folders and
  // messages.
  if (account == 0) return;
  reader.LoadFolders(volume, account);
  reader.LinkFolders();
  reader.LoadMessages(volume, account);
}

// The root names Archive as its parent, and Archive lies below Inbox, which lies below the root.
// The walk starts at the root and cuts that loop at its end, so Archive has no children. Self and
// the two Cycle folders are not reached from the root: they keep visited=0 and their circular
// links, and still hold their messages. Orphan's parent does not exist, so it hangs nowhere.
// Messages whose folder is not found go to Repaired Items, which has id and parent 0.
const char kStandardDump[] =
    "tree:\n"
    "  IPM.Root\n"
    "    Inbox [Hello\\u000D\\u000AWorld] [Incoming with block] [Name offset out]\n"
    "      Archive [Hi]\n"
    "    Outbox [Address offset out]\n"
    "    Sent Items [On my way] [Size differs] [Short block] [Open end]\n"
    "    Deleted Items\n"
    "    Drafts\n"
    "    Repaired Items [Unknown folder] [No folder] [Foreign folder]\n"
    "folders:\n"
    "  IPM.Root id=30000111 parent=32000117 visited=1 children=Inbox,Outbox,Sent Items,Deleted Items,Drafts,"
    "Repaired Items messages=0\n"
    "  Inbox id=30000112 parent=30000111 visited=1 children=Archive messages=3\n"
    "  Outbox id=30000113 parent=30000111 visited=1 children= messages=1\n"
    "  Sent Items id=30000114 parent=30000111 visited=1 children= messages=4\n"
    "  Deleted Items id=30000115 parent=30000111 visited=1 children= messages=0\n"
    "  Drafts id=30000116 parent=30000111 visited=1 children= messages=0\n"
    "  Archive id=32000117 parent=30000112 visited=1 children= messages=1\n"
    "  Self id=30000118 parent=30000118 visited=0 children=Self messages=1\n"
    "  Cycle A id=30000119 parent=3000011A visited=0 children=Cycle B messages=1\n"
    "  Cycle B id=3000011A parent=30000119 visited=0 children=Cycle A messages=0\n"
    "  Orphan id=3000011B parent=3000FFF0 visited=0 children= messages=0\n"
    "  Repaired Items id=00000000 parent=00000000 visited=1 children= messages=3\n"
    "messages:\n"
    "  Hello\\u000D\\u000AWorld | +4930111 | 133529115000000000 | 133529117700000000 | 00000001\n"
    "  On my way | \"Anna Berg\" <+49171555> | 133529115000000000 | 0 | 00000021\n"
    "  Size differs | +49000 | 133529115000000000 | 0 | 00000021\n"
    "  Address offset out | +49000 | 0 | 0 | 00000020\n"
    "  Short block | +49000 | 133529115000000000 | 0 | 00000020\n"
    "  Open end | \"Ben\" <+4989> | 133529115000000000 | 0 | 00000020\n"
    "  Incoming with block | +4930111 | 133529115000000000 | 133529117700000000 | 00000000\n"
    "  Unknown folder | +4930111 | 133529115000000000 | 133529117700000000 | 00000000\n"
    "  No folder | +4930111 | 133529115000000000 | 133529117700000000 | 00000000\n"
    "  Foreign folder | +4930111 | 133529115000000000 | 133529117700000000 | 00000000\n"
    "  Hi | +4930222 | 133529115000000000 | 133529117700000000 | 00000000\n"
    "  In self | +4930333 | 133529115000000000 | 133529117700000000 | 00000000\n"
    "  In cycle | +4930444 | 133529115000000000 | 133529117700000000 | 00000000\n"
    "  Name offset out | +4930555 | 133529115000000000 | 133529117700000000 | 00000020\n";

class SmsReaderStandard : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs on a volume that did
  // not open.
  void SetUp() override { ASSERT_TRUE(OpenVolume(volume_, testkit::BuildStandardSmsVolume())); }
  // A member of the fixture, so it outlives the readers, which are local to the test bodies.
  CCeDbVol volume_;
};

TEST_F(SmsReaderStandard, LoadsTheAccountsTreeAndMessages) {
  CSmsReader reader;
  // The expected id comes from the builder, not from the reader. The volume holds a second
  // account, so the search has to pick the right one.
  EXPECT_EQ(reader.FindSmsFolderId(volume_), CSmsVolumeBuilder::IdentifierOf(SSmsStandardIds::kSmsAccount));
  LoadAll(reader, volume_);
  EXPECT_EQ(DumpSms(reader), kStandardDump);
  EXPECT_TRUE(reader.HasFolders());
}

TEST_F(SmsReaderStandard, RecordsThatDoNotDecodeAreCountedOnce) {
  CSmsReader reader;
  // One damaged record in "pmailFolders" (met by the search for the account
  // and again by the folder load); in "pmailMsgs" one damaged record and
  // one message whose property record is not in the volume.
  ASSERT_NE(reader.FindSmsFolderId(volume_), 0u);
  EXPECT_EQ(reader.GetUnreadableRecordCount(), 1u);
  // Searches for the account and loads the folders again, meeting the same damaged folder record.
  // It still counts once: 1 for the folders and 2 for the messages make 3.
  LoadAll(reader, volume_);
  EXPECT_EQ(reader.GetUnreadableRecordCount(), 3u);
  // The count is kept per part: clearing the messages takes away their 2 and leaves the 1 that
  // belongs to the folders.
  reader.ClearMessages();
  EXPECT_EQ(reader.GetUnreadableRecordCount(), 1u);
  reader.ClearFolders();
  EXPECT_EQ(reader.GetUnreadableRecordCount(), 0u);
}

TEST_F(SmsReaderStandard, RepairedItemsFolderIsLastAndHangsUnderTheRoot) {
  CSmsReader reader;
  LoadAll(reader, volume_);
  // LoadMessages has already made the folder, as some messages had no folder to go to. This call
  // only hands it out.
  CSmsReader::CSmsFolder* repaired = reader.GetRepairedItemsFolder();
  ASSERT_NE(repaired, nullptr);
  EXPECT_EQ(reader.m_folders.data[reader.m_folders.count - 1], repaired);
  EXPECT_EQ(Narrow(repaired->GetName()), "Repaired Items");
  // 0 is not the id of a stored folder, which marks this one as made by the reader.
  EXPECT_EQ(repaired->m_id, 0u);
  // The walk that marks folders ran before this one existed, so the mark has to be set when the
  // folder is made and hung under the root.
  EXPECT_TRUE(repaired->m_visited);
  const CSmsReader::CSmsFolder* root = reader.GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->m_children.data[root->m_children.count - 1], repaired);
  // Made once: asking again gives the same folder.
  EXPECT_EQ(reader.GetRepairedItemsFolder(), repaired);
  // The 11 folders of the account and the made one. A second call that created another folder
  // would give 13.
  EXPECT_EQ(reader.m_folders.count, 12);
}

TEST_F(SmsReaderStandard, RepairedItemsFolderTakesTheNameGivenByTheOwner) {
  CSmsReader reader;
  // Set before the load, because the folder is made while the messages are being placed and takes
  // its name then.
  reader.SetRepairedItemsName(CString(u"Reparierte Elemente"));
  LoadAll(reader, volume_);
  CSmsReader::CSmsFolder* repaired = reader.GetRepairedItemsFolder();
  ASSERT_NE(repaired, nullptr);
  EXPECT_EQ(Narrow(repaired->GetName()), "Reparierte Elemente");
  EXPECT_EQ(repaired->m_messages.count, 3);
}

TEST_F(SmsReaderStandard, DisplayTextBlanksControlCharacters) {
  CSmsReader reader;
  LoadAll(reader, volume_);
  ASSERT_GT(reader.m_messages.count, 0);
  const CSmsReader::CSmsMsg& first = *reader.m_messages.data[0];
  // Each control character becomes one blank, so the carriage return and line feed leave two
  // between the words.
  EXPECT_EQ(Narrow(first.GetDisplayText()), "Hello  World");
  // The stored text keeps its line break; only the display form is changed.
  EXPECT_EQ(Show(first.GetText()), "Hello\\u000D\\u000AWorld");
}

TEST_F(SmsReaderStandard, ReloadGivesTheSameAndClearsEmpty) {
  CSmsReader reader;
  LoadAll(reader, volume_);
  // Messages go first, since the folders' lists point at them.
  reader.ClearMessages();
  reader.ClearFolders();
  LoadAll(reader, volume_);
  // Linking again rebuilds the same tree.
  reader.LinkFolders();
  EXPECT_EQ(DumpSms(reader), kStandardDump);
  reader.ClearMessages();
  // The folders remain, but their lists must be emptied together with the messages, or they would
  // point at messages that are gone.
  for (int i = 0; i < reader.m_folders.count; ++i) EXPECT_EQ(reader.m_folders.data[i]->m_messages.count, 0);
  reader.ClearFolders();
  // The root is one of the cleared folders, so the pointer to it has to go with them.
  EXPECT_EQ(reader.GetRoot(), nullptr);
  EXPECT_EQ(DumpSms(reader), "tree:\nfolders:\nmessages:\n");
  EXPECT_FALSE(reader.HasFolders());
}

// The links a load that succeeded must hold: every folder is found by its
// id; every folder is in its parent's children unless the walk cut it as
// reached before (both then visited); every message is in exactly one
// folder. An empty text when all hold.
std::string BrokenLinks(const CSmsReader& r, bool linked, bool placed) {
  // linked and placed say which steps succeeded; links that a failed step did not build are not
  // reported as broken. Each broken one adds a line, so a failure shows which folder or message is
  // concerned.
  std::string out;
  for (int i = 0; i < r.m_folders.count; ++i) {
    const CSmsReader::CSmsFolder* f = r.m_folders.data[i];
    // The repaired-items folder has id 0 and is exempt from the lookup by id.
    if (f->m_id != 0 && r.FindFolder(f->m_id) != f) out += "unfindable " + Show(f->GetName()) + "\n";
    const CSmsReader::CSmsFolder* parent = f->m_parentId != 0 ? r.FindFolder(f->m_parentId) : nullptr;
    // A folder whose parent cannot be found has nothing to be listed in. When both are visited the
    // pair is passed over: in the standard volume the root is not among Archive's children,
    // because the walk cut that link.
    if (!linked || !parent || (parent->m_visited && f->m_visited)) continue;
    bool listed = false;
    // Compares pointers, not names or ids, so the parent has to list this very folder object.
    for (int c = 0; c < parent->m_children.count; ++c) listed = listed || parent->m_children.data[c] == f;
    if (!listed) out += "unlinked " + Show(f->GetName()) + "\n";
  }
  for (int m = 0; placed && m < r.m_messages.count; ++m) {
    int places = 0;
    for (int i = 0; i < r.m_folders.count; ++i) {
      const CSmsReader::CSmsFolder* f = r.m_folders.data[i];
      // Counts over all folders, not just the first hit. A message listed twice is as wrong as one
      // that is in no folder.
      places +=
          int(std::count(f->m_messages.data, f->m_messages.data + f->m_messages.count, r.m_messages.data[m]));
    }
    if (places != 1)
      out += "message " + Show(r.m_messages.data[m]->GetText()) + " in " + std::to_string(places) + "\n";
  }
  return out;
}

// Every request of the load is refused once in turn (the volume is open
// before). A step that fails says it ran out of memory and leaves nothing
// of itself behind: no account, no folders, no root, no messages; a step that succeeds
// lost no folder from the id map, no child link and no message place, and
// when all three succeed the result is the whole one (no record, name or
// text passed over as if it were damaged or empty).
TEST_F(SmsReaderStandard, LoadWhenMemoryRunsOutIsWholeOrLeavesNothing) {
  // Taken from the builder, so the check does not depend on the search that may itself fail.
  const uint32_t account = CSmsVolumeBuilder::IdentifierOf(SSmsStandardIds::kSmsAccount);
  CSmsReader reader;
  bool found = false, folders = false, linked = false, messages = false;
  // Slots 0, 1 and 2 count failures of loading folders, linking and loading messages; slot 3
  // counts those of the account search.
  size_t failed_steps[4] = {};
  const size_t runs = testkit::RefuseEachRequestInTurn(
      [&] {
        // The reader is the same through all runs, so leftovers of a failed one have to be cleared
        // before the next.
        reader.ClearMessages();
        reader.ClearFolders();
      },
      [&] {
        const uint32_t id = reader.FindSmsFolderId(volume_);
        found = id == account;
        // A refused request may lose the account, which gives 0, but it must not turn up a
        // different one.
        EXPECT_TRUE(found || id == 0);
        // Each step runs only if the one before it succeeded. The reader is thus left as the first
        // failing step left it, and the check below can tell which step that was.
        folders = found && reader.LoadFolders(volume_, account);
        linked = folders && reader.LinkFolders();
        messages = linked && reader.LoadMessages(volume_, account);
      },
      [&](size_t n, bool) {
        SCOPED_TRACE("request " + std::to_string(n) + " refused");
        // The last step is reached only through the others, so messages stands for the whole load.
        EXPECT_EQ(reader.IsOutOfMemory(), !messages);
        if (!found) {
          ++failed_steps[3];
        } else if (!folders) {
          ++failed_steps[0];
          EXPECT_EQ(DumpSms(reader), "tree:\nfolders:\nmessages:\n");
        } else if (!linked) {
          ++failed_steps[1];
          // Without complete links there must be no root, or callers would walk a tree that lacks
          // some of its folders.
          EXPECT_EQ(reader.GetRoot(), nullptr);
          EXPECT_EQ(reader.m_messages.count, 0);
        } else if (!messages) {
          ++failed_steps[2];
          // Neither the list nor any folder may keep messages of the broken load. The folders
          // themselves stay, as their own load had succeeded.
          EXPECT_EQ(reader.m_messages.count, 0);
          for (int i = 0; i < reader.m_folders.count; ++i)
            EXPECT_EQ(reader.m_folders.data[i]->m_messages.count, 0);
        } else {
          EXPECT_EQ(DumpSms(reader), kStandardDump);
        }
        // Checked after failed runs too, for whatever parts did succeed. A refused request must
        // not silently lose an entry of the id map or a child link.
        EXPECT_EQ(BrokenLinks(reader, linked && reader.GetRoot(), messages), "");
      });
  // A lower bound that shows the refusals really went through the load and did not stop after a
  // few requests.
  EXPECT_GT(runs, 100u);
  EXPECT_TRUE(messages);
  EXPECT_EQ(DumpSms(reader), kStandardDump);
  // Every one of the four steps must have failed at least once, otherwise one of the branches
  // above was not tried.
  for (size_t failed : failed_steps) EXPECT_GT(failed, 0u);
}

// The repaired-items folder is made under a root whose list of children
// must grow for it (six children fill the list's block), while each request
// of the load is refused in turn: the load fails as out of memory, or the
// folder hangs under the root with its message.
TEST(SmsReader, RepairedItemsHangUnderTheRootOrTheLoadFails) {
  CSmsVolumeBuilder b;
  const uint32_t sms = b.AddAccount(0x100, u"SMS");
  const uint32_t root = b.AddFolder(0x101, sms, 0, u"IPM.Root");
  for (uint32_t i = 0; i < 6; ++i) b.AddFolder(0x102 + i, sms, root, u"Child " + std::u16string(1, u'A' + i));
  // No folder is stored under 0x1FF, so this message has to go to the repaired-items folder, which
  // is made only because of it.
  b.AddMessage(0x110, sms, CSmsVolumeBuilder::IdentifierOf(0x1FF), {u"lost", u"+49", 1, 2, 0});
  CCeDbVol volume;
  ASSERT_TRUE(OpenVolume(volume, b.Build()));
  CSmsReader reader;
  bool loaded = false;
  size_t failed = 0;
  testkit::RefuseEachRequestInTurn(
      [&] {
        reader.ClearMessages();
        reader.ClearFolders();
      },
      [&] {
        const uint32_t account = reader.FindSmsFolderId(volume);
        loaded = account != 0 && reader.LoadFolders(volume, account) && reader.LinkFolders() &&
                 reader.LoadMessages(volume, account);
      },
      [&](size_t n, bool) {
        SCOPED_TRACE("request " + std::to_string(n) + " refused");
        EXPECT_EQ(reader.IsOutOfMemory(), !loaded);
        if (!loaded) {
          ++failed;
          // Leaves only this callback; the remaining refusals still run.
          return;
        }
        ASSERT_NE(reader.GetRoot(), nullptr);
        const CJyxArray<CSmsReader::CSmsFolder*>& children = reader.GetRoot()->m_children;
        // Six stored children and the made one. With 6 here the folder would exist without hanging
        // under the root, and its message could not be reached from the tree.
        ASSERT_EQ(children.count, 7);
        EXPECT_EQ(Narrow(children.data[6]->GetName()), "Repaired Items");
        EXPECT_EQ(children.data[6]->m_messages.count, 1);
      });
  EXPECT_GT(failed, 0u);
  EXPECT_TRUE(loaded);
}

TEST_F(SmsReaderStandard, OtherAccountLoadsOnlyItsOwn) {
  CSmsReader reader;
  // The loaders take the account as an argument and do not need FindSmsFolderId to have run.
  const uint32_t other = CSmsVolumeBuilder::IdentifierOf(SSmsStandardIds::kOtherAccount);
  ASSERT_TRUE(reader.LoadFolders(volume_, other));
  reader.LinkFolders();
  ASSERT_TRUE(reader.LoadMessages(volume_, other));
  // This account has no root folder, so the tree is empty and its Inbox is not visited. The
  // message is still put into Inbox, as placing goes by folder id and not by the tree.
  EXPECT_EQ(DumpSms(reader),
            "tree:\n"
            "folders:\n"
            "  Inbox id=30000101 parent=00000000 visited=0 children= messages=1\n"
            "messages:\n"
            "  Other account | a@b | 133529115000000000 | 133529117700000000 | 00000000\n");
}

TEST(SmsReader, VolumeWithoutSmsAccountYieldsNothing) {
  CSmsVolumeBuilder b;
  const uint32_t other = b.AddAccount(0x100, u"ActiveSync");
  // Begins with the wanted name but is longer, so the account's name has to match as a whole.
  const uint32_t smsx = b.AddAccount(0x101, u"SMSX");
  b.AddFolder(0x102, other, 0, u"IPM.Root");
  b.AddMessage(0x103, smsx, CSmsVolumeBuilder::IdentifierOf(0x102), {u"text", u"+49", 1, 2, 0});
  CCeDbVol volume;
  ASSERT_TRUE(OpenVolume(volume, b.Build()));
  CSmsReader reader;
  EXPECT_EQ(reader.FindSmsFolderId(volume), 0u);
  // Ends right after the search. The root folder and the message stored under the other accounts
  // must not be picked up.
  LoadAll(reader, volume);
  EXPECT_EQ(DumpSms(reader), "tree:\nfolders:\nmessages:\n");
}

TEST(SmsReader, MissingDatabasesGiveEmptyResults) {
  testkit::CCeDbBuilder b;
  // The record carries the right account name but lies in a database of another name, so the
  // search must not see it.
  const int db = b.AddDatabase(u"pmailOther", 0x10);
  b.AddRecord(db, {testkit::SmsText(0x8117001F, u"SMS")}, {}, 0x11);
  CCeDbVol volume;
  ASSERT_TRUE(OpenVolume(volume, b.Build()));
  CSmsReader reader;
  EXPECT_EQ(reader.FindSmsFolderId(volume), 0u);
  // The id is the one a record stored under 0x11 gets. What makes the loads fail is the missing
  // database, not a bad id.
  EXPECT_FALSE(reader.LoadFolders(volume, 0x30000011));
  EXPECT_FALSE(reader.LoadMessages(volume, 0x30000011));
  EXPECT_EQ(DumpSms(reader), "tree:\nfolders:\nmessages:\n");
}

TEST(SmsReader, DatabaseNamesMatchInAnyCase) {
  testkit::CCeDbBuilder b;
  // Both the database name and the account name differ in case from the usual ones and still have
  // to match. The tables of the PIM volume, by contrast, are matched exactly.
  const int folders = b.AddDatabase(u"PMAILFOLDERS", 0x10);
  b.AddRecord(folders, {testkit::SmsText(0x8117001F, u"Sms")}, {}, 0x11);
  CCeDbVol volume;
  ASSERT_TRUE(OpenVolume(volume, b.Build()));
  CSmsReader reader;
  EXPECT_EQ(reader.FindSmsFolderId(volume), 0x30000011u);
}

TEST(SmsReader, EmptyRootIsNoFolders) {
  CSmsVolumeBuilder b;
  const uint32_t sms = b.AddAccount(0x100, u"SMS");
  // The root is recognised by its name in any case.
  b.AddFolder(0x101, sms, 0, u"ipm.root");
  CCeDbVol volume;
  ASSERT_TRUE(OpenVolume(volume, b.Build()));
  CSmsReader reader;
  LoadAll(reader, volume);
  ASSERT_NE(reader.GetRoot(), nullptr);
  // No message needed a home, so no repaired-items folder was made.
  EXPECT_EQ(reader.m_folders.count, 1);
  // A root without children counts as having no folders, even though the list holds one entry.
  EXPECT_FALSE(reader.HasFolders());
}

TEST(SmsReader, SelfParentedRootIsCutFromItsOwnChildren) {
  CSmsVolumeBuilder b;
  const uint32_t sms = b.AddAccount(0x100, u"SMS");
  // The folder's identifier is worked out beforehand, so it can be given as its own parent.
  const uint32_t root = b.AddFolder(0x101, sms, CSmsVolumeBuilder::IdentifierOf(0x101), u"IPM.Root");
  b.AddFolder(0x102, sms, root, u"Inbox");
  CCeDbVol volume;
  ASSERT_TRUE(OpenVolume(volume, b.Build()));
  CSmsReader reader;
  LoadAll(reader, volume);
  // The root is its own child by parent id. The walk has already reached it and drops that link,
  // so Inbox is left as the only child and the tree ends.
  EXPECT_EQ(DumpSms(reader),
            "tree:\n"
            "  IPM.Root\n"
            "    Inbox\n"
            "folders:\n"
            "  IPM.Root id=30000101 parent=30000101 visited=1 children=Inbox messages=0\n"
            "  Inbox id=30000102 parent=30000101 visited=1 children= messages=0\n"
            "messages:\n");
}

// The message with folder id 0 still finds a place, but with no root to hang under, the made
// folder stays unvisited and outside the tree.
TEST(SmsReader, WithoutRootTheRepairedItemsFolderHangsNowhere) {
  CSmsVolumeBuilder b;
  const uint32_t sms = b.AddAccount(0x100, u"SMS");
  b.AddFolder(0x101, sms, 0, u"Inbox");
  b.AddMessage(0x102, sms, 0, {u"lost", u"+49", 0, 0, 0});
  CCeDbVol volume;
  ASSERT_TRUE(OpenVolume(volume, b.Build()));
  CSmsReader reader;
  LoadAll(reader, volume);
  EXPECT_EQ(DumpSms(reader),
            "tree:\n"
            "folders:\n"
            "  Inbox id=30000101 parent=00000000 visited=0 children= messages=0\n"
            "  Repaired Items id=00000000 parent=00000000 visited=0 children= messages=1\n"
            "messages:\n"
            "  lost | +49 | 0 | 0 | 00000000\n");
  // Without a root any folder in the list is enough, unlike the lone root, which does not count.
  EXPECT_TRUE(reader.HasFolders());
}

// A chain of folders much deeper than any call stack would take: the walk
// keeps its own stack, so the depth is only memory.
TEST(SmsReader, DeepFolderChainIsWalkedWithoutRecursion) {
  constexpr uint32_t kDepth = 20000;
  CSmsVolumeBuilder b;
  b.builder().SetEntriesPerBlock(1000);
  const uint32_t sms = b.AddAccount(0x100, u"SMS");
  uint32_t parent = b.AddFolder(0x1000, sms, 0, u"IPM.Root");
  // Starts at 1 because the root is the first link, so the chain has kDepth folders in all.
  for (uint32_t i = 1; i < kDepth; ++i) parent = b.AddFolder(0x1000 + i, sms, parent, u"f");
  CCeDbVol volume;
  ASSERT_TRUE(OpenVolume(volume, b.Build()));
  CSmsReader reader;
  LoadAll(reader, volume);
  ASSERT_EQ(reader.m_folders.count, int(kDepth));
  uint32_t depth = 0;
  // Follows the single child of each folder from the root down and counts the steps. DumpTree is
  // no use here, as it stops after a few levels. A missing root would give a depth of 0.
  for (const CSmsReader::CSmsFolder* f = reader.GetRoot(); f; ++depth) {
    ASSERT_TRUE(f->m_visited);
    ASSERT_LE(f->m_children.count, 1);
    f = f->m_children.count ? f->m_children.data[0] : nullptr;
  }
  // Equal to the number of folders, so none was cut off or left outside the chain.
  EXPECT_EQ(depth, kDepth);
}

struct SRecipientCase {
  const char* label;
  std::vector<uint8_t> block;
  bool valid;
  // Compared only when valid is true; a refused block must leave the caller's text as it was.
  const char* address;
};

// Writes the value lowest byte first, so 32 becomes 20 00 00 00. The block is taken by value and
// the caller's stays as it is. There is no bounds check: at + 4 must not go past the end, and the
// highest position used is 24 in a block of 31 bytes.
std::vector<uint8_t> Patched(std::vector<uint8_t> block, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) block[at + size_t(i)] = uint8_t(value >> (8 * i));
  return block;
}

// The valid block the others are derived from: the name starts at 32, right behind the header, and
// the whole is 54 bytes long.
std::vector<uint8_t> Anna() { return testkit::SmsRecipientBlock(u"Anna", u"+4917"); }

// The size word is set to the new length, so the block agrees with itself and only its shortness
// can be the reason to refuse it.
std::vector<uint8_t> AnnaCut(size_t n) {
  std::vector<uint8_t> block = Anna();
  block.resize(n);
  return Patched(block, 0, uint32_t(n));
}

// A block of exactly 32 bytes whose texts start at the last unit.
std::vector<uint8_t> Minimal() {
  // The name at 30 is one unit that ends exactly at the block's end, with no closing zero. The
  // address at 31 has a single byte left, a zero, and reads as empty. The result is "N" with an
  // empty address.
  std::vector<uint8_t> block(32, 0);
  block = Patched(block, 0, 32);
  block = Patched(block, 20, 30);
  block[30] = 'N';
  return Patched(block, 24, 31);
}

// A size word that differs in either direction is refused, and so is an offset equal to the size.
// Offsets inside the header are accepted: at 0 the name reads the size word, and 54 is 0x36, the
// character '6', followed by a zero unit; at 4 the address finds a zero at once and is empty.
const SRecipientCase kRecipientCases[] = {
    {"Valid", Anna(), true, "\"Anna\" <+4917>"},
    {"SizeWordLarger", Patched(Anna(), 0, uint32_t(Anna().size() + 1)), false, ""},
    {"SizeWordSmaller", Patched(Anna(), 0, uint32_t(Anna().size() - 2)), false, ""},
    {"ShorterThanHeader", AnnaCut(31), false, ""},
    {"NameOffsetAtSize", Patched(Anna(), 20, uint32_t(Anna().size())), false, ""},
    {"NameOffsetHuge", Patched(Anna(), 20, 0xFFFFFFFF), false, ""},
    {"AddressOffsetAtSize", Patched(Anna(), 24, uint32_t(Anna().size())), false, ""},
    {"AddressOffsetHuge", Patched(Anna(), 24, 0xFFFFFFFE), false, ""},
    {"BothTextsShared", Patched(Anna(), 24, 32), true, "\"Anna\" <Anna>"},
    {"OffsetsIntoHeader", Patched(Patched(Anna(), 20, 0), 24, 4), true, "\"6\" <>"},
    {"LastByteOnly", Minimal(), true, "\"N\" <>"},
};

// Failures name the case, not its bytes.
void PrintTo(const SRecipientCase& c, std::ostream* os) { *os << c.label; }

class SmsRecipient : public ::testing::TestWithParam<SRecipientCase> {};

TEST_P(SmsRecipient, BlockIsReadOnlyInsideItsSize) {
  const SRecipientCase& c = GetParam();
  // The block is copied into a buffer of exactly its size, so that ASan
  // sees any read past it.
  std::vector<uint8_t> exact(c.block);
  exact.shrink_to_fit();
  // Starts with a known text, so the last check can tell an output left alone from one that was
  // emptied.
  CString address(u"unchanged");
  EXPECT_EQ(FormatSmsRecipient(exact.data(), uint32_t(exact.size()), address), c.valid);
  EXPECT_EQ(Show(address), c.valid ? std::string(c.address) : "unchanged");
}

INSTANTIATE_TEST_SUITE_P(Cases, SmsRecipient, ::testing::ValuesIn(kRecipientCases),
                         [](const ::testing::TestParamInfo<SRecipientCase>& info) { return info.param.label; });

}  // namespace
