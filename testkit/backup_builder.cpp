/*
 * Builds volume streams and their index streams side by side and hands them to an archive writer.
 * The methods that add content write an item to the volume first and then describe it in the
 * index, in most cases with the position the volume returned. A stream starts on first use, which
 * fixes its index layout, so the index mode has to be set before that. AddTo closes copies of the
 * streams, adds them to the writer and sets the content flags that match what was added.
 */
#include "testkit/backup_builder.h"

namespace testkit {
namespace {

constexpr uint32_t kFlashCardsStreamId = 257;
constexpr uint32_t kDirectoryAttributes = 0x10;

// Ties a volume stream to its index stream and to the content flag slot AddTo sets for it: volume
// 10 has index 263 and slot 7.
struct SMainStream {
  uint32_t volume;
  uint32_t index;
  uint32_t slot;
};
constexpr SMainStream kMainStreams[] = {{2, 259, 0}, {3, 260, 1}, {4, 261, 2}, {5, 262, 3}, {10, 263, 7}};
constexpr uint32_t kSlotFlashCards = 8;
constexpr uint32_t kSlotIndex = 9;
constexpr uint32_t kSlotRegistry = 6;

}  // namespace

uint32_t CBackupBuilder::MainIndexStreamId(uint32_t volumeStreamId) {
  for (const SMainStream& s : kMainStreams)
    if (s.volume == volumeStreamId) return s.index;
  return 0;
}

// Creates the entry without starting it, so a stream that is only configured is not written by
// AddTo.
void CBackupBuilder::SetIndexMode(uint32_t volumeStreamId, EIndexMode mode) { m_volumes[volumeStreamId].mode = mode; }

void CBackupBuilder::SetStreamOptions(uint32_t volumeStreamId, const SStreamOptions& options) {
  m_volumes[volumeStreamId].options = options;
}

// Begins the index once, in the layout of the mode set by then. Mode None begins one too, so the
// add methods need no special case; AddTo leaves it out.
CBackupBuilder::SVolume& CBackupBuilder::Started(uint32_t stream) {
  SVolume& v = m_volumes[stream];
  if (v.started) return v;
  v.started = true;
  switch (v.mode) {
    case EIndexMode::Positions: v.index.BeginLiB2(true); break;
    case EIndexMode::NoPositionsLiB2: v.index.BeginLiB2(false); break;
    case EIndexMode::NoPositionsLiBG:
    case EIndexMode::None: v.index.BeginLiBG(); break;
  }
  return v;
}

CVolumeWriter& CBackupBuilder::Volume(uint32_t stream) { return Started(stream).volume; }
CIndexWriter& CBackupBuilder::Index(uint32_t stream) { return Started(stream).index; }

void CBackupBuilder::BeginDirectory(uint32_t stream, const std::u16string& folder) {
  SVolume& v = Started(stream);
  v.volume.BeginDirectory(folder, 0x12345678);
  v.index.Folder(folder, 0);
}

// The index entry needs the position, so the volume is written first. The present flag reaches
// only the volume; the recorded size is that of data either way.
uint32_t CBackupBuilder::AddFile(uint32_t stream, const std::u16string& name, const std::vector<uint8_t>& data,
                                 bool present) {
  SVolume& v = Started(stream);
  SFindData find;
  find.size = data.size();
  const uint32_t position = v.volume.FileEntry(find, name, data, present);
  v.index.File(name, FindDataBytes(find), position);
  return position;
}

// Adds only the entry in the current directory; the subdirectory's own contents need a
// BeginDirectory.
uint32_t CBackupBuilder::AddSubdirectory(uint32_t stream, const std::u16string& name) {
  SVolume& v = Started(stream);
  SFindData find;
  find.attributes = kDirectoryAttributes;
  const uint32_t position = v.volume.FileEntry(find, name, {});
  v.index.File(name, FindDataBytes(find), position);
  return position;
}

void CBackupBuilder::EndDirectory(uint32_t stream) { Started(stream).volume.EndDirectory(); }

uint32_t CBackupBuilder::AddSingleFile(uint32_t stream, const std::u16string& folder, const std::u16string& name,
                                       const std::vector<uint8_t>& data) {
  SVolume& v = Started(stream);
  SFindData find;
  find.size = data.size();
  const uint32_t position = v.volume.SingleFile(folder, find, name, data);
  v.index.ParentPath(folder);
  v.index.File(name, FindDataBytes(find), position);
  return position;
}

uint32_t CBackupBuilder::AddVolumeFile(uint32_t stream, const std::u16string& path, const std::vector<uint8_t>& data,
                                       uint32_t complete) {
  SVolume& v = Started(stream);
  const uint32_t position = v.volume.VolumeFile(path, data, complete);
  v.index.Volume(path, uint32_t(data.size()), position);
  return position;
}

void CBackupBuilder::AddRegistryKey(uint32_t stream, uint32_t root, const std::u16string& subkey,
                                    const std::u16string& className, const std::vector<SRegValue>& values,
                                    const std::vector<std::u16string>& childKeys) {
  SVolume& v = Started(stream);
  v.hasRegistry = true;
  // Must be read before RegKey appends the key and moves the end of the volume.
  const uint32_t keyPosition = v.volume.Size() + 4;
  const std::vector<uint32_t> positions = v.volume.RegKey(root, subkey, className, values, true);
  v.index.RegFolder(root, subkey, keyPosition);
  // Child keys are listed in the index only, with position 0; a child's own record takes another
  // call.
  for (const std::u16string& child : childKeys) v.index.RegKey(child, 0);
  for (size_t i = 0; i < values.size(); ++i) v.index.RegValue(values[i].name, positions[i]);
}

void CBackupBuilder::AddBlob(uint32_t stream, uint32_t size) {
  SVolume& v = Started(stream);
  v.volume.Blob(size);
  v.index.StringItem(265, u"blob");
}

void CBackupBuilder::AddDbVolume(uint32_t stream, const std::u16string& name,
                                 const std::vector<std::u16string>& databases) {
  SVolume& v = Started(stream);
  v.volume.DbVolume(name, databases, 3, 24);
  v.index.StringItem(266, name);
}

void CBackupBuilder::AddCard(const std::u16string& name, uint32_t volumeStreamId, uint32_t indexStreamId) {
  m_cards.push_back({name, volumeStreamId, indexStreamId});
  // Starts the volume so that AddTo writes it even when the card stays empty.
  Started(volumeStreamId);
}

// The fixed table wins over a card with the same volume id; 0 means there is no index stream, and
// AddTo then writes none.
uint32_t CBackupBuilder::IndexStreamId(uint32_t stream) const {
  const uint32_t main = MainIndexStreamId(stream);
  if (main != 0) return main;
  for (const SCard& card : m_cards)
    if (card.volumeStreamId == stream) return card.indexStreamId;
  return 0;
}

std::vector<uint8_t> CBackupBuilder::VolumeBytes(uint32_t stream) const {
  auto it = m_volumes.find(stream);
  if (it == m_volumes.end()) return {};
  // Ends a copy, so the builder can take more content afterwards and the bytes can be asked for
  // repeatedly.
  CVolumeWriter copy = it->second.volume;
  copy.End();
  return copy.Bytes();
}

std::vector<uint8_t> CBackupBuilder::IndexBytes(uint32_t stream) const {
  auto it = m_volumes.find(stream);
  if (it == m_volumes.end()) return {};
  CIndexWriter copy = it->second.index;
  copy.End();
  return copy.Bytes();
}

void CBackupBuilder::AddTo(CArchiveWriter& writer, SMetainformation meta) const {
  bool anyIndex = false;
  bool registry = false;
  for (const auto& [id, volume] : m_volumes) {
    if (!volume.started) continue;
    writer.AddStream(id, VolumeBytes(id), volume.options);
    registry = registry || volume.hasRegistry;
    for (const SMainStream& s : kMainStreams)
      if (s.volume == id) meta.contentFlags[s.slot] = true;
  }
  // A second pass, so that all indexes follow all volumes in the archive's table.
  for (const auto& [id, volume] : m_volumes) {
    const uint32_t indexId = IndexStreamId(id);
    if (!volume.started || volume.mode == EIndexMode::None || indexId == 0) continue;
    writer.AddStream(indexId, IndexBytes(id), m_indexOptions);
    anyIndex = true;
  }
  // An override replaces the generated list and is written even without cards.
  if (!m_cards.empty() || m_hasCardOverride) {
    CCardListWriter cards;
    cards.Begin();
    for (const SCard& card : m_cards) cards.Card(card.name, card.volumeStreamId, card.indexStreamId);
    cards.End();
    writer.AddStream(kFlashCardsStreamId, m_hasCardOverride ? m_cardListOverride : cards.Bytes(), m_indexOptions);
    meta.contentFlags[kSlotFlashCards] = true;
  }
  if (anyIndex) meta.contentFlags[kSlotIndex] = true;
  if (registry) meta.contentFlags[kSlotRegistry] = true;
  // Comes last because the flags are complete only now; meta is a copy, so the caller's stays
  // unchanged.
  writer.SetMetainformation(meta);
}

}  // namespace testkit
