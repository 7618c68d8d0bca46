#pragma once
// The numbers by which a backup archive's content streams are known, and the
// tests that tell which ids name the archive's own special streams.

#include <cstdint>

#include "archive/metainformation.h"
#include "archive/storage_format.h"

// Volume streams: tagged records of files, folders, registry keys and
// database volume files (volume_records.h).
inline constexpr uint32_t STREAM_ID_VOLUME_2 = 2;  // holds "\cemail.vol"
inline constexpr uint32_t STREAM_ID_VOLUME_3 = 3;  // holds "\pim.vol"
inline constexpr uint32_t STREAM_ID_VOLUME_4 = 4;
inline constexpr uint32_t STREAM_ID_VOLUME_5 = 5;
inline constexpr uint32_t STREAM_ID_VOLUME_10 = 10;

// The storage-card list: each card's own volume and index stream.
inline constexpr uint32_t STREAM_ID_FLASH_CARDS = 257;

// Item index streams, one per volume stream.
inline constexpr uint32_t STREAM_ID_INDEX_2 = 259;
inline constexpr uint32_t STREAM_ID_INDEX_3 = 260;
inline constexpr uint32_t STREAM_ID_INDEX_4 = 261;
inline constexpr uint32_t STREAM_ID_INDEX_5 = 262;
inline constexpr uint32_t STREAM_ID_INDEX_10 = 263;

// The metainformation (STREAM_ID_METAINFORMATION, 269) and the comment
// (STREAM_ID_COMMENT, 270) are the container's own: archive/storage_format.h.

// The five main volume streams in the order they are walked, with their
// index streams and the content flag slot that says each is present.
inline constexpr int kMainVolumeStreamCount = 5;
inline constexpr uint32_t kMainVolumeStreamIds[kMainVolumeStreamCount] = {
    STREAM_ID_VOLUME_2, STREAM_ID_VOLUME_3, STREAM_ID_VOLUME_4, STREAM_ID_VOLUME_5, STREAM_ID_VOLUME_10};
inline constexpr uint32_t kMainIndexStreamIds[kMainVolumeStreamCount] = {
    STREAM_ID_INDEX_2, STREAM_ID_INDEX_3, STREAM_ID_INDEX_4, STREAM_ID_INDEX_5, STREAM_ID_INDEX_10};
inline constexpr uint32_t kMainVolumeContentSlots[kMainVolumeStreamCount] = {
    CONTENT_VOLUME_2, CONTENT_VOLUME_3, CONTENT_VOLUME_4, CONTENT_VOLUME_5, CONTENT_VOLUME_10};

// True for ids that name one of the archive's own streams (card list, item
// indexes of the main volume streams, metainformation, comment). A storage
// card may not name these as its volume or index stream.
inline constexpr bool IsSpecialStreamId(uint32_t id) {
  return id == STREAM_ID_FLASH_CARDS || (id >= STREAM_ID_INDEX_2 && id <= STREAM_ID_INDEX_10) ||
         id == STREAM_ID_METAINFORMATION || id == STREAM_ID_COMMENT;
}
