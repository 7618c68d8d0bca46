#pragma once
// Pieces of the test archive writer shared between its source files.

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/archive_writer.h"

namespace testkit {

std::vector<uint8_t> BuildV1RegionA(const SMetainformation& meta, const std::u16string& password);
std::vector<uint8_t> BuildV1RegionB(const SMetainformation& meta);

// Logical positions where the device's writer ends a segment: before the
// first write call at or after every multiple of the interval.
std::vector<uint32_t> SegmentStarts(uint32_t size, uint32_t interval, uint32_t writeSize);

// Encodes the logical bytes segment by segment and fills stored, logical
// size, storedSize and the logical/raw positions of the checkpoints.
void EncodeSegments(const std::vector<uint8_t>& data, const std::vector<uint32_t>& starts, ECompression compression,
                    bool encrypt, const std::u16string& password, SStreamLayout& layout);

}  // namespace testkit
