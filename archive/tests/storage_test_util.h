#pragma once
// Helpers of the container tests: archives written by the test writer into
// a temporary folder and opened for reading, and whole-stream reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/storage_file.h"
#include "foundation/sys/file.h"
#include "testkit/archive_writer.h"

namespace storage_test {

// A file in a fresh temporary folder, removed with the folder.
class CArchiveOnDisk {
 public:
  CArchiveOnDisk();
  ~CArchiveOnDisk();
  CArchiveOnDisk(const CArchiveOnDisk&) = delete;
  CArchiveOnDisk& operator=(const CArchiveOnDisk&) = delete;

  // (Re)writes the file with bytes and opens it for reading.
  bool Write(const std::vector<uint8_t>& bytes);
  CJyxFile& File() { return m_file; }

 private:
  std::u16string m_folder;
  std::u16string m_path;
  CJyxFile m_file;
};

// Reads the stream of row index through its filters, in pieces of the
// given sizes (used in turn); false when a read fails or ends early.
bool ReadStream(CStorageFile& archive, int index, std::vector<uint8_t>& out,
                const std::vector<uint32_t>& pieces = {0xFFFFFFFFu});

// Reads all stored bytes of row index with ReadStreamBytes on a fresh cursor.
bool ReadStored(CStorageFile& archive, int index, std::vector<uint8_t>& out);

// Recomputes the table check of a version 2 archive after a test changed
// bytes of its header or table.
void FixTableCheck(testkit::SBuiltArchive& built);

// Deterministic bytes that compress somewhat: runs and noise.
std::vector<uint8_t> SampleBytes(uint32_t size, uint32_t seed);

void Put32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
uint32_t Get32At(const std::vector<uint8_t>& bytes, size_t at);

}  // namespace storage_test
