// Extraction from whole archives: walking streams by content flags and
// leaping to records by item positions must give the same files.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "archive/storage_stream.h"
#include "content/extract/tests/extract_test_util.h"
#include "content/extract/unpacker.h"
#include "content/index/flash_cards.h"
#include "content/index/items_list.h"
#include "content/stream_ids.h"
#include "content/tests/content_test_util.h"
#include "foundation/sys/temp.h"
#include "testkit/archive_writer.h"
#include "testkit/backup_builder.h"
#include "testkit/param_name.h"

namespace {

using content_test::CTempFolder;
using content_test::ReadWholeFile;
using extract_test::Bytes;
using extract_test::CCancelAt;
using extract_test::Listing;
using extract_test::SOpenedArchive;
using testkit::CBackupBuilder;

// Linear congruential generator: the same size and seed give the same bytes on each run, so a test
// can compare extracted files with the constants below. The multiplication wraps modulo 2^32,
// which unsigned arithmetic defines.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, since the low bits of such a generator repeat after a few steps. With
    // seed 1 the first x is 1103527590, or 0x41C67EA6, so the first byte is 0xC6.
    out[i] = uint8_t(x >> 16);
  }
  return out;
}

// Loads every index stream of the archive the way the document does.
bool LoadIndex(CStorageFile& archive, CItemsList& list) {
  for (int i = 0; i < kMainVolumeStreamCount; ++i) {
    CStorageStream* stream = archive.OpenStream(kMainIndexStreamIds[i]);
    // A main stream without an index is skipped, not an error: a backup built with
    // EIndexMode::None still has to load. An index that is there but refused fails the whole load.
    if (!stream) continue;
    const bool ok = list.Load(nullptr, stream, kMainVolumeStreamIds[i]);
    // Closed before the result is looked at, so that a refused index leaves no stream open;
    // NoStreamOpen would count it.
    archive.CloseStream(stream);
    if (!ok) return false;
  }
  CFlashCardsStore cards;
  CStorageStream* stream = archive.OpenStream(STREAM_ID_FLASH_CARDS);
  // No card stream means a backup without cards, and the main indexes are all there is to load.
  if (!stream) return true;
  const bool loaded = cards.Load(stream);
  archive.CloseStream(stream);
  // When the card store fails to load, the loop is skipped and the final return passes the failure
  // on. Unlike a main stream, a card whose index stream is missing fails the load.
  for (int i = 0; loaded && i < cards.GetCardCount(); ++i) {
    CStorageStream* index = archive.OpenStream(cards.GetCardIndexStreamId(i));
    if (!index) return false;
    const bool ok = list.Load(nullptr, index, cards.GetCardVolumeStreamId(i));
    archive.CloseStream(index);
    if (!ok) return false;
  }
  return loaded;
}

// Takes the same steps as extract_test::AddOrder. A using declaration for that one in this
// namespace would clash with this definition, so keep only one of them.
void AddOrder(CUnpacker::CExtractOrders& orders, const std::u16string& source, const std::u16string& target) {
  CUnpacker::SExtractFileInfo order;
  order.source = source.c_str();
  order.target = target.c_str();
  orders.Add(order);
}

// Both sizes lie well above the 300 KiB at which CancelStopsItemExtractionAndLeavesNoStreamOpen
// sets its event, so that the cancel falls inside the copy of big1.bin. The different seeds make
// swapped contents show.
const std::vector<uint8_t> kBig1 = Pattern(1536 * 1024, 1);
const std::vector<uint8_t> kBig2 = Pattern(2600 * 1024, 2);

