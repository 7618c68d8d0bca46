/*
 * Checks how the archive's base is found from the trailer at the end of a file, and that opening
 * then works or fails with that base. The cases write either a bare trailer or a built archive to
 * disk and call FindStorageTrailer; where a full archive yields a base, it is passed on to
 * CStorageFile::Open. Finding the trailer does not mean that the base is usable, so Open has to
 * refuse a bad one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "archive/storage_file.h"
#include "archive/storage_format.h"
#include "archive/tests/storage_test_util.h"

namespace {

using storage_test::CArchiveOnDisk;

// Builds a bare trailer: the base at offset 0, a non-zero value at 4, and the marker at its own
// offset.
std::vector<uint8_t> TrailerBytes(uint32_t base) {
  std::vector<uint8_t> bytes(kStorageTrailerSize, 0);
  storage_test::Put32At(bytes, 0, base);
  storage_test::Put32At(bytes, 4, 0xDEADBEEF);
  memcpy(bytes.data() + kStorageMarkerOffset, kStorageMarker, kStorageMarkerSize);
  return bytes;
}

TEST(StorageTrailer, FileOf44BytesWithMarkerGivesItsBase) {
  CArchiveOnDisk disk;
  ASSERT_TRUE(disk.Write(TrailerBytes(0x12345678)));
  uint32_t base = 0;
  EXPECT_TRUE(FindStorageTrailer(&disk.File(), &base));
  EXPECT_EQ(base, 0x12345678u);
}

TEST(StorageTrailer, FileOf43BytesIsNotABackup) {
  std::vector<uint8_t> bytes = TrailerBytes(0);
  // Dropping the first byte keeps the marker intact at the end, so only the size is wrong, and the
  // output must keep its 7.
  bytes.erase(bytes.begin());
  CArchiveOnDisk disk;
  ASSERT_TRUE(disk.Write(bytes));
  uint32_t base = 7;
  EXPECT_FALSE(FindStorageTrailer(&disk.File(), &base));
  EXPECT_EQ(base, 7u);
}

TEST(StorageTrailer, AnyChangedMarkerByteIsRefused) {
  CArchiveOnDisk disk;
  for (uint32_t i = 0; i < kStorageMarkerSize; ++i) {
    std::vector<uint8_t> bytes = TrailerBytes(0);
    bytes[kStorageMarkerOffset + i] ^= 0x20;
    ASSERT_TRUE(disk.Write(bytes));
    uint32_t base = 0;
    EXPECT_FALSE(FindStorageTrailer(&disk.File(), &base)) << i;
  }
}

TEST(StorageTrailer, ArchiveAfterLeadingBytesOpensAtItsBase) {
  testkit::CArchiveWriter writer;
  writer.SetLeadingBytes(std::vector<uint8_t>(1000, 0x4D));
  writer.AddStream(2, {1, 2, 3, 4, 5});
  testkit::SBuiltArchive built = writer.Build();
  CArchiveOnDisk disk;
  ASSERT_TRUE(disk.Write(built.bytes));
  uint32_t base = 0;
  ASSERT_TRUE(FindStorageTrailer(&disk.File(), &base));
  EXPECT_EQ(base, 1000u);
  CStorageFile archive;
  ASSERT_TRUE(archive.Open(&disk.File(), base));
  std::vector<uint8_t> data;
  ASSERT_TRUE(storage_test::ReadStream(archive, 0, data));
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST(StorageTrailer, BaseAtOrBeyondTheEndOfTheFileFailsTheOpen) {
  testkit::CArchiveWriter writer;
  writer.AddStream(2, {1});
  testkit::SBuiltArchive built = writer.Build();
  CArchiveOnDisk disk;
  // The first base is the file size itself, the next is one beyond, and 0xFFFFFFF0 would wrap past
  // 32 bits if as few as 16 bytes were added to it.
  for (uint32_t base : {uint32_t(built.bytes.size()), uint32_t(built.bytes.size()) + 1, 0xFFFFFFF0u}) {
    storage_test::Put32At(built.bytes, built.bytes.size() - kStorageTrailerSize, base);
    ASSERT_TRUE(disk.Write(built.bytes));
    uint32_t found = 0;
    ASSERT_TRUE(FindStorageTrailer(&disk.File(), &found));
    EXPECT_EQ(found, base);
    CStorageFile archive;
    EXPECT_FALSE(archive.Open(&disk.File(), found)) << base;
  }
}

TEST(StorageTrailer, MissingTrailerIsRefused) {
  testkit::CArchiveWriter writer;
  writer.AddStream(2, std::vector<uint8_t>(100, 1));
  writer.SetWriteTrailer(false);
  CArchiveOnDisk disk;
  ASSERT_TRUE(disk.Write(writer.Build().bytes));
  uint32_t base = 0;
  EXPECT_FALSE(FindStorageTrailer(&disk.File(), &base));
}

}  // namespace
