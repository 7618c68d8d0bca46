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
  // It refuses a stream that is missing or open already (and says whether
  // memory ran out).
  return archive.OpenStream(streamId);
}

bool CUnpacker::ExtractStreamImpl(CStorageFile& archive, uint32_t streamId, const CExtractOrders& orders,
                                  SStepResult& r) {
  CStorageStream* stream = OpenVolumeStream(archive, streamId);
  if (!stream) {
    r.streamFailed = true;
    // A stream that gets no memory is not damaged.
    if (archive.IsLastFailureOutOfMemory())
      m_report.NoteOutOfMemory();
    else
      m_report.NoteStreamUnreadable();
    return false;
  }
  bool streamFailed = false;
  bool writeFailed = false;
  WalkVolumeStream(stream, orders, &streamFailed, &writeFailed);
  if (streamFailed && stream->GetLastError() == kStreamErrorOutOfMemory) m_report.NoteOutOfMemory();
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
                                  const CExtractOrders& orders, const CItemsList* list) {
  BeginRun();
  if (!m_entriesMet.Begin(list)) {
    m_report.NoteOutOfMemory();
    return false;
  }
  SStepResult r;
  // A stream that cannot be read to its end costs what it holds from there
  // on: the later streams are still walked, unless the user cancelled or
  // memory ran out.
  const bool walked = ForEachVolumeStream(archive, meta, [&](uint32_t volumeStreamId, uint32_t) {
    ExtractStreamImpl(archive, volumeStreamId, orders, r);
    return !IsCancelled() && !m_report.IsOutOfMemory();
  });
  // A card list that cannot be read leaves its cards' streams unwalked.
  if (!walked && !IsCancelled() && !m_report.IsOutOfMemory()) m_report.NoteStreamUnreadable();
  if (!IsCancelled()) NoteEntriesNotMet(0, orders, r);
  m_entriesMet.End();
  return walked && !r.streamFailed && !r.writeFailed;
}

void CUnpacker::NoteEntriesNotMet(uint32_t streamId, const CExtractOrders& orders, SStepResult& r) {
  const uint32_t before = m_report.GetCount(CExtractReport::EKind::NotRead);
  m_entriesMet.NoteUnmet(
      streamId, [&](const CString& path) { return AnyOrderContains(orders, path); }, m_report);
  if (m_report.GetCount(CExtractReport::EKind::NotRead) != before) r.writeFailed = true;
}

bool CUnpacker::ExtractPositionedItems(CStorageFile& archive, const CItemsList& list, const CExtractOrders& orders,
                                       SStepResult& r) {
  CVolumeStreamCursor cursor(archive, this);
  for (int i = 0; i < list.GetItemCount(); ++i) {
    if (IsCancelled()) return false;
    const CItemsList::CItem* item = list.GetItem(i);
    const CItemsList::CTreeEntryItem* entry = PositionedEntry(item);
    if (!entry) {
      NoteUnplacedEntry(list, item, orders, r);
      continue;
    }
    if (!list.ArePositionsKnown(item->GetVolumeStreamId())) continue;
    const CString path = entry->GetFullPath();
    if (!AnyOrderContains(orders, path)) continue;
    // An entry that cannot be read costs only itself: the next one is read
    // at its own position, in its stream or another (CVolumeStreamCursor
    // reaches a later segment past a damaged one by its checkpoint).
    CJyxStream* stream = cursor.At(item->GetVolumeStreamId(), item->GetRecordPosition());
    SStepResult step;
    if (stream && item->GetType() == ITEM_FILE)
      FileEntryStep(stream, entry->GetOwner()->GetPath(), orders, step, &path);
    else if (stream)
      VolumeFileStep(stream, orders, step, &path);
    if (IsCancelled()) return false;
    if ((!stream || step.streamFailed) && cursor.RanOutOfMemory()) {
      m_report.NoteOutOfMemory();
      return false;
    }
    if (!stream) m_report.Note(CExtractReport::EKind::NotRead, path);
    r.writeFailed = r.writeFailed || !stream || step.writeFailed || step.streamFailed;
  }
  return true;
}