// Stream 2 indexed with positions, stream 3 zlib + AES with positions,
// stream 4 indexed without positions, a storage card with positions.
void FillBackup(CBackupBuilder& b) {
  testkit::SStreamOptions secret;
  secret.compression = testkit::ECompression::Zlib;
  secret.encrypt = true;
  b.SetStreamOptions(3, secret);
  // Without positions ExtractItems has to walk stream 4 whole, so one call on this backup uses
  // both ways of reading.
  b.SetIndexMode(4, testkit::EIndexMode::NoPositionsLiBG);
  b.BeginDirectory(2, u"\\Windows");
  b.AddFile(2, u"small.txt", Bytes("small"));
  b.AddFile(2, u"big1.bin", kBig1);
  b.AddSubdirectory(2, u"sub");
  b.EndDirectory(2);
  b.BeginDirectory(2, u"\\Windows\\sub");
  b.AddFile(2, u"c.txt", Bytes("C"));
  b.EndDirectory(2);
  // The key stands between the folders and cemail.vol: a walk has to pass it to reach the volume
  // file. Neither the key, the blob nor db.vol below has an entry in kAllFiles, so extraction must
  // make no file for them.
  b.AddRegistryKey(2, 0x80000002u, u"Software\\Qor", u"", {{u"v", 4, {1, 0, 0, 0}}});
  b.AddVolumeFile(2, u"\\cemail.vol", Bytes("MAIL"));
  b.AddBlob(2, 100);
  b.BeginDirectory(3, u"\\My Documents");
  b.AddFile(3, u"big2.bin", kBig2);
  b.AddFile(3, u"note.txt", Bytes("note"));
  b.EndDirectory(3);
  // No directory record is added for \Temp, yet kAllFiles expects the folder: it has to come from
  // the path of the single file.
  b.AddSingleFile(3, u"\\Temp", u"x.txt", Bytes("X"));
  b.AddVolumeFile(3, u"\\pim.vol", Bytes("PIM"));
  b.AddDbVolume(3, u"\\db.vol", {u"one"});
  b.BeginDirectory(4, u"\\Plain");
  b.AddFile(4, u"e.txt", Bytes("E"));
  b.EndDirectory(4);
  b.AddCard(u"Storage Card", 300, 301);
  b.BeginDirectory(300, u"\\Storage Card");
  b.AddFile(300, u"card.txt", Bytes("CARD"));
  b.EndDirectory(300);
}

// Must stay in the order Listing sorts to, since the vectors are compared element by element:
// capitals come before small letters, so cemail.vol follows Windows, and a folder comes before
// what it holds. Must also stay above kModeCases, which copies it while the statics of this file
// are initialized in order.
const std::vector<std::string> kAllFiles = {
    "My Documents\\",   "My Documents\\big2.bin", "My Documents\\note.txt", "Plain\\",    "Plain\\e.txt",
    "Storage Card\\",   "Storage Card\\card.txt", "Temp\\",                 "Temp\\x.txt", "Windows\\",
    "Windows\\big1.bin", "Windows\\small.txt",     "Windows\\sub\\",         "Windows\\sub\\c.txt", "cemail.vol",
    "pim.vol"};

// Gives each test its own archive, opened and with its indexes loaded. A failed ASSERT in SetUp
// keeps the test body from running. Members are destroyed in reverse order, so opened_ goes before
// temp_, the folder its file lies in; keep temp_ first.
class UnpackerArchiveTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    CBackupBuilder builder;
    FillBackup(builder);
    testkit::CArchiveWriter writer;
    // Has to be the password given to Open below.
    writer.SetPassword(u"pw");
    testkit::SMetainformation meta;
    meta.encrypted = true;
    builder.AddTo(writer, meta);
    path_ = temp_.Sub(u"backup.qbk");
    ASSERT_TRUE(content_test::WriteWholeFile(path_, writer.Build().bytes));
    ASSERT_TRUE(opened_.Open(path_, u"pw"));
    ASSERT_TRUE(LoadIndex(opened_.archive, list_));
  }

  CTempFolder temp_;
  std::u16string path_;
  SOpenedArchive opened_;
  CItemsList list_;
};

TEST_F(UnpackerArchiveTest, IndexPositionsKnownPerStream) {
  EXPECT_TRUE(list_.ArePositionsKnown(2));
  EXPECT_TRUE(list_.ArePositionsKnown(3));
  // FillBackup gave stream 4 an index without positions; its items are in the list all the same.
  EXPECT_FALSE(list_.ArePositionsKnown(4));
  EXPECT_TRUE(list_.ArePositionsKnown(300));
  // The folder was added as "Storage Card": the lookup must not depend on case.
  EXPECT_NE(list_.FindFilesFolder(u"\\storage card"), nullptr);
  // The root key 0x80000002 given to AddRegistryKey is looked up by its Windows name, below the
  // \REG: prefix that keeps registry paths apart from file paths.
  EXPECT_NE(list_.FindRegistryFolder(u"\\REG:\\HKEY_LOCAL_MACHINE\\Software\\Qor"), nullptr);
}

// Each order is a pair of a path in the backup and a target relative to the mode's output folder,
// where an empty target is that folder itself. The listing holds the expected result, sorted as
// Listing sorts.
struct SModeCase {
  const char* name;
  std::vector<std::pair<std::u16string, std::u16string>> orders;
  std::vector<std::string> listing;
};

