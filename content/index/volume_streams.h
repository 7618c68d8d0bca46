#pragma once
// The order in which a backup's volume streams are read: the five main
// streams that the content flags name, then each storage card's own.

#include <cstdint>
#include <functional>

class CStorageFile;
class CStorageFileMetainformation;

// Gets a volume stream id and the id of its item-index stream; false ends
// the walk.
using VolumeStreamVisitor = std::function<bool(uint32_t volumeStreamId, uint32_t indexStreamId)>;

// Calls visit for the main volume streams that meta's content flags name (2,
// 3, 4, 5, 10, in that order), then, with the storage-card flag, reads the
// card list (stream 257) and calls it for each card's volume stream. False as
// soon as visit returns false, or when the card list is missing or damaged
// (after the main streams were visited); true otherwise.
bool ForEachVolumeStream(CStorageFile& archive, const CStorageFileMetainformation& meta,
                         const VolumeStreamVisitor& visit);