void CUnpacker::NoteUnplacedEntry(const CItemsList& list, const CItemsList::CItem* item,
                                  const CExtractOrders& orders, SStepResult& r) {
  // A file or volume file that an index with positions names without one
  // would be left out unnoticed: its record is not walked to either.
  const uint32_t type = item->GetType();
  if (item->IsTreeOwned() || item->GetRecordPosition() != 0 || (type != ITEM_FILE && type != ITEM_VOLUME) ||
      !list.ArePositionsKnown(item->GetVolumeStreamId()))
    return;
  const auto* entry = static_cast<const CItemsList::CTreeEntryItem*>(item);
  // Directory entries only make folders, which the files in them make too.
  if (!entry->GetOwner() ||
      (type == ITEM_FILE && static_cast<const CItemsList::CDirectoryEntryItem*>(entry)->IsDirectory()))
    return;
  const CString path = entry->GetFullPath();
  if (!AnyOrderContains(orders, path)) return;
  m_report.Note(CExtractReport::EKind::NotRead, path);
  r.writeFailed = true;
}

bool CUnpacker::WalkStreamsWithoutPositions(CStorageFile& archive, const CItemsList& list,
                                            const CExtractOrders& orders, SStepResult& r) {
  if (!m_entriesMet.Begin(&list)) {
    m_report.NoteOutOfMemory();
    return false;
  }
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
    if (!wanted) continue;
    // A stream that cannot be read to its end costs what it holds from
    // there on; the other streams are still walked.
    ExtractStreamImpl(archive, id, orders, r);
    if (IsCancelled()) break;
    // What the index lists in the stream and the walk did not meet is named.
    NoteEntriesNotMet(id, orders, r);
  }
  m_entriesMet.End();
  return !IsCancelled();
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