// An ordered folder's own path is replaced by the target: \Windows\sub with target s gives
// s\c.txt, not s\Windows\sub\c.txt. In "File" the target names the file itself, and in "Card" the
// source ends in a backslash, which must make no difference.
const SModeCase kModeCases[] = {
    {"All", {{u"\\", u""}}, kAllFiles},
    {"Folder", {{u"\\My Documents", u"docs"}}, {"docs\\", "docs\\big2.bin", "docs\\note.txt"}},
    {"File", {{u"\\Windows\\big1.bin", u"one.bin"}}, {"one.bin"}},
    {"Prefix", {{u"\\Windows\\sub", u"s"}, {u"\\Plain", u"p"}}, {"p\\", "p\\e.txt", "s\\", "s\\c.txt"}},
    {"Card", {{u"\\Storage Card\\", u"card"}}, {"card\\", "card\\card.txt"}},
};

// Uses WithParamInterface because the fixture already derives from testing::Test; TestWithParam
// would bring in a second Test base.
class UnpackerModeTest : public UnpackerArchiveTest, public testing::WithParamInterface<SModeCase> {};

TEST_P(UnpackerModeTest, StreamModeAndItemModeGiveTheSameFiles) {
  // The modes write to separate folders, so that a file one of them misses cannot be supplied by
  // the other.
  const std::u16string byStreams = temp_.Sub(u"streams");
  const std::u16string byItems = temp_.Sub(u"items");
  CUnpacker::CExtractOrders streamOrders;
  CUnpacker::CExtractOrders itemOrders;
  for (const auto& [source, target] : GetParam().orders) {
    // For the order "docs" the stream mode writes to streams\docs and the item mode to items\docs;
    // the backslash is left out for an empty target.
    AddOrder(streamOrders, source, target.empty() ? byStreams : byStreams + u"\\" + target);
    AddOrder(itemOrders, source, target.empty() ? byItems : byItems + u"\\" + target);
  }
  CUnpacker unpacker;
  EXPECT_TRUE(unpacker.ExtractAllVolumes(opened_.archive, opened_.meta, streamOrders));
  EXPECT_TRUE(unpacker.ExtractItems(opened_.archive, list_, itemOrders));
  const std::vector<std::string> listing = Listing(byStreams);
  EXPECT_EQ(listing, GetParam().listing);
  EXPECT_EQ(Listing(byItems), listing);
  for (const std::string& file : listing) {
    // Listing ends folder names with a backslash, and a folder has no bytes to compare.
    if (file.back() == '\\') continue;
    const std::u16string rel = content_test::Wide(file);
    bool okStream = false;
    bool okItem = false;
    // Two files that both failed to read could compare equal, so the ok flags are checked as well.
    // This compares the modes with each other only; LargeFilesThroughZlibAndAesKeepTheirBytes
    // compares with the source bytes.
    EXPECT_EQ(ReadWholeFile(byStreams + u"\\" + rel, &okStream), ReadWholeFile(byItems + u"\\" + rel, &okItem)) << file;
    EXPECT_TRUE(okStream && okItem) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UnpackerModeTest, testing::ValuesIn(kModeCases),
                         testkit::SParamName());

TEST_F(UnpackerArchiveTest, LargeFilesThroughZlibAndAesKeepTheirBytes) {
  const std::u16string root = temp_.Sub(u"T");
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", root);
  CUnpacker unpacker;
  ASSERT_TRUE(unpacker.ExtractItems(opened_.archive, list_, orders));
  // big2.bin lies in stream 3, which FillBackup compresses with zlib and encrypts; big1.bin lies
  // in stream 2, which gets no such options.
  EXPECT_EQ(ReadWholeFile(root + u"\\My Documents\\big2.bin"), kBig2);
  EXPECT_EQ(ReadWholeFile(root + u"\\Windows\\big1.bin"), kBig1);
  // The record of pim.vol follows big2.bin in the same stream, so it also shows that reading goes
  // on at the right place after a large file.
  EXPECT_EQ(ReadWholeFile(root + u"\\pim.vol"), Bytes("PIM"));
}

TEST_F(UnpackerArchiveTest, FailedTargetDoesNotStopLaterStreamsAndCards) {
  const std::u16string root = temp_.Sub(u"T");
  // A folder standing where small.txt should go makes that target fail. It is the first file of
  // the first stream, so the files checked below all come after the failure.
  ASSERT_TRUE(JyxCreateFolderPath((root + u"\\Windows\\small.txt").c_str()));
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", root);
  CUnpacker unpacker;
  // The failure has to show in the result although the rest is extracted: big1.bin from the same
  // stream, card.txt from the card and e.txt from stream 4.
  EXPECT_FALSE(unpacker.ExtractAllVolumes(opened_.archive, opened_.meta, orders));
  EXPECT_EQ(ReadWholeFile(root + u"\\Windows\\big1.bin"), kBig1);
  EXPECT_EQ(ReadWholeFile(root + u"\\Storage Card\\card.txt"), Bytes("CARD"));
  EXPECT_EQ(ReadWholeFile(root + u"\\Plain\\e.txt"), Bytes("E"));
  // Repeats the failure in item mode under a fresh folder, where nothing from the first call can
  // satisfy the checks.
  const std::u16string again = temp_.Sub(u"U");
  ASSERT_TRUE(JyxCreateFolderPath((again + u"\\Windows\\small.txt").c_str()));
  CUnpacker::CExtractOrders itemOrders;
  AddOrder(itemOrders, u"\\", again);
  EXPECT_FALSE(unpacker.ExtractItems(opened_.archive, list_, itemOrders));
  EXPECT_EQ(ReadWholeFile(again + u"\\My Documents\\note.txt"), Bytes("note"));
  EXPECT_EQ(ReadWholeFile(again + u"\\Storage Card\\card.txt"), Bytes("CARD"));
  EXPECT_EQ(ReadWholeFile(again + u"\\Plain\\e.txt"), Bytes("E"));
}

TEST_F(UnpackerArchiveTest, VolumeImagesByStreamsAndByItems) {
  for (int byItems = 0; byItems < 2; ++byItems) {
    CJyxBinaryBuffer mail;
    CJyxBinaryBuffer pim;
    CUnpacker::CVolumeOrders orders;
    CUnpacker::SExtractVolumeInfo order;
    order.path = u"\\cemail.vol";
    order.buffer = &mail;
    orders.Add(order);
    order.path = u"\\pim.vol";
    order.buffer = &pim;
    orders.Add(order);
    CUnpacker unpacker;
    if (byItems) {
      ASSERT_TRUE(unpacker.LoadVolumeImageItems(opened_.archive, list_, orders));
    } else {
      // Each stream holds just one of the two ordered volumes, and both calls must still succeed:
      // a volume that a sound stream does not hold is no failure.
      ASSERT_TRUE(unpacker.LoadVolumeImagesFromStream(opened_.archive, 2, orders));
      ASSERT_TRUE(unpacker.LoadVolumeImagesFromStream(opened_.archive, 3, orders));
    }
    EXPECT_EQ(std::vector<uint8_t>(mail.data, mail.data + mail.size), Bytes("MAIL")) << byItems;
    EXPECT_EQ(std::vector<uint8_t>(pim.data, pim.data + pim.size), Bytes("PIM")) << byItems;
  }
}

// True when the archive counts no open handle on any stream. A handle left behind matters, because
// OpenVolumeStream refuses a stream that is already open.
bool NoStreamOpen(const CStorageFile& archive) {
  for (int i = 0; i < archive.GetStreamCount(); ++i)
    if (archive.GetStreamInfo(i).openCount != 0) return false;
  return true;
}

TEST_F(UnpackerArchiveTest, CancelStopsItemExtractionAndLeavesNoStreamOpen) {
  const std::u16string root = temp_.Sub(u"T");
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", root);
  // Set while big1.bin, the second item, is copied.
  CCancelAt unpacker(300 * 1024);
  EXPECT_FALSE(unpacker.ExtractItems(opened_.archive, list_, orders));
  // The exact listing also shows that neither a partial big1.bin nor its temporary file stays
  // behind, while small.txt, finished before the cancel, is kept.
  EXPECT_EQ(Listing(root), (std::vector<std::string>{"Windows\\", "Windows\\small.txt"}));
  EXPECT_TRUE(NoStreamOpen(opened_.archive));
}

TEST_F(UnpackerArchiveTest, CancelStopsVolumeImagesByItems) {
  CJyxBinaryBuffer mail;
  CUnpacker::CVolumeOrders orders;
  CUnpacker::SExtractVolumeInfo order;
  order.path = u"\\cemail.vol";
  order.buffer = &mail;
  orders.Add(order);
  // Unlike CCancelAt, this unpacker sets nothing during the copy, so the event it is built with
  // has to end the call before a byte reaches the buffer.
  CUnpacker unpacker(new CJyxEvent(true));
  EXPECT_FALSE(unpacker.LoadVolumeImageItems(opened_.archive, list_, orders));
  EXPECT_EQ(mail.size, 0u);
  EXPECT_TRUE(NoStreamOpen(opened_.archive));
}

TEST_F(UnpackerArchiveTest, SpecialAndMissingStreamsAreNotOpenedAsVolumes) {
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", temp_.Sub(u"T"));
  CUnpacker unpacker;
  // Index and metainformation streams are no volume streams, and FillBackup puts nothing into
  // stream 5; each of these calls has to fail.
  EXPECT_FALSE(unpacker.ExtractStream(opened_.archive, STREAM_ID_INDEX_2, orders));
  EXPECT_FALSE(unpacker.ExtractStream(opened_.archive, STREAM_ID_METAINFORMATION, orders));
  EXPECT_FALSE(unpacker.ExtractStream(opened_.archive, 5, orders));
  CStorageStream* open = opened_.archive.OpenStream(2);
  ASSERT_NE(open, nullptr);
  // A volume stream has one reader at a time: while it is open, a second open gives null. That is
  // why it is closed before the extraction below.
  EXPECT_EQ(CUnpacker::OpenVolumeStream(opened_.archive, 2), nullptr);
  opened_.archive.CloseStream(open);
  EXPECT_TRUE(unpacker.ExtractStream(opened_.archive, 2, orders));
  // Exactly the files of stream 2: the three refused calls had the same target folder and left
  // nothing there.
  EXPECT_EQ(Listing(temp_.Sub(u"T")),
            (std::vector<std::string>{"Windows\\", "Windows\\big1.bin", "Windows\\small.txt", "Windows\\sub\\",
                                      "Windows\\sub\\c.txt", "cemail.vol"}));
}

}  // namespace

