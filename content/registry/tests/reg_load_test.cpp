// Building the registry tree from a backup: walking the volume streams and
// leaping to the records the item index knows must give the same tree.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "archive/storage_stream.h"
#include "content/extract/unpacker.h"
#include "content/index/flash_cards.h"
#include "content/index/items_list.h"
#include "content/registry/reg_tree.h"
#include "content/registry/reg_tree_load.h"
#include "content/stream_ids.h"
#include "content/tests/content_test_util.h"
#include "testkit/archive_writer.h"
#include "testkit/backup_builder.h"
#include "testkit/index_writer.h"
#include "testkit/memory_stream.h"
#include "testkit/param_name.h"
#include "testkit/volume_writer.h"

namespace {

using content_test::CTempFolder;
using content_test::Narrow;
using content_test::SOpenedArchive;
using testkit::CBackupBuilder;
using testkit::SRegValue;

// Gives registry text as value bytes: each UTF-16 unit as low byte then high byte, then a two-byte
// zero. "%X%" becomes 37 0 88 0 37 0 0 0, which is the data kExpectedTree shows for Path.
std::vector<uint8_t> Sz(const std::u16string& text) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// Every key depth first with its values in list order; class names only
// when asked for.
std::string DumpTree(const CRegTree& tree, bool classNames) {
  // Walks the tree with the nodes' own links instead of recursion. The root itself is not printed,
  // so a tree without keys gives an empty string, as the TruncatedKeyHeader case expects.
  std::string out;
  const CRegTree::CNode* root = &tree.GetRoot();
  const CRegTree::CNode* node = root->m_pFirstChild;
  while (node) {
    out += "[" + Narrow(node->GetFullPath()) + "]";
    if (classNames) out += " class=" + Narrow(node->m_className);
    out += "\n";
    for (const CRegTree::CValue* v = node->m_pFirstValue; v; v = v->m_pNext) {
      out += "  " + Narrow(v->m_name) + " t" + std::to_string(v->m_type) + ":";
      for (uint32_t i = 0; i < v->m_data.size; ++i) out += " " + std::to_string(v->m_data.data[i]);
      out += "\n";
    }
    // Children come before siblings, so a key's whole subtree is printed before the next key on
    // its level.
    if (node->m_pFirstChild) {
      node = node->m_pFirstChild;
      continue;
    }
    while (node && node != root && !node->m_pNextSibling) node = node->m_pParent;
    // The climb stopped at the nearest node that has a next sibling, or at the root. Reaching the
    // root means that every branch is done, and null ends the outer loop.
    node = node && node != root ? node->m_pNextSibling : nullptr;
  }
  return out;
}

// An index stream that cannot be opened counts as success, because a backup need not hold all the
// main streams. Only a stream that opens and then does not load makes this false.
bool LoadIndexStream(CStorageFile& archive, CItemsList& list, uint32_t indexId, uint32_t volumeId) {
  CStorageStream* stream = archive.OpenStream(indexId);
  if (!stream) return true;
  // The items are loaded under the id of the volume stream their positions point into, not the id
  // of the index stream. ArePositionsKnown is later asked with that same volume id.
  const bool ok = list.Load(nullptr, stream, volumeId);
  archive.CloseStream(stream);
  return ok;
}

// Fills one list from the main index streams and then from those of the storage cards. The two id
// arrays run in parallel: entry i of one belongs to entry i of the other. A backup without a card
// list is complete after the main streams.
bool LoadIndex(CStorageFile& archive, CItemsList& list) {
  for (int i = 0; i < kMainVolumeStreamCount; ++i)
    if (!LoadIndexStream(archive, list, kMainIndexStreamIds[i], kMainVolumeStreamIds[i])) return false;
  CFlashCardsStore cards;
  CStorageStream* stream = archive.OpenStream(STREAM_ID_FLASH_CARDS);
  if (!stream) return true;
  const bool loaded = cards.Load(stream);
  archive.CloseStream(stream);
  // The test of loaded in the loop condition keeps the card ids from being used when the list did
  // not load; the function then returns false.
  for (int i = 0; loaded && i < cards.GetCardCount(); ++i)
    if (!LoadIndexStream(archive, list, cards.GetCardIndexStreamId(i), cards.GetCardVolumeStreamId(i))) return false;
  return loaded;
}

// Stream 2 with positions, stream 3 compressed and encrypted with
// positions, stream 4 indexed without positions, a storage card with
// positions; keys spread over them, files and blobs between the keys.
void FillBackup(CBackupBuilder& b) {
  testkit::SStreamOptions secret;
  secret.compression = testkit::ECompression::Zlib;
  secret.encrypt = true;
  // Stream 3 has to be decrypted and decompressed before its records can be read, so positions
  // from its index must hold for the decoded bytes.
  b.SetStreamOptions(3, secret);
  b.SetIndexMode(4, testkit::EIndexMode::NoPositionsLiBG);
  b.BeginDirectory(2, u"\\Windows");
  b.AddFile(2, u"a.txt", {'a'});
  b.EndDirectory(2);
  // "a" and "A" are the same value name to the tree. The second replaces type and data but keeps
  // the first spelling and place, so the dump shows "a t3: 5" and no text "first".
  b.AddRegistryKey(2, 0x80000002u, u"Software\\Qor", u"QorClass",
                   {{u"a", 1, Sz(u"first")}, {u"b", 4, {1, 0, 0, 0}}, {u"c", 3, {9, 8, 7}}, {u"A", 3, {5}}});
  // The value with the empty name is printed with nothing between the indent and its type. The
  // name Child makes no key of its own: the expected tree has nothing below Sub.
  b.AddRegistryKey(2, 0x80000002u, u"Software\\Qor\\Sub", u"", {{u"", 1, Sz(u"default")}}, {u"Child"});
  // A record whose present flag is false ends right after that flag, with no class name and no
  // body. The next record is read in step only if the loader stops there too.
  b.Volume(2).AbsentRegKey(0x80000002u, u"Software\\Gone");
  b.AddBlob(2, 64);
  b.AddRegistryKey(2, 0x80000001u, u"Control Panel\\Desktop", u"DeskClass", {{u"Wallpaper", 1, Sz(u"\\w.bmp")}});
  // The same key as in stream 2, so fromThree joins the values already there. The empty class name
  // of this later record replaces QorClass.
  b.AddRegistryKey(3, 0x80000002u, u"Software\\Qor", u"", {{u"fromThree", 4, {3, 0, 0, 0}}});
  b.AddVolumeFile(3, u"\\pim.vol", {'P'});
  b.AddRegistryKey(3, 0x80000000u, u".txt", u"", {{u"", 1, Sz(u"txtfile")}});
  b.AddRegistryKey(4, 0x80000003u, u"S-1-5\\Env", u"", {{u"Path", 2, Sz(u"%X%")}});
  b.AddCard(u"Storage Card", 300, 301);
  b.AddRegistryKey(300, 0x80000002u, u"Card", u"", {{u"On", 4, {1, 0, 0, 0}}});
}

// Each test gets a backup of its own, built by FillBackup, written to a temporary folder, opened
// with its password and with its whole item index in list_. A failed ASSERT in SetUp keeps the
// test body from running.
class RegLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    CBackupBuilder builder;
    FillBackup(builder);
    testkit::CArchiveWriter writer;
    writer.SetPassword(u"pw");
    testkit::SMetainformation meta;
    meta.encrypted = true;
    builder.AddTo(writer, meta);
    const std::u16string path = temp_.Sub(u"backup.qbk");
    ASSERT_TRUE(content_test::WriteWholeFile(path, writer.Build().bytes));
    ASSERT_TRUE(opened_.Open(path, u"pw"));
    ASSERT_TRUE(LoadIndex(opened_.archive, list_));
  }

  // Members are destroyed in reverse order, so the opened archive goes before the folder that
  // holds its file. Keep temp_ first.
  CTempFolder temp_;
  SOpenedArchive opened_;
  CItemsList list_;
};

