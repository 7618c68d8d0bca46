// CUnpacker over an archive: walking whole volume streams by content flags,
// extraction by item positions, and the in-memory volume images.

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "archive/storage_stream.h"
#include "content/extract/unpacker.h"
#include "content/extract/volume_stream_cursor.h"
#include "content/index/volume_streams.h"
#include "content/index_records.h"
#include "content/safe_path.h"
#include "content/stream_bytes.h"
#include "content/stream_ids.h"
#include "content/volume_records.h"
#include "foundation/path.h"

namespace {

// An entry item that item mode reads: a file or directory entry, or a
// volume file, named by an index that knew its position.
const CItemsList::CTreeEntryItem* PositionedEntry(const CItemsList::CItem* item) {
  if (item->IsTreeOwned() || item->GetVolumeStreamId() == 0 || item->GetRecordPosition() == 0) return nullptr;
  const uint32_t type = item->GetType();
  if (type != ITEM_FILE && type != ITEM_VOLUME) return nullptr;
  auto* entry = static_cast<const CItemsList::CTreeEntryItem*>(item);
  return entry->GetOwner() ? entry : nullptr;
}

bool AnyOrderContains(const CUnpacker::CExtractOrders& orders, const CString& path) {
  for (int i = 0; i < orders.count; ++i)
    if (DevicePathInSource(path, orders[i].source, nullptr)) return true;
  return false;
}

bool IsWantedVolume(const CString& path, const CUnpacker::CVolumeOrders& orders) {
  for (int o = 0; o < orders.count; ++o)
    if (orders[o].path.CompareNoCase(path) == 0) return true;
  return false;
}

// True when the list names a wanted volume file in that volume stream.
bool HoldsWantedVolume(const CItemsList& list, uint32_t id, const CUnpacker::CVolumeOrders& orders) {
  for (int i = 0; i < list.GetItemCount(); ++i) {
    const CItemsList::CItem* item = list.GetItem(i);
    if (item->GetVolumeStreamId() != id || item->GetType() != ITEM_VOLUME) continue;
    if (IsWantedVolume(static_cast<const CItemsList::CTreeEntryItem*>(item)->GetFullPath(), orders)) return true;
  }
  return false;
}

}  // namespace

CStorageStream* CUnpacker::OpenVolumeStream(CStorageFile& archive, uint32_t streamId) {
  if (streamId == 0 || IsSpecialStreamId(streamId)) return nullptr;
  const int index = archive.FindStreamIndex(streamId);
  if (index < 0 || archive.GetStreamInfo(index).openCount != 0) return nullptr;
  return archive.OpenStream(streamId);
}

bool CUnpacker::ExtractStreamImpl(CStorageFile& archive, uint32_t streamId, const CExtractOrders& orders,
                                  SStepResult& r) {
  CStorageStream* stream = OpenVolumeStream(archive, streamId);
  if (!stream) {
    r.streamFailed = true;
    m_report.NoteStreamUnreadable();
    return false;
  }
  bool streamFailed = false;
  bool writeFailed = false;
  WalkVolumeStream(stream, orders, &streamFailed, &writeFailed);
  archive.CloseStream(stream);
  r.streamFailed = r.streamFailed || streamFailed;
  r.writeFailed = r.writeFailed || writeFailed;
  return !streamFailed;
}

bool CUnpacker::ExtractStream(CStorageFile& archive, uint32_t streamId, const CExtractOrders& orders) {
  BeginRun();
  SStepResult r;
  ExtractStreamImpl(archive, streamId, orders, r);
  return !r.streamFailed && !r.writeFailed;
}

bool CUnpacker::ExtractAllVolumes(CStorageFile& archive, const CStorageFileMetainformation& meta,
                                  const CExtractOrders& orders) {
  BeginRun();
  SStepResult r;
  const bool walked = ForEachVolumeStream(archive, meta, [&](uint32_t volumeStreamId, uint32_t) {
    return ExtractStreamImpl(archive, volumeStreamId, orders, r);
  });
  // A card list that cannot be read leaves its cards' streams unwalked.
  if (!walked && !IsCancelled()) m_report.NoteStreamUnreadable();
  return walked && !r.streamFailed && !r.writeFailed;
}

bool CUnpacker::ExtractPositionedItems(CStorageFile& archive, const CItemsList& list, const CExtractOrders& orders,
                                       SStepResult& r) {
  CVolumeStreamCursor cursor(archive, this);
  for (int i = 0; i < list.GetItemCount(); ++i) {
    if (IsCancelled()) return false;
    const CItemsList::CItem* item = list.GetItem(i);
    const CItemsList::CTreeEntryItem* entry = PositionedEntry(item);
    if (!entry || !list.ArePositionsKnown(item->GetVolumeStreamId())) continue;
    if (!AnyOrderContains(orders, entry->GetFullPath())) continue;
    CJyxStream* stream = cursor.At(item->GetVolumeStreamId(), item->GetRecordPosition());
    if (stream) {
      if (item->GetType() == ITEM_FILE)
        FileEntryStep(stream, entry->GetOwner()->GetPath(), orders, r);
      else
        VolumeFileStep(stream, orders, r);
    }
    if (!stream || r.streamFailed) {
      if (!IsCancelled()) m_report.NoteStreamUnreadable();
      return false;
    }
  }
  return true;
}

