#pragma once
// The EDB volume image of a fuzz input with every page checksum recomputed,
// so that mutations reach the page and record parsers instead of stopping at
// the checksum test.
#include <cstddef>
#include <cstdint>

#include "content/db/edb_volume.h"

namespace fuzz {

// Copies size bytes of data into volume's image and fixes up the checksum of
// every whole page. False when the image cannot be allocated (volume then
// holds no image).
bool LoadEdbImage(CEdbVol& volume, const uint8_t* data, size_t size);

}  // namespace fuzz