// Keys stand in the order they were first made, values with the newest first. Software\Qor got a,
// b and c from stream 2 and fromThree from stream 3, so it lists fromThree, c, b, a. A change in
// the order of streams or of insertion shows up here.
const char kExpectedTree[] =
    "[HKEY_LOCAL_MACHINE]\n"
    "[HKEY_LOCAL_MACHINE\\Software]\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Qor]\n"
    "  fromThree t4: 3 0 0 0\n"
    "  c t3: 9 8 7\n"
    "  b t4: 1 0 0 0\n"
    "  a t3: 5\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Qor\\Sub]\n"
    "   t1: 100 0 101 0 102 0 97 0 117 0 108 0 116 0 0 0\n"
    "[HKEY_LOCAL_MACHINE\\Card]\n"
    "  On t4: 1 0 0 0\n"
    "[HKEY_CURRENT_USER]\n"
    "[HKEY_CURRENT_USER\\Control Panel]\n"
    "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
    "  Wallpaper t1: 92 0 119 0 46 0 98 0 109 0 112 0 0 0\n"
    "[HKEY_CLASSES_ROOT]\n"
    "[HKEY_CLASSES_ROOT\\.txt]\n"
    "   t1: 116 0 120 0 116 0 102 0 105 0 108 0 101 0 0 0\n"
    "[HKEY_USERS]\n"
    "[HKEY_USERS\\S-1-5]\n"
    "[HKEY_USERS\\S-1-5\\Env]\n"
    "  Path t2: 37 0 88 0 37 0 0 0\n";