namespace {

// An index whose items go backwards in one volume stream, and one whose
// position points into the middle of a record.
TEST(UnpackerItemsTest, PositionsGoingBackwardsReopenTheStreamAndBadPositionsFail) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  testkit::CVolumeWriter volume;
  volume.BeginDirectory(u"\\d");
  // The writer returns where each record begins, and the indexes below use that as the item's
  // position. first is lower than second.
  const uint32_t first = volume.FileEntry({}, u"first.txt", Bytes("1"));
  const uint32_t second = volume.FileEntry({}, u"second.txt", Bytes("2"));
  volume.EndDirectory();
  volume.End();
  const std::vector<uint8_t> find = testkit::FindDataBytes({});
  testkit::CIndexWriter backwards;
  backwards.BeginLiB2(true);
  backwards.Folder(u"\\d", 4);
  // Lists second.txt first, so that after its record the next position lies behind the reader and
  // the stream has to be opened anew.
  backwards.File(u"second.txt", find, second);
  backwards.File(u"first.txt", find, first);
  backwards.End();
  testkit::CIndexWriter damaged;
  damaged.BeginLiB2(true);
  damaged.Folder(u"\\d", 4);
  // Three bytes past the start of the record, so what is read there is not the beginning of an
  // entry.
  damaged.File(u"first.txt", find, first + 3);
  damaged.End();
  for (int variant = 0; variant < 2; ++variant) {
    testkit::CArchiveWriter writer;
    writer.AddStream(2, volume.Bytes());
    writer.AddStream(259, variant == 0 ? backwards.Bytes() : damaged.Bytes());
    testkit::SMetainformation meta;
    meta.contentFlags[0] = true;
    meta.contentFlags[9] = true;
    writer.SetMetainformation(meta);
    const std::u16string path = temp.Sub(u"b" + content_test::Wide(std::to_string(variant)) + u".qbk");
    ASSERT_TRUE(content_test::WriteWholeFile(path, writer.Build().bytes));
    SOpenedArchive opened;
    ASSERT_TRUE(opened.Open(path, u""));
    CItemsList list;
    // Loading must succeed for the damaged index too: a bad position comes to light only when the
    // item is extracted.
    ASSERT_TRUE(LoadIndex(opened.archive, list));
    const std::u16string root = temp.Sub(u"T" + content_test::Wide(std::to_string(variant)));
    CUnpacker::CExtractOrders orders;
    AddOrder(orders, u"\\", root);
    CUnpacker unpacker;
    // Only the backwards index may succeed. For the damaged one the result alone is checked, not
    // what is on disk.
    EXPECT_EQ(unpacker.ExtractItems(opened.archive, list, orders), variant == 0);
    if (variant == 0) {
      EXPECT_EQ(Listing(root), (std::vector<std::string>{"d\\", "d\\first.txt", "d\\second.txt"}));
      EXPECT_EQ(ReadWholeFile(root + u"\\d\\first.txt"), Bytes("1"));
    }
  }
}

