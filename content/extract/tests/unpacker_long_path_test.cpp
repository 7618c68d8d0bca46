// A deep tree extracts into a deep folder: target paths of more than 259
// characters are written like any other.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/extract/tests/extract_test_util.h"
#include "content/extract/unpacker.h"
#include "content/tests/content_test_util.h"
#include "content/volume_records.h"
#include "testkit/memory_stream.h"
#include "testkit/volume_writer.h"

namespace {

using content_test::CTempFolder;
using content_test::ReadWholeFile;
using extract_test::AddOrder;
using extract_test::Bytes;

// A folder name of 60 characters.
std::u16string LongName(char16_t letter) { return std::u16string(59, letter) + u"x"; }

TEST(UnpackerLongPathTest, DeepTreeExtractsIntoADeepFolder) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // The chosen folder alone is past 259 characters; the device tree below
  // it adds three more levels and a volume file.
  std::u16string root = temp.path();
  for (char16_t c = u'a'; root.size() < 300; ++c) root += u"\\" + LongName(c);
  const std::u16string deep = u"\\" + LongName(u'p') + u"\\" + LongName(u'q') + u"\\" + LongName(u'r');
  testkit::CVolumeWriter w;
  w.BeginDirectory(deep);
  w.FileEntry({}, u"file.txt", Bytes("DEEP"));
  testkit::SFindData dir;
  dir.attributes = kFindAttrDirectory;
  w.FileEntry(dir, LongName(u's'), {});
  w.EndDirectory();
  w.VolumeFile(deep + u"\\pim.vol", Bytes("PIM"));
  w.End();
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", root);
  testkit::CMemoryStream stream(w.Bytes());
  CUnpacker unpacker;
  bool streamFailed = true;
  bool writeFailed = true;
  EXPECT_TRUE(unpacker.ExtractVolumeStream(&stream, orders, &streamFailed, &writeFailed));
  EXPECT_FALSE(streamFailed);
  EXPECT_FALSE(writeFailed);
  EXPECT_TRUE(unpacker.GetReport().IsEmpty());
  const std::u16string file = root + deep + u"\\file.txt";
  ASSERT_GT(file.size(), 400u);
  EXPECT_EQ(ReadWholeFile(file), Bytes("DEEP"));
  EXPECT_EQ(ReadWholeFile(root + deep + u"\\pim.vol"), Bytes("PIM"));
  EXPECT_TRUE(JyxIsFolder((root + deep + u"\\" + LongName(u's')).c_str()));
  // No temporary file is left beside them.
  std::vector<std::string> listing;
  content_test::ListTree(root + deep, u"", listing);
  EXPECT_EQ(listing.size(), 3u);
}

}  // namespace
