/*
 * Decodes the table of expected digests and lengths, finds a row by its address, and computes
 * SHA-256 over data that arrives in pieces. The read helpers share one position, at, and check the
 * bytes left before they move it, so ParseDownloadDigests stops at the first cut row. CSha256
 * keeps one libgcrypt handle for its whole life. When that handle could not be opened, Add and
 * Reset do nothing and Finish returns false.
 */
#include "setup/download_digests.h"

#include <gcrypt.h>

#include <cstring>
#include <mutex>

namespace {

bool ReadUint32(const uint8_t* data, size_t size, size_t& at, uint32_t& value) {
  // at never passes size, so the subtraction cannot wrap round.
  if (size - at < 4) return false;
  value = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
          static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
  at += 4;
  return true;
}

bool ReadUint64(const uint8_t* data, size_t size, size_t& at, uint64_t& value) {
  uint32_t low = 0;
  uint32_t high = 0;
  if (size - at < 8 || !ReadUint32(data, size, at, low) || !ReadUint32(data, size, at, high)) return false;
  value = static_cast<uint64_t>(high) << 32 | low;
  return true;
}

bool ReadRow(const uint8_t* data, size_t size, size_t& at, SDownloadDigest& row) {
  uint32_t units = 0;
  if (!ReadUint32(data, size, at, units) || units > kDigestAddressUnits) return false;
  // Seven bytes left hold three whole units, so units = 4 fails here, before the address is
  // resized.
  if ((size - at) / 2 < units) return false;
  row.Address.resize(units);
  for (uint32_t i = 0; i < units; ++i, at += 2) {
    row.Address[i] = static_cast<char16_t>(data[at] | data[at + 1] << 8);
  }
  if (size - at < row.Digest.size()) return false;
  std::memcpy(row.Digest.data(), data + at, row.Digest.size());
  at += row.Digest.size();
  return ReadUint64(data, size, at, row.Length);
}

bool StartLibrary() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    // libgcrypt wants its version check before other calls; call_once makes threads that arrive
    // together wait for the one result.
    started = gcry_check_version(GCRYPT_VERSION) != nullptr;
    if (started) gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
  return started;
}

}  // namespace

bool ParseDownloadDigests(const uint8_t* data, size_t size, std::vector<SDownloadDigest>& rows) {
  rows.clear();
  size_t at = 0;
  uint32_t count = 0;
  if (data == nullptr || !ReadUint32(data, size, at, count)) return false;
  // Rows gather here and are moved out only when the last was read, so a failure leaves the
  // caller's rows empty. Nothing is reserved from count, which may be far larger than the data.
  std::vector<SDownloadDigest> read;
  for (uint32_t i = 0; i < count; ++i) {
    SDownloadDigest row;
    if (!ReadRow(data, size, at, row)) return false;
    read.push_back(std::move(row));
  }
  rows = std::move(read);
  return true;
}

const SDownloadDigest* FindDownloadDigest(const std::vector<SDownloadDigest>& rows,
                                          const std::u16string& address) {
  for (const SDownloadDigest& row : rows) {
    // The pointer leads into rows, so it is good only while that vector is neither changed nor
    // destroyed.
    if (row.Address == address) return &row;
  }
  return nullptr;
}

CSha256::CSha256() {
  gcry_md_hd_t hMd = nullptr;
  if (StartLibrary() && gcry_md_open(&hMd, GCRY_MD_SHA256, 0) == 0) m_hMd = hMd;
}

CSha256::~CSha256() {
  if (m_hMd != nullptr) gcry_md_close(static_cast<gcry_md_hd_t>(m_hMd));
}

void CSha256::Add(const void* data, size_t size) {
  if (m_hMd != nullptr && size > 0) gcry_md_write(static_cast<gcry_md_hd_t>(m_hMd), data, size);
}

void CSha256::Reset() {
  if (m_hMd != nullptr) gcry_md_reset(static_cast<gcry_md_hd_t>(m_hMd));
}

bool CSha256::Finish(SSha256& digest) {
  if (m_hMd == nullptr) return false;
  gcry_md_hd_t copy = nullptr;
  // Reading a digest finalizes the handle, so a copy is read and m_hMd can still take more bytes.
  if (gcry_md_copy(&copy, static_cast<gcry_md_hd_t>(m_hMd)) != 0) return false;
  std::memcpy(digest.data(), gcry_md_read(copy, GCRY_MD_SHA256), digest.size());
  gcry_md_close(copy);
  return true;
}