// A small file behind a large one in a stream without checkpoints: item
// mode decodes the large one to leap over it, and a cancel that comes
// meanwhile ends the call there instead of at the small file.
class UnpackerLeapCancelTest : public testing::TestWithParam<testkit::ECompression> {};

// GoogleTest needs a unique name of letters and digits for each parameter. The switch has no
// default, and the last return serves values outside the enumerators.
std::string CodecName(const testing::TestParamInfo<testkit::ECompression>& info) {
  switch (info.param) {
    case testkit::ECompression::None: return "Stored";
    case testkit::ECompression::Zlib: return "Zlib";
    case testkit::ECompression::Bzip2: return "Bzip2";
  }
  return "Unknown";
}

TEST_P(UnpackerLeapCancelTest, CancelWhileLeapingOverALargeFileEndsTheCall) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  testkit::SStreamOptions options;
  options.compression = GetParam();
  // With no checkpoint to start from, reaching small.txt means decoding the 1048576 bytes of
  // big.bin. The cancel at 307200 therefore falls inside the leap for each codec.
  options.checkpointInterval = 0;
  CBackupBuilder builder;
  builder.SetStreamOptions(2, options);
  builder.AddSingleFile(2, u"\\Docs", u"big.bin", Pattern(1024 * 1024, 3));
  builder.AddSingleFile(2, u"\\Docs", u"small.txt", Bytes("small"));
  testkit::CArchiveWriter writer;
  builder.AddTo(writer);
  const std::u16string path = temp.Sub(u"backup.qbk");
  ASSERT_TRUE(content_test::WriteWholeFile(path, writer.Build().bytes));
  SOpenedArchive opened;
  ASSERT_TRUE(opened.Open(path, u""));
  CItemsList list;
  ASSERT_TRUE(LoadIndex(opened.archive, list));
  // Without known positions the call would walk the stream, and the leap would go untested.
  ASSERT_TRUE(list.ArePositionsKnown(2));
  const std::u16string root = temp.Sub(u"T");
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\Docs\\small.txt", root + u"\\small.txt");
  {
    // Without a cancel the small file is extracted.
    CUnpacker unpacker(new CJyxEvent());
    // Proves that the order itself works, so that the failure further down can only come from the
    // cancel.
    ASSERT_TRUE(unpacker.ExtractItems(opened.archive, list, orders));
    EXPECT_EQ(ReadWholeFile(root + u"\\small.txt"), Bytes("small"));
  }
  // Removes the output of the first run, which would otherwise appear in the final listing.
  ASSERT_TRUE(JyxRemoveTree(root.c_str()));
  // Set once the leap has passed 300 KiB of the large file.
  CCancelAt unpacker(300 * 1024);
  EXPECT_FALSE(unpacker.ExtractItems(opened.archive, list, orders));
  // Tells a cancel apart from a read error, which would also return false.
  EXPECT_TRUE(unpacker.IsCancelled());
  // Lists the parent folder, not root: a call that ends during the leap must not even have created
  // T.
  EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{"backup.qbk"});
  EXPECT_TRUE(NoStreamOpen(opened.archive));
}

