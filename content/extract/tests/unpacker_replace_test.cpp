// Extracting over existing files: the old file stays whole until the new
// one is complete, whatever stops the copy, and no temporary file is left;
// a folder the extraction made itself is fresh for that extraction only;
// device files named like the temporary files survive the files after them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/extract/tests/extract_test_util.h"
#include "content/extract/unpacker.h"
#include "content/tests/content_test_util.h"
#include "content/volume_records.h"
#include "foundation/sys/file.h"
#include "testkit/memory_stream.h"
#include "testkit/volume_writer.h"
#include "testkit/param_name.h"

namespace {

using content_test::CTempFolder;
using content_test::ReadWholeFile;
using content_test::WriteWholeFile;
using testkit::CVolumeWriter;
using extract_test::AddOrder;
using extract_test::Bytes;
using extract_test::CCancelAt;
using extract_test::Listing;

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = uint8_t(i * 13 + (i >> 9));
  return out;
}

const std::vector<uint8_t> kBig = Pattern(1024 * 1024 + 4321);

// The names the extraction writes files and volume files under first.
constexpr const char16_t* kFileTemp = u"temp_5C1E0F7A2B9D4E63A8F0C4D2B7E91A35.tmp";
constexpr const char16_t* kVolumeTemp = u"temp_DCA76B4A3BA040DDB615BAE562A01491.vol";

// How the copy of a file or volume file over "OLD" is stopped.
struct SStopCase {
  const char* name;
  bool volume;    // a tag 7 volume file, else a single file
  bool cancel;    // cancelled during the copy, else its data ends early
  const char16_t* target = u"target.bin";
};

const SStopCase kStopCases[] = {
    {"FileDataEndsEarly", false, false},
    {"FileCopyCancelled", false, true},
    {"VolumeDataEndsEarly", true, false},
    {"VolumeCopyCancelled", true, true},
    // A target named like its own temporary file is not written through.
    {"FileNamedLikeItsTemporaryDataEndsEarly", false, false, kFileTemp},
    {"VolumeNamedLikeItsTemporaryDataEndsEarly", true, false, kVolumeTemp},
};

class UnpackerStopTest : public testing::TestWithParam<SStopCase> {};

TEST_P(UnpackerStopTest, OldTargetStaysWholeAndNoTemporaryFileIsLeft) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string target = temp.Sub(GetParam().target);
  ASSERT_TRUE(WriteWholeFile(target, Bytes("OLD")));
  CVolumeWriter w;
  if (GetParam().volume)
    w.VolumeFile(u"\\v.vol", kBig, 1);
  else
    w.SingleFile(u"\\", {}, u"f.bin", kBig);
  w.End();
  std::vector<uint8_t> bytes = w.Bytes();
  // Data that ends early: the stream still claims its full length, so the
  // record's length passes and the copy itself runs dry.
  const uint32_t logical = uint32_t(bytes.size());
  if (!GetParam().cancel) bytes.resize(bytes.size() / 2);
  testkit::CMemoryStream stream(bytes.data(), uint32_t(bytes.size()), logical);
  CCancelAt unpacker(GetParam().cancel ? 300 * 1024 : 0xFFFFFFFFu);
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, GetParam().volume ? u"\\v.vol" : u"\\f.bin", target);
  bool streamFailed = false;
  EXPECT_FALSE(unpacker.ExtractVolumeStream(&stream, orders, &streamFailed));
  EXPECT_TRUE(streamFailed);
  EXPECT_EQ(ReadWholeFile(target), Bytes("OLD"));
  EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{content_test::Narrow(GetParam().target)});
}

INSTANTIATE_TEST_SUITE_P(Table, UnpackerStopTest, testing::ValuesIn(kStopCases),
                         testkit::SParamName());

TEST(UnpackerReplaceTest, CompleteFileReplacesReadOnlyTarget) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string target = temp.Sub(u"f.bin");
  ASSERT_TRUE(WriteWholeFile(target, Bytes("OLD")));
  ASSERT_TRUE(JyxSetFileAttributes(target.c_str(), kJyxAttrReadOnly));
  CVolumeWriter w;
  w.SingleFile(u"\\", {}, u"f.bin", kBig);
  w.End();
  testkit::CMemoryStream stream(w.Bytes());
  CUnpacker unpacker;
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\f.bin", target);
  EXPECT_TRUE(unpacker.ExtractVolumeStream(&stream, orders));
  EXPECT_EQ(ReadWholeFile(target), kBig);
  EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{"f.bin"});
}

