// The load jobs of the viewer's document: a backup's item index, storage
// cards and database volumes, and a standalone volume file.

#include <new>

#include "archive/storage_stream.h"
#include "archive/verifier.h"
#include "content/index/volume_streams.h"
#include "content/registry/reg_tree_load.h"
#include "content/stream_ids.h"
#include "resources/viewer/strings.h"
#include "viewer/document_core.h"

namespace {

// Standalone volume files are read in pieces of this size so that a stop
// request is seen between them.
constexpr uint32_t kVolumeReadPiece = 1024 * 1024;

// The CRC check's progress: a stop request ends the check at the next piece,
// so Cancel does not wait for every stream of a large backup to be read.
class CStopAwareVerifyCallback : public CStorageFile::IVerifyCallback {
 public:
  explicit CStopAwareVerifyCallback(CFileInfoCore& document) : m_document(document) {}
  bool OnVerifyProgress(uint32_t, uint32_t, uint32_t done) override {
    m_document.OnVerifyProgress(done);
    return !m_document.IsStopRequested();
  }

 private:
  CFileInfoCore& m_document;
};

}  // namespace

void CFileInfoCore::OnVerifyProgress(uint32_t done) {
  if (m_verifyHook) m_verifyHook(this, done, m_verifyHookContext);
}

bool CFileInfoCore::VerifyStreams() {
  // Every stream's CRC, in table order; the first failure (or a stop) ends it.
  CStopAwareVerifyCallback callback(*this);
  if (CStorageFileVerifier::Verify(storage, &callback)) return !IsStopRequested();
  // A check that gets no memory has found no damage.
  m_itemsOutOfMemory = storage.IsLastFailureOutOfMemory();
  return false;
}

bool CFileInfoCore::RunLoad(const SDocumentJob&) {
  errorTextId = 0;
  if (!IsStopRequested()) {
    if (!LoadItems()) {
      // An index that gets no memory is not corrupted.
      if (!IsStopRequested()) errorTextId = m_itemsOutOfMemory ? IDS_OUT_OF_MEMORY : IDS_FILE_CORRUPTED;
    } else {
      // A backup whose database volumes cannot be read still opens, without
      // text messages and PIM data; cedbLoad and edbLoad tell why they are
      // missing.
      LoadVolumes();
      if (!IsStopRequested()) {
        // Values the index does not place right, and a damaged record of a
        // stream, cost only what they hold: registryLoad says so for the
        // window to tell.
        const bool registry =
            LeapsToIndexedPositions()
                ? LoadRegistryItems(unpacker, storage, items, registryTree, registryLoad)
                : LoadRegistry(unpacker, storage, metainformation, registryTree, registryLoad);
        if (!IsStopRequested()) {
          if (registry) return true;
          errorTextId = registryLoad.outOfMemory ? IDS_OUT_OF_MEMORY : IDS_UNABLE_TO_OPEN;
        }
      }
    }
  }
  Close();
  return false;
}

bool CFileInfoCore::LoadIndexStream(uint32_t indexStreamId, uint32_t volumeStreamId) {
  CStorageStream* stream = storage.OpenStream(indexStreamId);
  if (!stream) {
    m_itemsOutOfMemory = storage.IsLastFailureOutOfMemory();
    return false;
  }
  const bool ok = items.Load(unpacker.GetCancelEvent(), stream, volumeStreamId);
  if (!ok && items.GetFailure() == EItemsFailure::OutOfMemory) m_itemsOutOfMemory = true;
  storage.CloseStream(stream);
  return ok;
}

bool CFileInfoCore::LoadItems() {
  m_itemsOutOfMemory = false;
  if (!VerifyStreams()) return false;
  if (!metainformation.HasContent(CONTENT_ITEM_INDEX)) {
    // The roots fail only for want of memory.
    const bool roots = items.EnsureFilesRoot() &&
                       (!metainformation.HasContent(CONTENT_VOLUME_5) ||
                        !metainformation.HasContent(CONTENT_REGISTRY) || items.CreateRegistryRoots());
    m_itemsOutOfMemory = !roots;
    return roots;
  }
  // The stop event is looked at between the index streams (and inside each).
  bool first = true;
  const bool loaded =
      ForEachVolumeStream(storage, metainformation, [&](uint32_t volumeStreamId, uint32_t indexStreamId) {
        if (!first && IsStopRequested()) return false;
        first = false;
        return LoadIndexStream(indexStreamId, volumeStreamId);
      });
  return loaded && !IsStopRequested();
}