INSTANTIATE_TEST_SUITE_P(Codecs, UnpackerLeapCancelTest,
                         testing::Values(testkit::ECompression::None, testkit::ECompression::Zlib,
                                         testkit::ECompression::Bzip2),
                         CodecName);

// A device file named like the extraction's temporary file in stream 2,
// and files of the same folder in stream 3 (with positions) and stream 4
// (walked whole): it survives them in both modes, since one call is one run.
TEST(UnpackerItemsTest, FileNamedLikeTheTemporaryFileSurvivesTheLaterStreams) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // Spelled out here, so it has to change together with kFileTempName; otherwise the names no
  // longer collide and the test passes without testing anything.
  const std::u16string tempName = u"temp_5C1E0F7A2B9D4E63A8F0C4D2B7E91A35.tmp";
  CBackupBuilder builder;
  builder.SetIndexMode(4, testkit::EIndexMode::NoPositionsLiBG);
  // All three files share \Docs because targets are noted per folder. Once this one is in place,
  // TempNameIn finds the fixed name taken and gives the next file the same name with "_1" before
  // ".tmp".
  builder.AddSingleFile(2, u"\\Docs", tempName, Bytes("USER"));
  builder.AddSingleFile(3, u"\\Docs", u"b.txt", Bytes("B"));
  builder.AddSingleFile(4, u"\\Docs", u"a.txt", Bytes("A"));
  testkit::CArchiveWriter writer;
  builder.AddTo(writer);
  const std::u16string path = temp.Sub(u"backup.qbk");
  ASSERT_TRUE(content_test::WriteWholeFile(path, writer.Build().bytes));
  SOpenedArchive opened;
  ASSERT_TRUE(opened.Open(path, u""));
  CItemsList list;
  ASSERT_TRUE(LoadIndex(opened.archive, list));
  for (const bool byItems : {false, true}) {
    const std::u16string root = temp.Sub(byItems ? u"items" : u"streams");
    CUnpacker::CExtractOrders orders;
    AddOrder(orders, u"\\", root);
    CUnpacker unpacker;
    EXPECT_TRUE(byItems ? unpacker.ExtractItems(opened.archive, list, orders)
                        : unpacker.ExtractAllVolumes(opened.archive, opened.meta, orders));
    // Without the noted target, writing b.txt or a.txt would have replaced this file and moved it
    // away.
    EXPECT_EQ(ReadWholeFile(root + u"\\Docs\\" + tempName), Bytes("USER")) << byItems;
    EXPECT_EQ(ReadWholeFile(root + u"\\Docs\\a.txt"), Bytes("A")) << byItems;
    EXPECT_EQ(ReadWholeFile(root + u"\\Docs\\b.txt"), Bytes("B")) << byItems;
  }
}