TEST(UnpackerReplaceTest, FailedVolumeMoveKeepsTheOldTarget) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // A folder cannot be replaced by a file: the move fails after the copy.
  const std::u16string target = temp.Sub(u"mail.vol");
  ASSERT_TRUE(JyxCreateFolderPath(target.c_str()));
  ASSERT_TRUE(WriteWholeFile(target + u"\\inside.txt", Bytes("IN")));
  CVolumeWriter w;
  w.VolumeFile(u"\\cemail.vol", Bytes("NEW"), 1);
  w.SingleFile(u"\\", {}, u"after.txt", Bytes("AFTER"));
  w.End();
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\cemail.vol", target);
  AddOrder(orders, u"\\after.txt", temp.Sub(u"after.txt"));
  testkit::CMemoryStream stream(w.Bytes());
  CUnpacker unpacker;
  bool streamFailed = true;
  bool writeFailed = false;
  EXPECT_FALSE(unpacker.ExtractVolumeStream(&stream, orders, &streamFailed, &writeFailed));
  EXPECT_FALSE(streamFailed);
  EXPECT_TRUE(writeFailed);
  EXPECT_EQ(ReadWholeFile(target + u"\\inside.txt"), Bytes("IN"));
  EXPECT_EQ(ReadWholeFile(temp.Sub(u"after.txt")), Bytes("AFTER"));
  EXPECT_EQ(Listing(temp.path()), (std::vector<std::string>{"after.txt", "mail.vol\\", "mail.vol\\inside.txt"}));
}

// A folder the extraction creates takes its files without the care for
// read-only leftovers; a second record of one name still replaces the
// first. That folder counts as fresh for that extraction only: the next
// one finds it existing, with a read-only target and a read-only leftover
// of the temporary file, and takes the usual care of both.
TEST(UnpackerReplaceTest, FolderMadeByTheExtractionIsFreshForThatExtractionOnly) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string folder = temp.Sub(u"new\\Docs");
  CUnpacker unpacker;
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\Docs", folder);
  // One extraction of y.txt, x.txt (first), x.txt (second): the second x
  // wins, both files are writable and nothing else is left.
  auto extract = [&](const char* first, const char* second) {
    CVolumeWriter w;
    w.BeginDirectory(u"\\Docs");
    w.FileEntry({}, u"y.txt", Bytes("Y"));
    w.FileEntry({}, u"x.txt", Bytes(first));
    w.FileEntry({}, u"x.txt", Bytes(second));
    w.EndDirectory();
    w.End();
    testkit::CMemoryStream stream(w.Bytes());
    EXPECT_TRUE(unpacker.ExtractVolumeStream(&stream, orders));
    EXPECT_EQ(ReadWholeFile(folder + u"\\x.txt"), Bytes(second));
    EXPECT_EQ(ReadWholeFile(folder + u"\\y.txt"), Bytes("Y"));
    for (const char16_t* name : {u"\\x.txt", u"\\y.txt"}) {
      uint32_t attributes = 0;
      EXPECT_TRUE(JyxGetFileAttributes((folder + name).c_str(), &attributes));
      EXPECT_EQ(attributes & kJyxAttrReadOnly, 0u);
    }
    EXPECT_EQ(Listing(temp.path()), (std::vector<std::string>{"new\\", "new\\Docs\\", "new\\Docs\\x.txt",
                                                              "new\\Docs\\y.txt"}));
  };
  extract("ONE", "TWO");
  ASSERT_TRUE(JyxSetFileAttributes((folder + u"\\x.txt").c_str(), kJyxAttrReadOnly));
  const std::u16string leftover = folder + u"\\temp_5C1E0F7A2B9D4E63A8F0C4D2B7E91A35.tmp";
  ASSERT_TRUE(WriteWholeFile(leftover, Bytes("LEFT")));
  ASSERT_TRUE(JyxSetFileAttributes(leftover.c_str(), kJyxAttrReadOnly));
  extract("THREE", "FOUR");
}

// Device files and folders of one folder named like the temporary files,
// followed by files written to that folder: every file ends up whole.
struct STempNameCase {
  const char* name;
  void (*write)(CVolumeWriter& w);
  std::vector<std::pair<std::u16string, std::string>> files;  // name, content ("/" : a folder)
};