// Compares the two ways of building the tree, and the walk also with a fixed text, so that an
// error common to both would still be seen.
TEST_F(RegLoadTest, StreamWalkAndItemIndexGiveTheSameTree) {
  // These two checks hold the premise of the test: with positions known for stream 2 but not for
  // stream 4, LoadRegistryItems has to use both leaping and walking in one load.
  EXPECT_TRUE(list_.ArePositionsKnown(2));
  EXPECT_FALSE(list_.ArePositionsKnown(4));
  CUnpacker unpacker;
  CRegTree walked;
  SRegistryLoadReport walkReport;
  ASSERT_TRUE(LoadRegistry(unpacker, opened_.archive, opened_.meta, walked, walkReport));
  EXPECT_FALSE(walkReport.streamDamaged);
  CRegTree indexed;
  SRegistryLoadReport report;
  ASSERT_TRUE(LoadRegistryItems(unpacker, opened_.archive, list_, indexed, report));
  EXPECT_EQ(report.valuesNotRead, 0u);
  EXPECT_EQ(DumpTree(walked, false), kExpectedTree);
  // Class names are left out of the comparison because keys built from items have empty ones.
  EXPECT_EQ(DumpTree(indexed, false), DumpTree(walked, false));
  // Only the walk sees the class names of the key records.
  const CRegTree::CNode* desk = walked.GetRoot().FindPath(CString(u"HKEY_CURRENT_USER\\Control Panel\\Desktop"));
  ASSERT_NE(desk, nullptr);
  EXPECT_EQ(Narrow(desk->m_className), "DeskClass");
  // A later key record of the same key sets its class name again.
  const CRegTree::CNode* qor = walked.GetRoot().FindPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\Qor"));
  ASSERT_NE(qor, nullptr);
  EXPECT_EQ(Narrow(qor->m_className), "");
  // The absent key record added nothing.
  EXPECT_EQ(walked.GetRoot().FindPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\Gone")), nullptr);
}

TEST_F(RegLoadTest, ReloadingStartsFromAnEmptyTree) {
  CUnpacker unpacker;
  CRegTree tree;
  // If a load did not clear the tree first, Stale would stay in it, and HKEY_USERS would come
  // before the other roots. The second load likewise starts from the result of the first.
  tree.GetRoot().AddPath(CString(u"HKEY_USERS\\Stale"), CString());
  SRegistryLoadReport report;
  ASSERT_TRUE(LoadRegistryItems(unpacker, opened_.archive, list_, tree, report));
  ASSERT_TRUE(LoadRegistry(unpacker, opened_.archive, opened_.meta, tree, report));
  EXPECT_EQ(DumpTree(tree, false), kExpectedTree);
}

TEST_F(RegLoadTest, SetCancelEventStopsBothPasses) {
  CJyxEvent* cancel = new CJyxEvent(false);
  CUnpacker unpacker(cancel);
  // The event is set before any load begins. The walk opens its first stream, sees the event
  // before reading a tag and ends as Cancelled, which makes LoadRegistry return false.
  cancel->Set();
  CRegTree tree;
  SRegistryLoadReport walkReport;
  EXPECT_FALSE(LoadRegistry(unpacker, opened_.archive, opened_.meta, tree, walkReport));
  SRegistryLoadReport report;
  EXPECT_FALSE(LoadRegistryItems(unpacker, opened_.archive, list_, tree, report));
}

// One hand-made volume stream and the exact result of walking it.
struct SStreamCase {
  const char* label;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*fill)(testkit::CVolumeWriter& w);
  bool ok;
  // Compared for failing walks too, since keys added before the failure stay in the tree.
  const char* tree;
};

