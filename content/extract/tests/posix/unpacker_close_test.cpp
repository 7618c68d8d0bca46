// A close that fails during the walk (POSIX: a file size limit makes the
// buffered bytes of a file fail when it is closed).

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/extract/tests/extract_test_util.h"
#include "content/extract/unpacker.h"
#include "content/tests/content_test_util.h"
#include "testkit/memory_stream.h"
#include "testkit/volume_writer.h"

namespace {

using content_test::CTempFolder;
using content_test::ReadWholeFile;
using content_test::WriteWholeFile;
using testkit::CVolumeWriter;
using extract_test::AddOrder;
using extract_test::Bytes;
using extract_test::Listing;

// The file whose close fails is a failed target, its old content stays, and
// the walk goes on. Run in a child process, which alone gets the limit.
TEST(UnpackerReplaceDeathTest, CloseFailureIsAFailedTargetAndTheWalkGoesOn) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string target = temp.Sub(u"big.bin");
  ASSERT_TRUE(WriteWholeFile(target, Bytes("OLD")));
  CVolumeWriter w;
  w.SingleFile(u"\\", {}, u"big.bin", std::vector<uint8_t>(4000, 0x5A));
  w.SingleFile(u"\\", {}, u"small.txt", Bytes("SMALL"));
  w.End();
  const std::vector<uint8_t> bytes = w.Bytes();
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\big.bin", target);
  AddOrder(orders, u"\\small.txt", temp.Sub(u"small.txt"));
  const auto child = [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = 1000;
    limit.rlim_max = 1000;
    setrlimit(RLIMIT_FSIZE, &limit);
    testkit::CMemoryStream stream(bytes);
    CUnpacker unpacker;
    bool streamFailed = true;
    bool writeFailed = false;
    const bool ok = unpacker.ExtractVolumeStream(&stream, orders, &streamFailed, &writeFailed);
    _exit(!ok && !streamFailed && writeFailed ? 0 : 1);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadWholeFile(target), Bytes("OLD"));
  EXPECT_EQ(ReadWholeFile(temp.Sub(u"small.txt")), Bytes("SMALL"));
  EXPECT_EQ(Listing(temp.path()), (std::vector<std::string>{"big.bin", "small.txt"}));
}

}  // namespace