bool CFileInfoCore::LoadVolumes() {
  cedbVolume.Reset();
  edbVolume.Reset();
  cedbLoad = EVolumeLoad::None;
  edbLoad = EVolumeLoad::None;
  // Only the version decides: the device's texts, which need memory, do not.
  if (metainformation.GetOsMajor() < 5) return true;
  CUnpacker::CVolumeOrders orders;
  const bool wantCedb = metainformation.HasContent(CONTENT_VOLUME_2);
  const bool wantEdb = metainformation.HasContent(CONTENT_VOLUME_3);
  CUnpacker::EVolumeImage cedbImage = CUnpacker::EVolumeImage::NotFound;
  CUnpacker::EVolumeImage edbImage = CUnpacker::EVolumeImage::NotFound;
  // An order that gets no memory leaves its volume unread for that reason.
  auto want = [&](const char16_t* path, CJyxBinaryBuffer& image, CUnpacker::EVolumeImage& result) {
    CUnpacker::SExtractVolumeInfo order;
    order.path = path;
    order.buffer = &image;
    order.result = &result;
    if (order.path.IsEmpty() || orders.Add(order) < 0) result = CUnpacker::EVolumeImage::OutOfMemory;
  };
  if (wantCedb) want(u"\\cemail.vol", cedbVolume.m_image, cedbImage);
  if (wantEdb) want(u"\\pim.vol", edbVolume.m_image, edbImage);
  // A stream that cannot be read costs only the volume it held: each
  // volume read whole is kept, whatever became of the other.
  if (LeapsToIndexedPositions()) {
    unpacker.LoadVolumeImageItems(storage, items, orders);
  } else {
    if (wantCedb) unpacker.LoadVolumeImagesFromStream(storage, STREAM_ID_VOLUME_2, orders);
    if (wantEdb) unpacker.LoadVolumeImagesFromStream(storage, STREAM_ID_VOLUME_3, orders);
  }
  if (IsStopRequested()) {
    // A stopped load is told nothing.
    cedbVolume.Reset();
    edbVolume.Reset();
    return false;
  }
  return OpenLoadedVolumes(cedbImage, edbImage);
}

namespace {

// Opens volume on the image it received and says what came of it.
template <class TVolume>
EVolumeLoad OpenLoadedVolume(TVolume& volume, CUnpacker::EVolumeImage image) {
  switch (image) {
    case CUnpacker::EVolumeImage::NotFound:
      return EVolumeLoad::None;
    case CUnpacker::EVolumeImage::Incomplete:
      return EVolumeLoad::Incomplete;
    case CUnpacker::EVolumeImage::Unreadable:
      volume.Reset();
      return EVolumeLoad::Unreadable;
    case CUnpacker::EVolumeImage::OutOfMemory:
      volume.Reset();
      return EVolumeLoad::OutOfMemory;
    case CUnpacker::EVolumeImage::Loaded:
      break;
  }
  if (volume.Open()) return EVolumeLoad::Loaded;
  // An image that gets no memory to be opened in is not damaged.
  const bool memory = volume.GetFailure() == decltype(volume.GetFailure())::OutOfMemory;
  volume.Reset();
  return memory ? EVolumeLoad::OutOfMemory : EVolumeLoad::Unreadable;
}

}  // namespace

bool CFileInfoCore::OpenLoadedVolumes(CUnpacker::EVolumeImage cedbImage, CUnpacker::EVolumeImage edbImage) {
  cedbLoad = OpenLoadedVolume(cedbVolume, cedbImage);
  edbLoad = OpenLoadedVolume(edbVolume, edbImage);
  auto usable = [](EVolumeLoad load) {
    return load != EVolumeLoad::Unreadable && load != EVolumeLoad::OutOfMemory;
  };
  return usable(cedbLoad) && usable(edbLoad);
}

bool CFileInfoCore::ReadVolumeImage(CJyxBinaryBuffer& image) {
  if (!file.GetSize(&fileSize)) {
    errorTextId = IDS_UNABLE_TO_READ;
    return false;
  }
  if (fileSize > kMaxVolumeImageSize) {
    errorTextId = IDS_FILE_TOO_LARGE;
    return false;
  }
  if (!image.SetSize(fileSize)) {
    errorTextId = IDS_OUT_OF_MEMORY;
    return false;
  }
  for (uint64_t done = 0; done < fileSize;) {
    if (IsStopRequested()) return false;
    const uint64_t left = fileSize - done;
    const uint32_t piece = left < kVolumeReadPiece ? uint32_t(left) : kVolumeReadPiece;
    uint32_t got = 0;
    if (!file.Read(image.data + done, piece, &got) || got != piece) {
      errorTextId = IDS_UNABLE_TO_READ;
      return false;
    }
    done += piece;
  }
  return true;
}

bool CFileInfoCore::RunStandaloneVolumeLoad(const SDocumentJob& job) {
  errorTextId = 0;
  const bool edb = job.edb;
  if (IsStopRequested()) {
    Close();
    return false;
  }
  if (edb)
    edbVolume.Reset();
  else
    cedbVolume.Reset();
  isStandaloneVolume = true;
  if (!file.OpenRead(job.path.GetString())) {
    errorTextId = IDS_UNABLE_TO_OPEN;
    Close();
    return false;
  }
  CJyxBinaryBuffer& image = edb ? edbVolume.m_image : cedbVolume.m_image;
  if (!ReadVolumeImage(image)) {
    Close();
    return false;
  }
  const bool opened = edb ? edbVolume.Open() : cedbVolume.Open();
  if (!opened) {
    errorTextId = IDS_FILE_CORRUPTED;
    if (edb)
      edbVolume.Reset();
    else
      cedbVolume.Reset();
    Close();
    return false;
  }
  return true;
}
