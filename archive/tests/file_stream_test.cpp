/*
 * Runs CFileStream against real files: bytes go in through WriteFiltered, wait in a buffer and
 * reach the file on Flush, on Close or in the destructor, after which the tests read the file back
 * through CJyxFile and compare. The temp-folder fixture gives each test its own directory, and two
 * parameterised suites vary the data size and the kind of unusable path. Tests on /dev/full check
 * that a write error surfaces in the write or in the close. The rest cover the buffer pool, first
 * as a local object, then as the shared instance from which open streams take their buffers.
 */
#include "archive/file_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/tests/stream_test_util.h"
#include "foundation/sys/file.h"
#include "foundation/sys/temp.h"
#include "testkit/memory_stream.h"
#include "testkit/param_name.h"

using archive_test::Bytes;
using archive_test::PatternBytes;

namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(JyxCreateTempFolder(folder)); }
  void TearDown() override {
    // TearDown still runs when SetUp has failed, so an empty name means there is no folder to
    // remove.
    if (!folder.empty()) JyxRemoveTree(folder.c_str());
  }
  std::u16string PathOf(const char16_t* name) const { return folder + u"\\" + name; }
  // An empty file and one that can't be opened or read both give an empty result; a short read
  // gives only the bytes that arrived.
  static Bytes ReadFile(const std::u16string& path) {
    CJyxFile file;
    if (!file.OpenRead(path.c_str())) return {};
    uint64_t size = 0;
    file.GetSize(&size);
    Bytes out(static_cast<size_t>(size));
    uint32_t done = 0;
    if (size > 0 && !file.Read(out.data(), uint32_t(size), &done)) return {};
    out.resize(done);
    return out;
  }

  std::u16string folder;
};

struct SSizeCase {
  const char* name;
  uint32_t size;
  uint32_t piece;  // bytes per WriteFiltered call
};

class FileStreamWrite : public FileStreamTest, public ::testing::WithParamInterface<SSizeCase> {};

TEST_P(FileStreamWrite, FileHoldsEveryByte) {
  const SSizeCase& c = GetParam();
  const Bytes data = PatternBytes(c.size, 1);
  const std::u16string path = PathOf(u"out.bin");
  {
    CFileStream stream(path.c_str());
    ASSERT_TRUE(stream.IsOpen());
    EXPECT_EQ(stream.GetLength(), 0u);
    // The Empty case never enters the loop, so it checks that opening and closing alone leave an
    // empty file.
    for (uint32_t at = 0; at < c.size; at += c.piece) {
      // The last piece is clipped to what is left: 0x100001 bytes in pieces of 4096 make 256 full
      // calls and one call of a single byte.
      const uint32_t n = c.size - at < c.piece ? c.size - at : c.piece;
      uint32_t done = 0;
      ASSERT_TRUE(stream.WriteFiltered(n, &done, data.data() + at));
      ASSERT_EQ(done, n);
    }
    // Checked before Close, so the length has to count bytes that were accepted but may still be
    // buffered.
    EXPECT_EQ(stream.GetLength(), c.size);
    EXPECT_TRUE(stream.Close());
    EXPECT_FALSE(stream.IsOpen());
  }
  EXPECT_EQ(ReadFile(path), data);
}

// The sizes sit around a buffer of 0x100000 bytes; the last case passes two full buffers plus
// 0x80011 bytes in one call, so a single write has to fill and empty the buffer repeatedly.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FileStreamWrite,
    ::testing::Values(SSizeCase{"Empty", 0, 1}, SSizeCase{"Small", 1000, 1000},
                      SSizeCase{"ExactBuffer", 0x100000, 0x100000}, SSizeCase{"BufferPlusOne", 0x100001, 4096},
                      SSizeCase{"SeveralBuffersInOneCall", 0x280000 + 17, 0x280000 + 17}),
    testkit::SParamName());

TEST_F(FileStreamTest, CopyFromMemoryStream) {
  const Bytes data = PatternBytes(5000, 2);
  testkit::CMemoryStream source(data);
  const std::u16string path = PathOf(u"copy.bin");
  CFileStream target(path.c_str());
  uint32_t done = 0;
  ASSERT_TRUE(CopyStreamData(&source, nullptr, &target, 5000, &done, nullptr));
  // Close comes before the comparison because copied bytes may still be waiting in the buffer.
  ASSERT_TRUE(target.Close());
  EXPECT_EQ(ReadFile(path), data);
}