const SStreamCase kStreamCases[] = {
    {"AbsentKeyAddsNothing",
     [](testkit::CVolumeWriter& w) {
       w.AbsentRegKey(0x80000002u, u"X");
       w.RegKey(0x80000003u, u"Y", u"", {{u"v", 4, {2, 0, 0, 0}}}, true);
       w.End();
     },
     true, "[HKEY_USERS]\n[HKEY_USERS\\Y]\n  v t4: 2 0 0 0\n"},
    {"SameValueTwiceKeepsTheLast",
     [](testkit::CVolumeWriter& w) {
       // The names differ only in case, so one value is left: the first spelling with the last
       // type and data.
       w.RegKey(0x80000003u, u"Y", u"", {{u"v", 4, {2, 0, 0, 0}}, {u"V", 3, {7}}});
       w.End();
     },
     true, "[HKEY_USERS]\n[HKEY_USERS\\Y]\n  v t3: 7\n"},
    {"UnknownRootGivesAKeyWithAnEmptyName",
     [](testkit::CVolumeWriter& w) {
       // This root has no name, which the loader does not take for a lack of memory. The path
       // becomes a backslash and S, and its empty first part turns into a key with an empty name
       // above S.
       w.RegKey(0x80000004u, u"S", u"", {{u"v", 3, {1}}});
       w.End();
     },
     true, "[]\n[S]\n  v t3: 1\n"},
    {"ForeignTagInsideAKey",
     [](testkit::CVolumeWriter& w) {
       // A key header written by hand: tag, root, subkey, present flag and class name. The loader
       // adds the key as soon as the header is read, so K stays in the tree although its body
       // fails.
       w.U32(8);
       w.U32(0x80000002u);
       w.String(u"K");
       w.U32(1);
       w.String(u"");
       w.U32(14);
     },
     false, "[HKEY_LOCAL_MACHINE]\n[HKEY_LOCAL_MACHINE\\K]\n"},
    {"ValueLongerThanTheStream",
     [](testkit::CVolumeWriter& w) {
       w.U32(8);
       w.U32(0x80000002u);
       w.String(u"K");
       w.U32(1);
       w.String(u"");
       w.U32(10);
       w.String(u"v");
       w.U32(3);
       // Eight bytes follow but the size claims 2147483632. ReadRegValueData compares the size
       // with what is left in the stream before it reads any data, so the value is refused without
       // a buffer of that size.
       w.U32(0x7FFFFFF0u);
       w.Zeros(8);
     },
     false, "[HKEY_LOCAL_MACHINE]\n[HKEY_LOCAL_MACHINE\\K]\n"},
    {"TruncatedKeyHeader",
     [](testkit::CVolumeWriter& w) {
       w.U32(8);
       // The stream ends before the subkey name. The header is incomplete, so no key is added, not
       // even the root's.
       w.U32(0x80000002u);
     },
     false, ""},
    {"ForeignTopLevelTag",
     [](testkit::CVolumeWriter& w) {
       w.RegKey(0x80000003u, u"Y", u"", {});
       // Tag 13 closes a key only inside a key's body. RegKey has already written that key's own
       // end, so at the top level this one belongs to no record and stops the walk.
       w.U32(13);
     },
     false, "[HKEY_USERS]\n[HKEY_USERS\\Y]\n"},
    {"NoEndRecord", [](testkit::CVolumeWriter& w) { w.RegKey(0x80000003u, u"Y", u"", {}); }, false,
     "[HKEY_USERS]\n[HKEY_USERS\\Y]\n"},
    {"OtherRecordsAreSkipped",
     [](testkit::CVolumeWriter& w) {
       // One record of each other kind before the key. Each skip must end exactly at the next tag:
       // one byte too few or too many would put the walk out of step before it reaches Z.
       w.BeginDirectory(u"\\D");
       w.FileEntry({}, u"f", {1, 2, 3});
       w.EndDirectory();
       w.VolumeFile(u"\\x.vol", {4, 5});
       w.Blob(9);
       w.DbVolume(u"\\d.vol", {u"t"}, 2, 4);
       w.Database(u"top", 1, 3);
       w.SingleFile(u"\\S", {}, u"g", {6});
       w.RegKey(0x80000000u, u"Z", u"", {});
       w.End();
     },
     true, "[HKEY_CLASSES_ROOT]\n[HKEY_CLASSES_ROOT\\Z]\n"},
};

class RegStreamTest : public testing::TestWithParam<SStreamCase> {};

