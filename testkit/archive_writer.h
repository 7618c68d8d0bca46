#pragma once
// Writes backup archives the way the device's backup program lays them out,
// for tests: version 2 (chunks, stream table, checkpoints, table check,
// per-stream CRCs) and version 1 (header regions, plain or chunked data, an
// optional second table), the 44-byte trailer after optional leading bytes,
// the metainformation stream 269 and the comment stream 270.
//
// Output is deterministic: the same calls give the same bytes. The writer
// is independent of the archive reader (its own CRC, its own encoding), so
// a fault in one does not hide a fault in the other.
//
// Files: archive_writer.cpp (streams, chunks, tables, trailer),
// archive_meta_writer.cpp (metainformation, version 1 header regions),
// archive_encoding.cpp (CRC, compression, encryption, digests).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

enum class ECompression { None, Zlib, Bzip2 };

// Which chunk a checkpoint names when its stored position falls exactly on a
// chunk boundary. Inside a chunk there is only one choice.
enum class ECheckpointChunk {
  EndingChunk,  // the chunk that ends there, offset in chunk = its length
  EmptyChunk,   // an empty chunk lying at that position, when there is one
  NextChunk,    // the next chunk holding data, offset in chunk 0
};

struct SStreamOptions {
  // Version 2 only; in version 1 the archive's flags decide (see SetVersion).
  ECompression compression = ECompression::None;
  bool encrypt = false;  // AES-128 ECB with the archive password
  // Flags stored in the table instead of the ones derived from the options
  // (0x08 zlib, 0x04 bzip2, 0x20 encrypted, 0x80 when noCrc).
  std::optional<uint32_t> flags;
  bool noCrc = false;
  std::optional<uint32_t> crc;  // stored instead of the computed CRC
  // The device writes in calls of writeSize logical bytes and places a
  // checkpoint before the first call at or after every checkpointInterval.
  uint32_t checkpointInterval = 0x100000;  // 0: the stream is one segment
  uint32_t writeSize = 0x10000;
  // Explicit split of the stored bytes into chunks (0 entries give empty
  // chunks); what is left over goes into one more chunk.
  std::vector<uint32_t> chunkSizes;
  bool noData = false;        // offset 0 in the table, nothing stored
  bool inSecondTable = false; // version 1: listed in the second table
};

struct SDeviceInfoFields {
  std::u16string platform = u"PocketPC";
  std::u16string platformInfo = u"Windows Mobile";
  uint32_t osMajor = 5;
  uint32_t osMinor = 2;
  uint32_t osBuild = 1235;
  std::u16string deviceName = u"Handheld";
};

constexpr uint32_t kDeviceInfoSize = 3192;
constexpr uint32_t kV1RegionASize = 3224;
constexpr uint32_t kV1RegionBSize = 40;
constexpr uint32_t kContentFlagCount = 18;

// The 3192-byte device information block; texts are cut to their field and
// NUL-terminated only when room is left.
std::vector<uint8_t> BuildDeviceInfoBlock(const SDeviceInfoFields& fields);

// "Bit2" index that sets the given content flag slot (0 for none).
uint32_t Bit2IndexForSlot(uint32_t slot);

struct SMetainformation {
  uint32_t method = 2;     // 0 none, 1 bzip2, 2 zlib
  bool encrypted = false;
  std::optional<std::array<uint8_t, 16>> digest;  // default: MD5 of the password
  SDeviceInfoFields device;
  std::vector<uint8_t> deviceInfo;  // 3192 bytes instead of the fields' block
  uint64_t backupTime = 0x01D0000000000000ull;
  uint32_t carried1 = 0x11111111;
  uint32_t carried2 = 0x22222222;
  std::array<bool, kContentFlagCount> contentFlags{};
  // Version 2: records written instead of those for the set content flags.
  std::optional<std::vector<std::pair<uint32_t, uint32_t>>> bit2Records;
  std::string startTag = "bU01";
  std::string endTag = "bL3e";        // empty: the stream ends without it
  std::vector<uint8_t> afterEndTag;   // bytes after the end tag
  SStreamOptions stream;              // how stream 269 is stored
};

struct SV1Options {
  bool chunked = false;
  uint32_t regionBKind = 1;  // 0 none, 1 region B, others are invalid
  bool secondTable = false;  // header flag bit 1
  std::optional<uint32_t> secondTableOffset;  // instead of the real one
  std::vector<uint8_t> regionA;  // 3224 bytes instead of the derived ones
  std::vector<uint8_t> regionB;  // 40 bytes instead of the derived ones
};

struct SCheckpointLayout {
  uint32_t logical = 0;
  uint32_t raw = 0;
  uint32_t chunkOffset = 0;
  uint32_t offsetInChunk = 0;
};

struct SChunkLayout {
  uint32_t offset = 0;  // of the chunk header, from the archive base
  uint32_t length = 0;
};