// Volume images when one of the two streams holding them is damaged: the
// volume read whole is kept, only the other one is lost, and it is told as
// unreadable (not as absent).
using EImage = CUnpacker::EVolumeImage;

void Mail(CBackupBuilder& b) { b.AddVolumeFile(2, u"\\cemail.vol", Bytes("MAIL")); }
void Pim(CBackupBuilder& b) { b.AddVolumeFile(3, u"\\pim.vol", Bytes("PIM")); }
// A record whose size runs past the end of its stream, named by the index
// at its position.
void VolumeTooLong(CBackupBuilder& b, uint32_t stream, const std::u16string& path) {
  // The record claims 0x7FFFFFF0, that is 2147483632, bytes and only the four of "LOST" follow. It
  // is written straight to the volume stream, so its index entry is added by hand.
  const uint32_t position = b.Volume(stream).VolumeFileWithSize(path, 0x7FFFFFF0u, Bytes("LOST"));
  b.Index(stream).Volume(path, 4, position);
}

struct SVolumeDamageCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*fill)(CBackupBuilder& b);
  // cemail.vol and pim.vol walking the two streams, reading at the index's
  // positions, and with an index without positions.
  EImage byStreams[2];
  EImage byPositions[2];
  EImage byIndexWithoutPositions[2];
};

const SVolumeDamageCase kVolumeDamageCases[] = {
    {"BothSound",
     [](CBackupBuilder& b) {
       Mail(b);
       Pim(b);
     },
     {EImage::Loaded, EImage::Loaded},
     {EImage::Loaded, EImage::Loaded},
     {EImage::Loaded, EImage::Loaded}},
    {"MailRecordTooLong",
     [](CBackupBuilder& b) {
       // The walk and the leap both end at the same bad record, so no mode can save the mail;
       // pim.vol lies in another stream and must load in all three.
       VolumeTooLong(b, 2, u"\\cemail.vol");
       Pim(b);
     },
     {EImage::Unreadable, EImage::Loaded},
     {EImage::Unreadable, EImage::Loaded},
     {EImage::Unreadable, EImage::Loaded}},
    {"PimRecordTooLong",
     [](CBackupBuilder& b) {
       // The other way round: the mail is already loaded when stream 3 fails, and that failure
       // must not take it back.
       Mail(b);
       VolumeTooLong(b, 3, u"\\pim.vol");
     },
     {EImage::Loaded, EImage::Unreadable},
     {EImage::Loaded, EImage::Unreadable},
     {EImage::Loaded, EImage::Unreadable}},
    // A record that cannot be passed before the mail volume: a walk cannot
    // reach it, a leap to its position can.
    {"BadTagBeforeTheMail",
     [](CBackupBuilder& b) {
       b.Volume(2).U32(99);
       Mail(b);
       Pim(b);
     },
     {EImage::Unreadable, EImage::Loaded},
     {EImage::Loaded, EImage::Loaded},
     {EImage::Unreadable, EImage::Loaded}},
    // The index names the mail volume at the position of another volume
    // file's record: that record is not the mail volume, and a walk of the
    // stream the index names it in does not meet it. Without an index
    // nothing says it should be there.
    {"IndexPositionOfAnotherVolume",
     [](CBackupBuilder& b) {
       // The position is the start of a sound record, so only comparing the record's path shows
       // that it is the wrong one.
       const uint32_t other = b.Volume(2).VolumeFile(u"\\other.vol", Bytes("OTHER"));
       b.Index(2).Volume(u"\\cemail.vol", 4, other);
       Pim(b);
     },
     {EImage::NotFound, EImage::Loaded},
     {EImage::Unreadable, EImage::Loaded},
     {EImage::Unreadable, EImage::Loaded}},
    // The index gives the mail volume no position: only a walk finds it.
    {"IndexGivesTheMailNoPosition",
     [](CBackupBuilder& b) {
       b.Volume(2).VolumeFile(u"\\cemail.vol", Bytes("MAIL"));
       // Position 0 stands for no position. Reading by positions does not fall back to a walk,
       // hence Unreadable there and Loaded in the other two modes.
       b.Index(2).Volume(u"\\cemail.vol", 4, 0);
       Pim(b);
     },
     {EImage::Loaded, EImage::Loaded},
     {EImage::Unreadable, EImage::Loaded},
     {EImage::Loaded, EImage::Loaded}},
};