// Runs LoadRegistryStream on bytes in memory, without an archive, so a failure here lies in the
// walk and not in opening or decoding a stream.
TEST_P(RegStreamTest, WalksTheStream) {
  testkit::CVolumeWriter w;
  GetParam().fill(w);
  testkit::CMemoryStream stream(w.Bytes());
  CUnpacker unpacker;
  CRegTree tree;
  EXPECT_EQ(LoadRegistryStream(unpacker, &stream, tree), GetParam().ok);
  EXPECT_EQ(DumpTree(tree, false), GetParam().tree);
}

// The label becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RegStreamTest, testing::ValuesIn(kStreamCases),
                         [](const testing::TestParamInfo<SStreamCase>& info) { return info.param.label; });

// Leaping to the item index's positions: the index may place a value where
// no record of it is. Three keys in one stream with positions; the index's
// records of key B are written by the case, the rest as the device writes
// them.
struct SPlaces {
  // Offsets in the volume stream that lie just past a record's four-byte tag: keyB is where the
  // key's root begins, bx where the value's name begins.
  uint32_t keyA, ax, ay, az, keyB, bx, bw, keyC, cv;
};

struct SIndexDamageCase {
  const char* name;
  // Key B's index records: its folder (261) and its values (263).
  void (*indexB)(testkit::CIndexWriter& index, const SPlaces& p);
  // Key B's value x says it holds more bytes than the stream does.
  bool unreadableBx;
  uint32_t valuesNotRead;
  const char* keyB;  // what the tree holds of key B (keys A and C are always whole)
};

constexpr uint32_t kLocalMachine = 0x80000002u;

// Writes the folder item first and its values after it, which is what ties them to key B. A
// position of 0 stands for an item without one.
void IndexB(testkit::CIndexWriter& index, uint32_t folder, uint32_t x, uint32_t w) {
  index.RegFolder(kLocalMachine, u"Software\\B", folder);
  index.RegValue(u"x", x);
  index.RegValue(u"w", w);
}

// w comes before x although it was written second, because the tree lists the newest value first.
const char kWholeB[] = "[HKEY_LOCAL_MACHINE\\Software\\B]\n  w t4: 2 0 0 0\n  x t3: 66\n";
// The folder item alone makes the key, so B is in the tree even when neither of its values could
// be read.
const char kEmptyB[] = "[HKEY_LOCAL_MACHINE\\Software\\B]\n";
const char kOnlyBx[] = "[HKEY_LOCAL_MACHINE\\Software\\B]\n  x t3: 66\n";

// The count is for key B's values alone, as A and C are indexed correctly in every case. Damage
// can cost more than the item it sits on: with x placed in key C's record, w is counted as well
// although its own position is right.
const SIndexDamageCase kIndexDamageCases[] = {
    {"AsTheDeviceWritesIt", [](testkit::CIndexWriter& i, const SPlaces& p) { IndexB(i, p.keyB, p.bx, p.bw); },
     false, 0, kWholeB},
    {"ValueWithoutPosition", [](testkit::CIndexWriter& i, const SPlaces& p) { IndexB(i, p.keyB, p.bx, 0); },
     false, 1, kOnlyBx},
    // A value of the same name in another key must not be taken for it.
    {"ValueAtTheSameNameInAnotherKey",
     [](testkit::CIndexWriter& i, const SPlaces& p) { IndexB(i, p.keyB, p.ax, p.bw); }, false, 1,
     "[HKEY_LOCAL_MACHINE\\Software\\B]\n  w t4: 2 0 0 0\n"},
    {"ValueAtAnotherValueOfItsKey",
     [](testkit::CIndexWriter& i, const SPlaces& p) {
       // The record at that position names x, not w, so the item is counted. There is no item for
       // x here, so x is neither stored nor counted.
       i.RegFolder(kLocalMachine, u"Software\\B", p.keyB);
       i.RegValue(u"w", p.bx);
     },
     false, 1, kEmptyB},
    {"ValueInsideTheDataOfAnother",
     [](testkit::CIndexWriter& i, const SPlaces& p) { IndexB(i, p.keyB, p.bx, p.bw - 2); }, false, 1,
     kOnlyBx},
    {"ValueInTheNextKeysRecord",
     [](testkit::CIndexWriter& i, const SPlaces& p) { IndexB(i, p.keyB, p.cv, p.bw); }, false, 2, kEmptyB},
    {"ValueBeyondTheStream",
     [](testkit::CIndexWriter& i, const SPlaces& p) { IndexB(i, p.keyB, p.bx, 0x7FFFFFF0u); }, false, 1,
     kOnlyBx},
    // Without its key record nothing says whose values are there.
    {"FolderWithoutPosition", [](testkit::CIndexWriter& i, const SPlaces& p) { IndexB(i, 0, p.bx, p.bw); },
     false, 2, kEmptyB},
    {"FolderAtAnotherKeysRecord",
     [](testkit::CIndexWriter& i, const SPlaces& p) { IndexB(i, p.keyA, p.bx, p.bw); }, false, 2, kEmptyB},
    // Bytes read as a string count of 4 Gi units are damage, not a lack of
    // memory that would fail the open.
    {"FolderAtDataThatIsNoRecord",
     [](testkit::CIndexWriter& i, const SPlaces& p) { IndexB(i, p.az + 16, p.bx, p.bw); }, false, 2, kEmptyB},
    {"FolderInsideItsOwnRecord",
     [](testkit::CIndexWriter& i, const SPlaces& p) { IndexB(i, p.keyB + 4, p.bx, p.bw); }, false, 2,
     kEmptyB},
    // The rest of a key whose record cannot be read is out of step.
    {"ValueRecordThatCannotBeRead",
     [](testkit::CIndexWriter& i, const SPlaces& p) { IndexB(i, p.keyB, p.bx, p.bw); }, true, 2, kEmptyB},
};