// Where the writer put one stream (offsets from the archive base).
struct SStreamLayout {
  uint32_t id = 0;
  uint32_t flags = 0;
  uint32_t offset = 0;
  uint32_t logicalSize = 0;
  uint32_t storedSize = 0;
  uint32_t crc = 0;
  std::vector<uint8_t> stored;
  std::vector<SChunkLayout> chunks;
  std::vector<SCheckpointLayout> checkpoints;
};

struct SBuiltArchive {
  std::vector<uint8_t> bytes;  // the whole file
  uint32_t base = 0;           // file offset of the archive
  // Version 2: the stream table from its count to the table check, inclusive.
  // Version 1: the first table from its count to the end of its records.
  uint32_t tableOffset = 0;
  uint32_t tableSize = 0;
  uint32_t secondTableOffset = 0;
  std::vector<SStreamLayout> streams;  // in table order
};

class CArchiveWriter {
 public:
  CArchiveWriter() = default;

  // 2 (default) or 1. Version 1 streams are bzip2 when the metainformation's
  // method is not 0, encrypted when it says so; 6, 7, 8, 9 and 257 are always
  // bzip2 and never encrypted.
  void SetVersion(uint32_t version) { m_version = version; }
  void SetV1Options(const SV1Options& options) { m_v1 = options; }
  // Password of the encrypted streams and of the default digest.
  void SetPassword(const std::u16string& password) { m_password = password; }
  // Bytes before the archive (a program file with the archive at its end).
  void SetLeadingBytes(std::vector<uint8_t> bytes) { m_leading = std::move(bytes); }
  void SetTrailerValue(uint32_t value) { m_trailerValue = value; }
  void SetWriteTrailer(bool write) { m_writeTrailer = write; }
  // Version 2: stored streams interleaved in pieces of this many bytes
  // (0: one stream after the other).
  void SetInterleave(uint32_t pieceSize) { m_interleave = pieceSize; }
  void SetCheckpointChunk(ECheckpointChunk choice) { m_checkpointChunk = choice; }
  // Version 2 with a stream table at offset 0 (no streams at all).
  void SetNoTable(bool none) { m_noTable = none; }

  // Adds a content stream; streams appear in the table in the order added.
  void AddStream(uint32_t id, std::vector<uint8_t> data, const SStreamOptions& options = {});
  // Sets the metainformation: stream 269 in version 2 (placed in the table
  // where this is called), regions A and B in version 1. Its bytes are made
  // at build time, so the password may be set later.
  void SetMetainformation(const SMetainformation& meta);
  // Adds the comment stream 270: a u32 count, the UTF-16 units and a NUL.
  void SetComment(const std::u16string& comment, const SStreamOptions& options = {});

  SBuiltArchive Build() const;
  // Builds and writes the file; false when it cannot be written whole.
  bool WriteToFile(const std::filesystem::path& path) const;

  static std::vector<uint8_t> MetainformationBytes(const SMetainformation& meta,
                                                   const std::u16string& password);

 private:
  struct SPending {
    uint32_t id = 0;
    std::vector<uint8_t> data;
    SStreamOptions options;
    bool metainformation = false;  // data made at build time from m_meta
  };

  SBuiltArchive BuildV2() const;
  SBuiltArchive BuildV1() const;
  SStreamLayout EncodeV2(const SPending& stream) const;
  SStreamLayout EncodeV1(const SPending& stream) const;
  void PlaceV1Data(std::vector<uint8_t>& archive, std::vector<SStreamLayout>& streams,
                   const std::vector<const SStreamOptions*>& options) const;

  uint32_t m_version = 2;
  SV1Options m_v1;
  std::u16string m_password;
  std::vector<uint8_t> m_leading;
  uint32_t m_trailerValue = 0;
  bool m_writeTrailer = true;
  uint32_t m_interleave = 0;
  ECheckpointChunk m_checkpointChunk = ECheckpointChunk::EndingChunk;
  bool m_noTable = false;
  std::vector<SPending> m_streams;
  std::optional<SMetainformation> m_meta;
};

// Helpers shared with tests that build bytes by hand.
uint32_t ReferenceCrc32(const uint8_t* data, size_t size);  // CRC-32/BZIP2, bit by bit
std::array<uint8_t, 16> Md5OfPassword(const std::u16string& password);
std::vector<uint8_t> Utf16Le(const std::u16string& text);
std::vector<uint8_t> CompressZlib(const std::vector<uint8_t>& data);
std::vector<uint8_t> CompressBzip2(const std::vector<uint8_t>& data);
// AES-128 ECB keyed with SHA-1 of the password and its NUL; zero padding.
std::vector<uint8_t> EncryptAes(const std::vector<uint8_t>& data, const std::u16string& password);

}  // namespace testkit