TEST_F(FileStreamTest, DestructorWritesTheRest) {
  const std::u16string path = PathOf(u"dtor.bin");
  {
    // There is no Close here: leaving the block runs the destructor, which has to write the two
    // buffered bytes itself.
    CFileStream stream(path.c_str());
    ASSERT_TRUE(WriteUtf16Bom(&stream));
  }
  EXPECT_EQ(ReadFile(path), (Bytes{0xFF, 0xFE}));
}

TEST_F(FileStreamTest, ReadsFailAndEndIsReported) {
  CFileStream stream(PathOf(u"r.bin").c_str());
  uint8_t byte = 1;
  uint32_t done = 0;
  // End of stream follows the buffer: true with nothing pending, false after one byte is accepted,
  // true again once Flush or Close has emptied it.
  EXPECT_TRUE(stream.IsEOF());
  ASSERT_TRUE(stream.WriteFiltered(1, &done, &byte));
  EXPECT_FALSE(stream.IsEOF());  // a byte is buffered
  EXPECT_FALSE(stream.Read(&byte, 1, &done));
  EXPECT_FALSE(stream.ReadFiltered(&byte, 1, &done));
  ASSERT_TRUE(stream.Flush());
  EXPECT_TRUE(stream.IsEOF());
  EXPECT_TRUE(stream.Close());
  EXPECT_TRUE(stream.IsEOF());
}

struct SBadName {
  const char* name;
  const char16_t* path;  // relative to the temp folder; null: no name at all
  bool relative;
};

class FileStreamUnusable : public FileStreamTest, public ::testing::WithParamInterface<SBadName> {};

TEST_P(FileStreamUnusable, ClosedStreamFailsEverything) {
  const SBadName& c = GetParam();
  // The string is empty for a null name only so that it has a value; the constructor call below
  // passes the null pointer itself.
  const std::u16string path = c.relative ? PathOf(c.path) : std::u16string(c.path ? c.path : u"");
  CFileStream stream(c.path ? path.c_str() : nullptr);
  EXPECT_FALSE(stream.IsOpen());
  uint8_t byte = 1;
  uint32_t done = 0;
  EXPECT_FALSE(stream.WriteFiltered(1, &done, &byte));
  EXPECT_FALSE(stream.Flush());
  EXPECT_TRUE(stream.IsEOF());
  EXPECT_FALSE(stream.Close());
  EXPECT_EQ(stream.GetLastError(), 0u);  // no buffer was ever asked for
}

// MissingFolder names a directory that doesn't exist in the fresh temp folder, so creating the
// file fails there.
INSTANTIATE_TEST_SUITE_P(Names, FileStreamUnusable,
                         ::testing::Values(SBadName{"Null", nullptr, false}, SBadName{"Empty", u"", false},
                                           SBadName{"MissingFolder", u"no\\such\\file.bin", true}),
                         testkit::SParamName());