std::vector<uint8_t> ByteSizeOf(uint32_t size) {
  // Key A's x holds 65 instead, so a value taken from the wrong key would show in the dump.
  return std::vector<uint8_t>(size, 66);
}

// GoogleTest finds this overload through the argument's namespace. Without it a failing case would
// be shown as the raw bytes of the struct, pointers included.
void PrintTo(const SIndexDamageCase& c, std::ostream* os) {
  *os << c.name;
}

class RegIndexDamageTest : public testing::TestWithParam<SIndexDamageCase> {};

// Key B stands between two sound keys, both in the stream and in the index. A shows that damage
// leaves earlier keys alone, C that the load finds its way again afterwards.
TEST_P(RegIndexDamageTest, ValuesNotPlacedRightAreCountedAndNotStored) {
  const SIndexDamageCase& c = GetParam();
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CBackupBuilder b;
  // Records go straight to the stream's writer and the index is written separately below, which
  // lets the two disagree.
  testkit::CVolumeWriter& volume = b.Volume(2);
  SPlaces p{};
  // Must be taken before the key is written: the size so far is where the tag will stand, and 4
  // more passes over it.
  p.keyA = volume.Size() + 4;
  const std::vector<uint32_t> a = volume.RegKey(
      kLocalMachine, u"Software\\A", u"",
      {{u"x", 3, {65}}, {u"y", 4, {1, 0, 0, 0}}, {u"z", 3, std::vector<uint8_t>(8, 0xFF)}}, true);
  // RegKey returns one position for each value, in the order the values were passed, so entry 2 is
  // z.
  p.az = a[2];
  p.keyB = volume.Size() + 4;
  if (c.unreadableBx) {
    // Key B by hand: its value x claims almost 2 GiB.
    volume.U32(8);
    volume.U32(kLocalMachine);
    volume.String(u"Software\\B");
    volume.U32(1);
    volume.String(u"");
    volume.U32(10);
    // Taken after the tag is written, so it needs no 4 added, unlike the key positions.
    p.bx = volume.Size();
    volume.String(u"x");
    volume.U32(3);
    // No data follows; the next bytes are already w's record. That record is well formed and
    // correctly indexed, yet the case expects it to be left out too.
    volume.U32(0x7FFFFFF0u);
    volume.U32(10);
    p.bw = volume.Size();
    volume.String(u"w");
    volume.U32(4);
    volume.U32(4);
    volume.Raw({2, 0, 0, 0});
    // Closes the key, so that key C's record starts cleanly behind it.
    volume.U32(13);
  } else {
    const std::vector<uint32_t> bv = volume.RegKey(kLocalMachine, u"Software\\B", u"",
                                                   {{u"x", 3, ByteSizeOf(1)}, {u"w", 4, {2, 0, 0, 0}}});
    p.bx = bv[0];
    p.bw = bv[1];
  }
  p.keyC = volume.Size() + 4;
  p.cv = volume.RegKey(kLocalMachine, u"Software\\C", u"", {{u"x", 4, {3, 0, 0, 0}}})[0];
  testkit::CIndexWriter& index = b.Index(2);
  index.RegFolder(kLocalMachine, u"Software\\A", p.keyA);
  index.RegValue(u"x", a[0]);
  index.RegValue(u"y", a[1]);
  index.RegValue(u"z", a[2]);
  // Only these index records differ from case to case, apart from the one case that also changes
  // the stream.
  c.indexB(index, p);
  index.RegFolder(kLocalMachine, u"Software\\C", p.keyC);
  index.RegValue(u"x", p.cv);
  testkit::CArchiveWriter writer;
  b.AddTo(writer);
  const std::u16string path = temp.Sub(u"backup.qbk");
  ASSERT_TRUE(content_test::WriteWholeFile(path, writer.Build().bytes));
  SOpenedArchive opened;
  ASSERT_TRUE(opened.Open(path, nullptr));
  CItemsList list;
  ASSERT_TRUE(LoadIndex(opened.archive, list));
  // Without known positions the load would walk the stream instead, and none of the wrong places
  // would be tried.
  ASSERT_TRUE(list.ArePositionsKnown(2));

  CUnpacker unpacker;
  CRegTree tree;
  SRegistryLoadReport report;
  // Misplaced values do not fail the load; they are told only through the count.
  ASSERT_TRUE(LoadRegistryItems(unpacker, opened.archive, list, tree, report));
  EXPECT_EQ(report.valuesNotRead, c.valuesNotRead);
  EXPECT_FALSE(report.outOfMemory);
  EXPECT_EQ(DumpTree(tree, false), std::string("[HKEY_LOCAL_MACHINE]\n[HKEY_LOCAL_MACHINE\\Software]\n"
                                               "[HKEY_LOCAL_MACHINE\\Software\\A]\n"
                                               "  z t3: 255 255 255 255 255 255 255 255\n  y t4: 1 0 0 0\n"
                                               "  x t3: 65\n") +
                                       c.keyB + "[HKEY_LOCAL_MACHINE\\Software\\C]\n  x t4: 3 0 0 0\n");
}