bool CUnpacker::WalkStreamsWithoutPositions(CStorageFile& archive, const CItemsList& list,
                                            const CExtractOrders& orders, SStepResult& r) {
  for (int s = 0; s < list.GetIndexedStreamCount(); ++s) {
    const uint32_t id = list.GetIndexedStreamId(s);
    if (list.ArePositionsKnown(id)) continue;
    bool wanted = false;
    for (int i = 0; i < list.GetItemCount() && !wanted; ++i) {
      const CItemsList::CItem* item = list.GetItem(i);
      const uint32_t type = item->GetType();
      if (item->GetVolumeStreamId() != id || (type != ITEM_FILE && type != ITEM_VOLUME)) continue;
      wanted = AnyOrderContains(orders, static_cast<const CItemsList::CTreeEntryItem*>(item)->GetFullPath());
    }
    if (wanted && !ExtractStreamImpl(archive, id, orders, r)) return false;
  }
  return true;
}

bool CUnpacker::ExtractItems(CStorageFile& archive, const CItemsList& list, const CExtractOrders& orders) {
  BeginRun();
  m_freshFolder.Empty();
  m_knownFolder.Empty();
  SStepResult r;
  if (!ExtractPositionedItems(archive, list, orders, r)) return false;
  if (!WalkStreamsWithoutPositions(archive, list, orders, r)) return false;
  return !r.streamFailed && !r.writeFailed;
}

bool CUnpacker::LoadVolumeFileRecord(CJyxStream* stream, const CVolumeOrders& orders) {
  CString path;
  uint32_t n = 0;
  uint32_t complete = 0;
  if (IsCancelled() || !stream->ReadCountedString(path) || !stream->ReadDWORD(&n) || !FitsInStream(stream, n))
    return false;
  CJyxBinaryBuffer* buffer = nullptr;
  bool* incomplete = nullptr;
  for (int i = 0; i < orders.count && !buffer; ++i) {
    if (orders[i].path.CompareNoCase(path) != 0) continue;
    buffer = orders[i].buffer;
    incomplete = orders[i].incomplete;
  }
  if (!buffer) return stream->Skip(n, this) && stream->ReadDWORD(&complete);
  if (!ReadStreamBytes(stream, n, *buffer, this) || !stream->ReadDWORD(&complete)) {
    buffer->Free();
    return false;
  }
  if (complete == 0) buffer->Free();
  if (incomplete) *incomplete = complete == 0;
  return true;
}

bool CUnpacker::ScanVolumeFiles(CJyxStream* stream, const CVolumeOrders& orders) {
  if (!stream || IsCancelled()) return false;
  for (;;) {
    uint32_t tag = 0;
    if (!stream->ReadDWORD(&tag) || IsCancelled()) return false;
    bool ok = false;
    switch (tag) {
      case VREC_END: return true;
      case VREC_DB_VOLUME: ok = SkipDbVolume(stream); break;
      case VREC_DATABASE: ok = SkipDatabase(stream); break;
      case VREC_REG_KEY: ok = SkipRegKey(stream); break;
      case VREC_DIRECTORY: ok = SkipDirectory(stream); break;
      case VREC_SINGLE_FILE: ok = SkipSingleFile(stream); break;
      case VREC_BLOB: ok = SkipBlob(stream); break;
      case VREC_VOLUME_FILE: ok = LoadVolumeFileRecord(stream, orders); break;
      default: break;
    }
    if (!ok) return false;
  }
}

bool CUnpacker::LoadVolumeImagesFromStream(CStorageFile& archive, uint32_t streamId, const CVolumeOrders& orders) {
  CStorageStream* stream = OpenVolumeStream(archive, streamId);
  if (!stream) return false;
  const bool ok = ScanVolumeFiles(stream, orders);
  archive.CloseStream(stream);
  return ok;
}

bool CUnpacker::LoadVolumeImageItems(CStorageFile& archive, const CItemsList& list, const CVolumeOrders& orders) {
  CVolumeStreamCursor cursor(archive, this);
  for (int i = 0; i < list.GetItemCount(); ++i) {
    if (IsCancelled()) return false;
    const CItemsList::CItem* item = list.GetItem(i);
    const CItemsList::CTreeEntryItem* entry = PositionedEntry(item);
    if (!entry || item->GetType() != ITEM_VOLUME || !list.ArePositionsKnown(item->GetVolumeStreamId())) continue;
    if (!IsWantedVolume(entry->GetFullPath(), orders)) continue;
    CJyxStream* stream = cursor.At(item->GetVolumeStreamId(), item->GetRecordPosition());
    if (!stream || !LoadVolumeFileRecord(stream, orders)) return false;
  }
  cursor.Close();
  // Streams indexed without positions that hold a wanted volume are scanned whole.
  for (int s = 0; s < list.GetIndexedStreamCount(); ++s) {
    const uint32_t id = list.GetIndexedStreamId(s);
    if (list.ArePositionsKnown(id) || !HoldsWantedVolume(list, id, orders)) continue;
    if (!LoadVolumeImagesFromStream(archive, id, orders)) return false;
  }
  return true;
}