bool CUnpacker::LoadVolumeFileRecord(CJyxStream* stream, const CVolumeOrders& orders,
                                     const CString* expectedPath) {
  CString path;
  uint32_t n = 0;
  uint32_t complete = 0;
  if (IsCancelled() || !stream->ReadCountedString(path)) return false;
  if (expectedPath && expectedPath->CompareNoCase(path) != 0) return false;
  const SExtractVolumeInfo* order = nullptr;
  for (int i = 0; i < orders.count && !order; ++i)
    if (orders[i].buffer && orders[i].path.CompareNoCase(path) == 0) order = &orders[i];
  if (!order)
    return stream->ReadDWORD(&n) && FitsInStream(stream, n) && stream->Skip(n, this) &&
           stream->ReadDWORD(&complete);
  CJyxBinaryBuffer& buffer = *order->buffer;
  if (!stream->ReadDWORD(&n) || !FitsInStream(stream, n) || !ReadStreamBytes(stream, n, buffer, this) ||
      !stream->ReadDWORD(&complete)) {
    buffer.Free();
    // An image that gets no memory is not damaged.
    if (order->result && !IsCancelled())
      *order->result = stream->GetLastError() == kStreamErrorOutOfMemory ? EVolumeImage::OutOfMemory
                                                                         : EVolumeImage::Unreadable;
    return false;
  }
  if (complete == 0) buffer.Free();
  if (order->result) *order->result = complete == 0 ? EVolumeImage::Incomplete : EVolumeImage::Loaded;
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

namespace {

// Every order not found yet may lie in the part of a stream that could not
// be read: it becomes why (Unreadable, or OutOfMemory).
void MarkNotFound(const CUnpacker::CVolumeOrders& orders, CUnpacker::EVolumeImage why) {
  for (int i = 0; i < orders.count; ++i) {
    CUnpacker::EVolumeImage* result = orders[i].result;
    if (result && *result == CUnpacker::EVolumeImage::NotFound) *result = why;
  }
}

CUnpacker::EVolumeImage WhyNotRead(bool outOfMemory) {
  return outOfMemory ? CUnpacker::EVolumeImage::OutOfMemory : CUnpacker::EVolumeImage::Unreadable;
}

bool AnyUnreadable(const CUnpacker::CVolumeOrders& orders) {
  for (int i = 0; i < orders.count; ++i) {
    const CUnpacker::EVolumeImage* result = orders[i].result;
    if (result &&
        (*result == CUnpacker::EVolumeImage::Unreadable || *result == CUnpacker::EVolumeImage::OutOfMemory))
      return true;
  }
  return false;
}

// The result of the order of path, if one wants it.
CUnpacker::EVolumeImage* ResultOf(const CUnpacker::CVolumeOrders& orders, const CString& path) {
  for (int i = 0; i < orders.count; ++i)
    if (orders[i].path.CompareNoCase(path) == 0) return orders[i].result;
  return nullptr;
}

// Every order not found yet that the list names in volume stream id: the
// stream was walked to its end without meeting it.
void MarkListedNotFoundUnreadable(const CItemsList& list, uint32_t id,
                                  const CUnpacker::CVolumeOrders& orders) {
  for (int i = 0; i < list.GetItemCount(); ++i) {
    const CItemsList::CItem* item = list.GetItem(i);
    if (item->GetVolumeStreamId() != id || item->GetType() != ITEM_VOLUME) continue;
    CUnpacker::EVolumeImage* result =
        ResultOf(orders, static_cast<const CItemsList::CTreeEntryItem*>(item)->GetFullPath());
    if (result && *result == CUnpacker::EVolumeImage::NotFound) *result = CUnpacker::EVolumeImage::Unreadable;
  }
}

}  // namespace

bool CUnpacker::LoadVolumeImagesFromStream(CStorageFile& archive, uint32_t streamId, const CVolumeOrders& orders) {
  CStorageStream* stream = OpenVolumeStream(archive, streamId);
  const bool ok = stream && ScanVolumeFiles(stream, orders);
  const bool memory =
      stream ? stream->GetLastError() == kStreamErrorOutOfMemory : archive.IsLastFailureOutOfMemory();
  if (stream) archive.CloseStream(stream);
  if (!ok && !IsCancelled()) MarkNotFound(orders, WhyNotRead(memory));
  return ok;
}

bool CUnpacker::LoadVolumeImageItems(CStorageFile& archive, const CItemsList& list, const CVolumeOrders& orders) {
  CVolumeStreamCursor cursor(archive, this);
  bool ok = true;
  for (int i = 0; i < list.GetItemCount(); ++i) {
    if (IsCancelled()) return false;
    const CItemsList::CItem* item = list.GetItem(i);
    if (item->GetType() != ITEM_VOLUME || item->IsTreeOwned() ||
        !list.ArePositionsKnown(item->GetVolumeStreamId()))
      continue;
    const auto* entry = static_cast<const CItemsList::CTreeEntryItem*>(item);
    CString path;
    if (!entry->GetOwner()) continue;
    if (!entry->GetFullPath(path)) {
      // Which order the entry stands for is not known: every one not found
      // yet went unread for want of memory.
      ok = false;
      MarkNotFound(orders, EVolumeImage::OutOfMemory);
      continue;
    }
    if (!IsWantedVolume(path, orders)) continue;
    // An index with positions that gives the volume none leaves it nowhere
    // to be read from.
    CJyxStream* stream = item->GetRecordPosition() != 0
                             ? cursor.At(item->GetVolumeStreamId(), item->GetRecordPosition())
                             : nullptr;
    if (stream && LoadVolumeFileRecord(stream, orders, &path)) continue;
    if (IsCancelled()) return false;
    // This volume is lost, not the others: the next entry is read from a
    // stream opened afresh.
    ok = false;
    if (EVolumeImage* result = ResultOf(orders, path)) *result = WhyNotRead(cursor.RanOutOfMemory());
    cursor.Close();
  }
  cursor.Close();
  // Streams indexed without positions that hold a wanted volume are scanned whole.
  for (int s = 0; s < list.GetIndexedStreamCount(); ++s) {
    const uint32_t id = list.GetIndexedStreamId(s);
    if (list.ArePositionsKnown(id) || !HoldsWantedVolume(list, id, orders)) continue;
    if (!LoadVolumeImagesFromStream(archive, id, orders)) {
      if (IsCancelled()) return false;
      ok = false;
    }
    MarkListedNotFoundUnreadable(list, id, orders);
  }
  return ok && !AnyUnreadable(orders);
}