const STempNameCase kTempNameCases[] = {
    {"FileNamedLikeTheFileTemporary",
     [](CVolumeWriter& w) {
       w.BeginDirectory(u"\\");
       w.FileEntry({}, kFileTemp, Bytes("USER"));
       w.FileEntry({}, u"a.txt", Bytes("A"));
       w.FileEntry({}, u"b.txt", Bytes("B"));
       w.EndDirectory();
     },
     {{kFileTemp, "USER"}, {u"a.txt", "A"}, {u"b.txt", "B"}}},
    // Windows compares names without regard to case.
    {"FileNamedLikeTheFileTemporaryInCapitals",
     [](CVolumeWriter& w) {
       w.SingleFile(u"\\", {}, u"TEMP_5C1E0F7A2B9D4E63A8F0C4D2B7E91A35.TMP", Bytes("USER"));
       w.SingleFile(u"\\", {}, u"a.txt", Bytes("A"));
     },
     {{u"TEMP_5C1E0F7A2B9D4E63A8F0C4D2B7E91A35.TMP", "USER"}, {u"a.txt", "A"}}},
    // The second choice is taken too: a third one is used.
    {"FilesNamedLikeTheFirstTwoChoices",
     [](CVolumeWriter& w) {
       w.BeginDirectory(u"\\");
       w.FileEntry({}, u"temp_5C1E0F7A2B9D4E63A8F0C4D2B7E91A35_1.tmp", Bytes("ONE"));
       w.FileEntry({}, kFileTemp, Bytes("USER"));
       w.FileEntry({}, u"a.txt", Bytes("A"));
       w.EndDirectory();
     },
     {{u"temp_5C1E0F7A2B9D4E63A8F0C4D2B7E91A35_1.tmp", "ONE"}, {kFileTemp, "USER"}, {u"a.txt", "A"}}},
    {"VolumeFileNamedLikeTheVolumeTemporary",
     [](CVolumeWriter& w) {
       w.VolumeFile(u"\\temp_DCA76B4A3BA040DDB615BAE562A01491.vol", Bytes("USER"), 1);
       w.VolumeFile(u"\\pim.vol", Bytes("PIM"), 1);
     },
     {{kVolumeTemp, "USER"}, {u"pim.vol", "PIM"}}},
    {"FileNamedLikeTheVolumeTemporary",
     [](CVolumeWriter& w) {
       w.SingleFile(u"\\", {}, kVolumeTemp, Bytes("USER"));
       w.VolumeFile(u"\\cemail.vol", Bytes("MAIL"), 1);
     },
     {{kVolumeTemp, "USER"}, {u"cemail.vol", "MAIL"}}},
    {"VolumeFileNamedLikeTheFileTemporary",
     [](CVolumeWriter& w) {
       w.VolumeFile(u"\\temp_5C1E0F7A2B9D4E63A8F0C4D2B7E91A35.tmp", Bytes("USER"), 1);
       w.SingleFile(u"\\", {}, u"a.txt", Bytes("A"));
     },
     {{kFileTemp, "USER"}, {u"a.txt", "A"}}},
    // A folder where the temporary file would go stops no file.
    {"FolderNamedLikeTheFileTemporary",
     [](CVolumeWriter& w) {
       testkit::SFindData folder;
       folder.attributes = kFindAttrDirectory;
       w.SingleFile(u"\\", folder, kFileTemp, {});
       w.SingleFile(u"\\", {}, u"a.txt", Bytes("A"));
     },
     {{kFileTemp, "/"}, {u"a.txt", "A"}}},
};

class UnpackerTempNameTest : public testing::TestWithParam<STempNameCase> {};

TEST_P(UnpackerTempNameTest, EveryFileEndsUpWhole) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CVolumeWriter w;
  GetParam().write(w);
  w.End();
  testkit::CMemoryStream stream(w.Bytes());
  CUnpacker unpacker;
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", temp.path());
  EXPECT_TRUE(unpacker.ExtractVolumeStream(&stream, orders));
  std::vector<std::string> expected;
  for (const auto& [name, content] : GetParam().files) {
    expected.push_back(content_test::Narrow(name) + (content == "/" ? "\\" : ""));
    if (content != "/") {
      EXPECT_EQ(ReadWholeFile(temp.Sub(name)), Bytes(content)) << content_test::Narrow(name);
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(temp.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, UnpackerTempNameTest, testing::ValuesIn(kTempNameCases),
                         testkit::SParamName());

}  // namespace
