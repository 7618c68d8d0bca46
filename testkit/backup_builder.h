#pragma once
// Builds the content of a backup for tests: per volume stream its tagged
// records and its item index, written by one call each so that the index's
// record positions always agree with the records; the storage-card list; and
// everything handed to a CArchiveWriter with the matching content flags.
//
// Usage: set the index mode and stream options of a volume stream before its
// first record, add records, then AddTo(writer). A card's volume stream is
// filled like any other and named with AddCard.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testkit/archive_writer.h"
#include "testkit/index_writer.h"
#include "testkit/volume_writer.h"

namespace testkit {

enum class EIndexMode {
  Positions,        // "LiB2" with the positions header: every item has its position
  NoPositionsLiBG,  // "LiBG": items without positions
  NoPositionsLiB2,  // "LiB2" with the header saying no positions
  None,             // no index stream for this volume stream
};

class CBackupBuilder {
 public:
  // Index stream id of a main volume stream (2, 3, 4, 5, 10); 0 otherwise.
  static uint32_t MainIndexStreamId(uint32_t volumeStreamId);

  // Settings of one volume stream; call before its first record.
  void SetIndexMode(uint32_t volumeStreamId, EIndexMode mode);
  void SetStreamOptions(uint32_t volumeStreamId, const SStreamOptions& options);
  // Storage of every index stream and of the card list.
  void SetIndexStreamOptions(const SStreamOptions& options) { m_indexOptions = options; }

  // Tag 14 and an index folder record (258) for the folder.
  void BeginDirectory(uint32_t stream, const std::u16string& folder);
  // Tag 16 and an index file record (259) in the open directory.
  uint32_t AddFile(uint32_t stream, const std::u16string& name, const std::vector<uint8_t>& data,
                   bool present = true);
  // Tag 16 of a directory entry (attribute 0x10) and its index record.
  uint32_t AddSubdirectory(uint32_t stream, const std::u16string& name);
  // Tag 17.
  void EndDirectory(uint32_t stream);
  // Tag 18 and index records 260 (the folder) and 259.
  uint32_t AddSingleFile(uint32_t stream, const std::u16string& folder, const std::u16string& name,
                         const std::vector<uint8_t>& data);
  // Tag 7 and an index volume record (264).
  uint32_t AddVolumeFile(uint32_t stream, const std::u16string& path, const std::vector<uint8_t>& data,
                         uint32_t complete = 1);
  // Tag 8 and index records 261 (the key), 262 (each child key name) and 263
  // (each value, with its position).
  void AddRegistryKey(uint32_t stream, uint32_t root, const std::u16string& subkey,
                      const std::u16string& className, const std::vector<SRegValue>& values,
                      const std::vector<std::u16string>& childKeys = {});
  // Tag 19 and an index record 265 (a group).
  void AddBlob(uint32_t stream, uint32_t size);
  // Tag 2 with databases and an index record 266 (a group).
  void AddDbVolume(uint32_t stream, const std::u16string& name, const std::vector<std::u16string>& databases);
  // A storage card whose volume stream is filled through the methods above.
  void AddCard(const std::u16string& name, uint32_t volumeStreamId, uint32_t indexStreamId);
  // Card list stream bytes written instead of the derived ones.
  void SetCardListBytes(const std::vector<uint8_t>& bytes) { m_cardListOverride = bytes; m_hasCardOverride = true; }

  // Direct access for damage; creates the stream's writers when missing.
  CVolumeWriter& Volume(uint32_t stream);
  CIndexWriter& Index(uint32_t stream);

  // The finished volume stream (with its end record) and index stream.
  std::vector<uint8_t> VolumeBytes(uint32_t stream) const;
  std::vector<uint8_t> IndexBytes(uint32_t stream) const;

  // Adds every volume stream, its index stream (unless mode None), the card
  // list and the metainformation to writer. meta's content flags are set
  // for the streams present (its other fields are kept).
  void AddTo(CArchiveWriter& writer, SMetainformation meta = {}) const;

 private:
  struct SVolume {
    CVolumeWriter volume;
    CIndexWriter index;
    EIndexMode mode = EIndexMode::Positions;
    SStreamOptions options;
    bool started = false;
    bool hasRegistry = false;
  };
  struct SCard {
    std::u16string name;
    uint32_t volumeStreamId = 0;
    uint32_t indexStreamId = 0;
  };

  SVolume& Started(uint32_t stream);
  uint32_t IndexStreamId(uint32_t stream) const;

  std::map<uint32_t, SVolume> m_volumes;
  std::vector<SCard> m_cards;
  SStreamOptions m_indexOptions;
  std::vector<uint8_t> m_cardListOverride;
  bool m_hasCardOverride = false;
};

}  // namespace testkit
