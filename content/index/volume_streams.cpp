/*
 * Offers visit the id pairs of the flagged main streams, taken from parallel tables by shared
 * index, then the pairs held in the archive's card list.
 */
#include "content/index/volume_streams.h"

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "archive/storage_stream.h"
#include "content/index/flash_cards.h"
#include "content/stream_ids.h"

bool ForEachVolumeStream(CStorageFile& archive, const CStorageFileMetainformation& meta,
                         const VolumeStreamVisitor& visit) {
  for (int i = 0; i < kMainVolumeStreamCount; ++i) {
    if (meta.HasContent(kMainVolumeContentSlots[i]) && !visit(kMainVolumeStreamIds[i], kMainIndexStreamIds[i]))
      return false;
  }
  if (!meta.HasContent(CONTENT_FLASH_CARDS)) return true;
  CFlashCardsStore cards;
  CStorageStream* list = archive.OpenStream(STREAM_ID_FLASH_CARDS);
  const bool loaded = list && cards.Load(list);
  // Reached also when the open failed and list is null. The stream is closed before the card
  // visits, which read from cards alone.
  archive.CloseStream(list);
  if (!loaded) return false;
  for (int i = 0; i < cards.GetCardCount(); ++i)
    if (!visit(cards.GetCardVolumeStreamId(i), cards.GetCardIndexStreamId(i))) return false;
  return true;
}