// A full disk: every byte accepted must reach the file, or the write or the
// close says it did not.
class FileStreamDiskFull : public ::testing::Test {
 protected:
  // On /dev/full opening succeeds but writes fail for lack of space. Where it can't be opened, the
  // skip keeps the test bodies from running.
  void SetUp() override {
    CJyxFile probe;
    if (!probe.Create(u"/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  }
};

TEST_F(FileStreamDiskFull, FullBufferWriteFails) {
  CFileStream stream(u"/dev/full");
  ASSERT_TRUE(stream.IsOpen());
  // A full buffer's worth of data forces the device write inside WriteFiltered, so the error shows
  // there and not first in Close.
  const Bytes data = PatternBytes(0x100000, 3);
  uint32_t done = 0;
  EXPECT_FALSE(stream.WriteFiltered(uint32_t(data.size()), &done, data.data()));
  EXPECT_EQ(stream.GetLastError(), kStreamErrorDiskFull);
  EXPECT_FALSE(stream.Close());
}

TEST_F(FileStreamDiskFull, BufferedBytesFailTheClose) {
  CFileStream stream(u"/dev/full");
  ASSERT_TRUE(stream.IsOpen());
  uint8_t bytes[100] = {};
  uint32_t done = 0;
  ASSERT_TRUE(stream.WriteFiltered(100, &done, bytes));  // only buffered so far
  EXPECT_FALSE(stream.Close());
  EXPECT_EQ(stream.GetLastError(), kStreamErrorDiskFull);
}

// The stream remembers a failed write: the later Flush succeeds because nothing is pending, yet
// Close still has to report the loss.
TEST_F(FileStreamDiskFull, EarlierFailureStillFailsTheClose) {
  CFileStream stream(u"/dev/full");
  const Bytes data = PatternBytes(0x100000, 4);
  uint32_t done = 0;
  EXPECT_FALSE(stream.WriteFiltered(uint32_t(data.size()), &done, data.data()));
  EXPECT_TRUE(stream.Flush());  // nothing buffered any more
  EXPECT_FALSE(stream.Close());
}

TEST(FileStreamErrors, FileFailuresGiveTheirStreamErrors) {
  // The second argument is the fallback code, returned unchanged for failures that have no stream
  // error of their own.
  EXPECT_EQ(StreamErrorOfFileFailure(EJyxSysError::OutOfMemory, 29), kStreamErrorOutOfMemory);
  EXPECT_EQ(StreamErrorOfFileFailure(EJyxSysError::DiskFull, 29), kStreamErrorDiskFull);
  for (EJyxSysError other : {EJyxSysError::Other, EJyxSysError::AccessDenied, EJyxSysError::NotFound})
    EXPECT_EQ(StreamErrorOfFileFailure(other, 29), 29u);
}

TEST(BufferPool, ReusesAndKeepsAtMostThree) {
  CFileStream::CBufferPool pool;
  void* buffers[5];
  for (void*& b : buffers) {
    b = pool.Acquire();
    ASSERT_NE(b, nullptr);
  }
  EXPECT_EQ(pool.GetBufferCount(), 5);
  EXPECT_EQ(pool.GetInUseCount(), 5);
  int dummy = 0;
  EXPECT_FALSE(pool.Release(&dummy));
  ASSERT_TRUE(pool.Release(buffers[1]));
  EXPECT_FALSE(pool.Release(buffers[1]));  // no longer in use
  EXPECT_EQ(pool.GetBufferCount(), 4);      // 4 in use, nothing to keep
  ASSERT_TRUE(pool.Release(buffers[3]));
  ASSERT_TRUE(pool.Release(buffers[0]));
  // The buffer count covers those in use and those kept: here 2 in use and 1 kept make 3.
  EXPECT_EQ(pool.GetInUseCount(), 2);
  EXPECT_EQ(pool.GetBufferCount(), 3);
  void* again = pool.Acquire();  // a kept buffer, no allocation
  // Which released buffer the pool kept is left open; only the reuse is required.
  EXPECT_TRUE(again == buffers[0] || again == buffers[1] || again == buffers[3]);
  EXPECT_EQ(pool.GetBufferCount(), 3);
  ASSERT_TRUE(pool.Release(again));
  ASSERT_TRUE(pool.Release(buffers[2]));
  ASSERT_TRUE(pool.Release(buffers[4]));
  EXPECT_EQ(pool.GetInUseCount(), 0);
  EXPECT_EQ(pool.GetBufferCount(), 3);
}

TEST(BufferPool, ThreadsShareThePool) {
  CFileStream::CBufferPool pool;
  std::vector<std::thread> threads;
  // Each thread counts in its own int, so the counters need no lock.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool, &failures, t] {
      for (int i = 0; i < 50; ++i) {
        void* buffer = pool.Acquire();
        if (!buffer || !pool.Release(buffer)) ++failures[size_t(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  EXPECT_EQ(pool.GetInUseCount(), 0);
  // A thread holds at most one buffer at a time, so four threads never need more than four.
  EXPECT_LE(pool.GetBufferCount(), 4);
}

TEST_F(FileStreamTest, FourthStreamGetsNewBufferAndPoolKeepsThree) {
  CFileStream::CBufferPool& pool = CFileStream::CBufferPool::Instance();
  // The instance is shared by the whole process, so the counts below hold only if no other stream
  // is open now.
  ASSERT_EQ(pool.GetInUseCount(), 0);
  std::vector<std::unique_ptr<CFileStream>> streams;
  for (int i = 0; i < 4; ++i) {
    const std::u16string path = PathOf((u"f" + std::u16string(1, char16_t(u'0' + i))).c_str());
    streams.push_back(std::make_unique<CFileStream>(path.c_str()));
    ASSERT_TRUE(streams.back()->IsOpen());
  }
  EXPECT_EQ(pool.GetInUseCount(), 4);
  EXPECT_GE(pool.GetBufferCount(), 4);
  // Close returns the buffer to the pool; the stream objects themselves live until the end of the
  // test.
  for (auto& stream : streams) EXPECT_TRUE(stream->Close());
  EXPECT_EQ(pool.GetInUseCount(), 0);
  EXPECT_EQ(pool.GetBufferCount(), 3);
}

}  // namespace