// GoogleTest would otherwise print the raw bytes of the struct. It finds this function through the
// type's namespace, so the two must stay together.
void PrintTo(const SVolumeDamageCase& c, std::ostream* os) { *os << c.name; }

class UnpackerVolumeDamageTest : public testing::TestWithParam<SVolumeDamageCase> {};

TEST_P(UnpackerVolumeDamageTest, KeepsTheVolumeReadWholeAndTellsTheOther) {
  const SVolumeDamageCase& c = GetParam();
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // Runs parallel to expected: m picks the index mode and the column of results that belongs to
  // it, so both arrays must keep the same order.
  const testkit::EIndexMode modes[] = {testkit::EIndexMode::None, testkit::EIndexMode::Positions,
                                       testkit::EIndexMode::NoPositionsLiBG};
  const EImage* expected[] = {c.byStreams, c.byPositions, c.byIndexWithoutPositions};
  for (int m = 0; m < 3; ++m) {
    SCOPED_TRACE(m);
    CBackupBuilder builder;
    builder.SetIndexMode(2, modes[m]);
    builder.SetIndexMode(3, modes[m]);
    c.fill(builder);
    testkit::CArchiveWriter writer;
    builder.AddTo(writer);
    // A separate file per mode, backup0.qbk to backup2.qbk; the digit is made by adding m to '0',
    // which holds for m below 10.
    const std::u16string path = temp.Sub(u"backup" + std::u16string(1, char16_t(u'0' + m)) + u".qbk");
    ASSERT_TRUE(content_test::WriteWholeFile(path, writer.Build().bytes));
    SOpenedArchive opened;
    ASSERT_TRUE(opened.Open(path, u""));
    CItemsList list;
    // With EIndexMode::None there is no index stream to load, and LoadIndex still returns true.
    ASSERT_TRUE(LoadIndex(opened.archive, list));
    CJyxBinaryBuffer mail;
    CJyxBinaryBuffer pim;
    // The unpacker reports through the pointers in the orders, so both results must outlive the
    // calls. In the walking mode they span two calls: after stream 2 gave Loaded for the mail,
    // walking stream 3, which lacks it, must not set it back to NotFound.
    EImage results[2] = {EImage::NotFound, EImage::NotFound};
    CUnpacker::CVolumeOrders orders;
    CUnpacker::SExtractVolumeInfo order;
    order.path = u"\\cemail.vol";
    order.buffer = &mail;
    order.result = &results[0];
    orders.Add(order);
    order.path = u"\\pim.vol";
    order.buffer = &pim;
    order.result = &results[1];
    orders.Add(order);
    CUnpacker unpacker;
    bool ok = false;
    if (modes[m] == testkit::EIndexMode::None) {
      // As the document walks them: the mail stream, then the PIM stream.
      ok = unpacker.LoadVolumeImagesFromStream(opened.archive, 2, orders);
      // The call stands before && ok on purpose: the other way round, a failed stream 2 would skip
      // stream 3 and pim.vol would never be read.
      ok = unpacker.LoadVolumeImagesFromStream(opened.archive, 3, orders) && ok;
    } else {
      ok = unpacker.LoadVolumeImageItems(opened.archive, list, orders);
    }
    EXPECT_EQ(results[0], expected[m][0]);
    EXPECT_EQ(results[1], expected[m][1]);
    // NotFound does not count as a failure: in IndexPositionOfAnotherVolume the walk finds no
    // cemail.vol and the calls still succeed.
    EXPECT_EQ(ok, expected[m][0] != EImage::Unreadable && expected[m][1] != EImage::Unreadable);
    // An image is kept only for a volume read whole.
    EXPECT_EQ(std::vector<uint8_t>(mail.data, mail.data + mail.size),
              results[0] == EImage::Loaded ? Bytes("MAIL") : std::vector<uint8_t>());
    // For an unreadable volume the buffer must be empty, without the bytes of "LOST" that could be
    // read. An empty buffer gives an empty range even if its data pointer is null.
    EXPECT_EQ(std::vector<uint8_t>(pim.data, pim.data + pim.size),
              results[1] == EImage::Loaded ? Bytes("PIM") : std::vector<uint8_t>());
    // Also holds after a damaged record: the failing path has to close its stream too.
    EXPECT_TRUE(NoStreamOpen(opened.archive));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UnpackerVolumeDamageTest, testing::ValuesIn(kVolumeDamageCases),
                         testkit::SParamName());

}  // namespace
