/*
 * Writes test archives to a temporary folder, opens them and reads streams back, either decoded
 * through the filters or as stored bytes. An archive's bytes pass through CArchiveOnDisk::Write,
 * the container is opened on the resulting file, and the read helpers then work on the open
 * container. Helpers that patch bytes in memory have to run before Write.
 */
#include "archive/tests/storage_test_util.h"

#include <algorithm>
#include <random>

#include "archive/storage_stream.h"
#include "foundation/endian.h"
#include "foundation/sys/temp.h"

namespace storage_test {

CArchiveOnDisk::CArchiveOnDisk() {
  EXPECT_TRUE(JyxCreateTempFolder(m_folder));
  m_path = m_folder + u"\\archive.qbk";
}

CArchiveOnDisk::~CArchiveOnDisk() {
  // Closed first, because an open file can keep Windows from removing the folder.
  m_file.Close();
  if (!m_folder.empty()) JyxRemoveTree(m_folder.c_str());
}

bool CArchiveOnDisk::Write(const std::vector<uint8_t>& bytes) {
  m_file.Close();
  CJyxFile out;
  if (!out.Create(m_path.c_str())) return false;
  if (!bytes.empty() && !out.Write(bytes.data(), uint32_t(bytes.size()))) return false;
  if (!out.Close()) return false;
  return m_file.OpenRead(m_path.c_str());
}

bool ReadStream(CStorageFile& archive, int index, std::vector<uint8_t>& out, const std::vector<uint32_t>& pieces) {
  out.clear();
  CStorageStream* stream = archive.OpenStreamByIndex(index);
  if (!stream) return false;
  const uint32_t length = stream->GetLength();
  out.resize(length);
  uint32_t at = 0;
  bool ok = true;
  for (size_t turn = 0; ok && at < length; ++turn) {
    // The default piece of 0xFFFFFFFF is cut to the whole length, giving a single read.
    const uint32_t piece = std::min(pieces[turn % pieces.size()], length - at);
    uint32_t done = 0;
    ok = stream->ReadFiltered(out.data() + at, piece, &done) && done == piece;
    at += done;
  }
  archive.CloseStream(stream);
  return ok;
}

bool ReadStored(CStorageFile& archive, int index, std::vector<uint8_t>& out) {
  CStorageFile::SFullStreamInfo row = archive.GetStreamInfo(index);
  if (row.offset == 0) return false;
  row.rawPosition = 0;
  if (archive.IsChunked() && !(row.flags & 0x01)) {
    // Points the row at its first chunk. Only the local copy changes, so the archive's own cursor
    // stays where it was.
    row.chunkOffset = row.offset;
    if (!archive.ReadChunkHeader(row.offset, &row.chunkLength, &row.nextChunk)) return false;
  }
  // In pieces: a damaged stored size must not make the test allocate it.
  out.clear();
  uint8_t piece[0x10000];
  while (out.size() < row.storedSize) {
    const uint32_t want = uint32_t(std::min<size_t>(sizeof piece, row.storedSize - out.size()));
    uint32_t done = 0;
    if (!archive.ReadStreamBytes(row, piece, want, &done)) return false;
    // A read that succeeds with no bytes would otherwise loop forever.
    if (done == 0) return false;
    out.insert(out.end(), piece, piece + done);
  }
  return true;
}

void FixTableCheck(testkit::SBuiltArchive& built) {
  const size_t table = built.base + built.tableOffset;
  const size_t check = table + built.tableSize - 4;
  // The check covers the first 8 bytes at the base and the table without its last 4 bytes, which
  // hold the check itself.
  std::vector<uint8_t> covered(built.bytes.begin() + built.base, built.bytes.begin() + built.base + 8);
  covered.insert(covered.end(), built.bytes.begin() + table, built.bytes.begin() + check);
  Put32At(built.bytes, check, testkit::ReferenceCrc32(covered.data(), covered.size()));
}

std::vector<uint8_t> SampleBytes(uint32_t size, uint32_t seed) {
  // std::mt19937 yields the same sequence on every platform, so a seed always stands for the same
  // bytes.
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  uint32_t i = 0;
  while (i < size) {
    const uint32_t run = 1 + rng() % 64;
    const bool noise = rng() % 2 == 0;
    const uint8_t fill = uint8_t(rng());
    for (uint32_t k = 0; k < run && i < size; ++k, ++i) out[i] = noise ? uint8_t(rng()) : fill;
  }
  return out;
}

void Put32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { WriteLe32(bytes.data() + at, value); }
uint32_t Get32At(const std::vector<uint8_t>& bytes, size_t at) { return ReadLe32(bytes.data() + at); }

}  // namespace storage_test