INSTANTIATE_TEST_SUITE_P(Table, RegIndexDamageTest, testing::ValuesIn(kIndexDamageCases),
                         testkit::SParamName());

// Walking the volume streams: a record that cannot be read costs what its
// stream holds from there on, not the whole registry. Stream 2 holds a key,
// the damage of the case and another key; stream 3 holds a key of its own.
struct SWalkDamageCase {
  const char* name;
  void (*damage)(testkit::CVolumeWriter& w);
  bool loads;                  // the load succeeds, with the stream told damaged
  const char* extra;           // keys the damage leaves in the tree beside the others
  bool undecodable = false;    // stream 2 says it is compressed but is stored plain
  bool missingStream = false;  // the content flags name a stream 4 the archive lacks
};

const SWalkDamageCase kWalkDamageCases[] = {
    {"FileLongerThanTheStream",
     [](testkit::CVolumeWriter& w) {
       w.BeginDirectory(u"\\D");
       // The claimed size runs far past the end, so skipping the file fails. The directory is left
       // open too, but the walk stops before that matters.
       w.FileEntryWithSize({}, u"f", 0x7FFFFFF0u, {1, 2});
     },
     true, ""},
    {"VolumeFileLongerThanTheStream",
     [](testkit::CVolumeWriter& w) { w.VolumeFileWithSize(u"\\x.vol", 0x7FFFFFF0u, {1}); }, true, ""},
    {"ForeignTopLevelTag", [](testkit::CVolumeWriter& w) { w.U32(99); }, true, ""},
    {"StringCountOf4GiUnits",
     [](testkit::CVolumeWriter& w) {
       w.U32(8);
       w.U32(kLocalMachine);
       // Such a count must come out as damage to the record. Taken for a lack of memory, it would
       // fail the whole load and set report.outOfMemory.
       w.U32(0xFFFFFFFFu);
     },
     true, ""},
    {"ValueLongerThanTheStream",
     [](testkit::CVolumeWriter& w) {
       w.U32(8);
       w.U32(kLocalMachine);
       w.String(u"Software\\Bad");
       w.U32(1);
       w.String(u"");
       w.U32(10);
       w.String(u"v");
       w.U32(3);
       // The header was complete, so the key Bad is already in the tree when the value is refused.
       // The bytes of the key After still follow, so WalkFailure can read one more byte and calls
       // the record damaged, not the stream unreadable.
       w.U32(0x7FFFFFF0u);
     },
     true, "[HKEY_LOCAL_MACHINE\\Software\\Bad]\n"},
    {"ForeignTagInsideAKey",
     [](testkit::CVolumeWriter& w) {
       w.U32(8);
       w.U32(kLocalMachine);
       w.String(u"Software\\Bad");
       w.U32(1);
       w.String(u"");
       w.U32(14);
     },
     true, "[HKEY_LOCAL_MACHINE\\Software\\Bad]\n"},
    // Damage to the container, not to a record, still fails the load.
    {"StreamThatCannotBeDecoded", [](testkit::CVolumeWriter&) {}, false, "", true},
    {"StreamTheContentFlagsNameMissing", [](testkit::CVolumeWriter&) {}, false, "", false, true},
};

