#pragma once
// The digests of the files the setup downloads (resource FILE 134, all
// little-endian): uint32 count, then count rows of {uint32 n, n UTF-16
// units of the address the file is fetched from (placeholders filled),
// 32 bytes of its SHA-256, uint64 its length in bytes}. A downloaded file
// reaches the application manager only when its address has a row and
// the digest and the length match; the length also bounds what is written
// of its body. The address is the key because one product row fetches a
// different file for each language and screen class.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using SSha256 = std::array<uint8_t, 32>;

inline constexpr uint32_t kFileDownloadDigests = 134;
// The longest address a row may hold (the tables' address field).
inline constexpr uint32_t kDigestAddressUnits = 2084;

struct SDownloadDigest {
  std::u16string Address;
  SSha256 Digest{};
  uint64_t Length = 0;  // the whole file's bytes
};

// Decodes FILE 134 into rows (replaced). False, with rows empty, when the
// count or a row is cut or an address is longer than kDigestAddressUnits.
bool ParseDownloadDigests(const uint8_t* data, size_t size, std::vector<SDownloadDigest>& rows);

// The row for address (exact match); null when none.
const SDownloadDigest* FindDownloadDigest(const std::vector<SDownloadDigest>& rows,
                                          const std::u16string& address);

// SHA-256 over bytes added in pieces (libgcrypt). Invalid (Finish false)
// when the library cannot start.
class CSha256 {
 public:
  CSha256();
  ~CSha256();
  CSha256(const CSha256&) = delete;
  CSha256& operator=(const CSha256&) = delete;

  void Add(const void* data, size_t size);
  // Starts over with no bytes.
  void Reset();
  // The digest of the bytes added so far; false when the library failed.
  bool Finish(SSha256& digest);

 private:
  void* m_hMd = nullptr;
};