void PrintTo(const SWalkDamageCase& c, std::ostream* os) {
  *os << c.name;
}

class RegWalkDamageTest : public testing::TestWithParam<SWalkDamageCase> {};

// Stream 2 holds Before, the damage and After; stream 3 holds Three. Before and Three must be
// loaded, After must not, since nothing marks where the next record would begin.
TEST_P(RegWalkDamageTest, ADamagedRecordCostsOnlyTheRestOfItsStream) {
  const SWalkDamageCase& c = GetParam();
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CBackupBuilder b;
  // Indexed without positions: the load by items walks the streams too.
  b.SetIndexMode(2, testkit::EIndexMode::NoPositionsLiBG);
  b.SetIndexMode(3, testkit::EIndexMode::NoPositionsLiBG);
  if (c.undecodable) {
    testkit::SStreamOptions plain;
    plain.flags = 0x08;
    b.SetStreamOptions(2, plain);
  }
  b.AddRegistryKey(2, kLocalMachine, u"Software\\Before", u"", {{u"v", 4, {1, 0, 0, 0}}});
  c.damage(b.Volume(2));
  b.AddRegistryKey(2, kLocalMachine, u"Software\\After", u"", {{u"v", 4, {2, 0, 0, 0}}});
  b.AddRegistryKey(3, 0x80000001u, u"Three", u"", {{u"w", 4, {3, 0, 0, 0}}});
  testkit::CArchiveWriter writer;
  testkit::SMetainformation meta;
  // The third content flag names stream 4, which this backup does not write. LoadRegistry
  // therefore asks for a stream that cannot be opened.
  meta.contentFlags[2] = c.missingStream;
  b.AddTo(writer, meta);
  const std::u16string path = temp.Sub(u"backup.qbk");
  ASSERT_TRUE(content_test::WriteWholeFile(path, writer.Build().bytes));
  SOpenedArchive opened;
  ASSERT_TRUE(opened.Open(path, nullptr));
  CItemsList list;
  ASSERT_TRUE(LoadIndex(opened.archive, list));
  // Makes sure that the load by items takes the walk for stream 2, which is the path these cases
  // are about.
  ASSERT_FALSE(list.ArePositionsKnown(2));

  // Keys of the damaged record come right behind Before because siblings keep the order in which
  // they were made. HKEY_CURRENT_USER comes only from stream 3 and proves that the walk went on to
  // it.
  const std::string tree = std::string(
                               "[HKEY_LOCAL_MACHINE]\n[HKEY_LOCAL_MACHINE\\Software]\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Before]\n  v t4: 1 0 0 0\n") +
                           c.extra + "[HKEY_CURRENT_USER]\n[HKEY_CURRENT_USER\\Three]\n  w t4: 3 0 0 0\n";
  for (const bool byItems : {false, true}) {
    // Without the missing stream's index the load by items never asks for it.
    if (byItems && c.missingStream) continue;
    SCOPED_TRACE(byItems ? "by items" : "walking the streams");
    CUnpacker unpacker;
    CRegTree loaded;
    SRegistryLoadReport report;
    const bool ok = byItems ? LoadRegistryItems(unpacker, opened.archive, list, loaded, report)
                            : LoadRegistry(unpacker, opened.archive, opened.meta, loaded, report);
    EXPECT_EQ(ok, c.loads);
    // The flag matches the success of the load: damage to a record sets it and lets the load go
    // on, while a stream that is missing or cannot be decoded fails the load and leaves it false.
    EXPECT_EQ(report.streamDamaged, c.loads);
    EXPECT_FALSE(report.outOfMemory);
    // This count belongs to leaping by index positions. Values lost in a walk are told by
    // streamDamaged alone.
    EXPECT_EQ(report.valuesNotRead, 0u);
    // After a failed load the tree holds whatever was added before the failure, so its content is
    // not compared.
    if (c.loads) {
      EXPECT_EQ(DumpTree(loaded, false), tree);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RegWalkDamageTest, testing::ValuesIn(kWalkDamageCases),
                         testkit::SParamName());

}  // namespace
