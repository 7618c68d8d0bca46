#pragma once
// Building the registry tree from a backup: by walking the key records
// (tag 8) of the volume streams, or by leaping to the value records that
// the item index knows the positions of. Both passes use the unpacker's
// skip operations and cancel event, and run on the document's worker
// thread.
//
// Failures: a short read, a bad tag, a missing stream or a key or value
// that cannot be stored make a call return false; what was added before
// stays in the tree.

#include <cstdint>

#include "archive/stream.h"
#include "content/index/items_list.h"
#include "content/registry/reg_tree.h"

class CStorageFile;
class CStorageFileMetainformation;
class CUnpacker;

// Clears the tree and walks the volume streams the content flags name (2,
// 3, 4, 5, 10), then, with the storage-card flag, the card list and each
// card's volume stream. Stops with false at the first stream that is
// missing or fails.
bool LoadRegistry(CUnpacker& unpacker, CStorageFile& archive, const CStorageFileMetainformation& meta, CRegTree& tree);
// Clears the tree and builds it from the registry items of list: the
// folder items (261) make keys, the value items (263) are read at their
// positions. Volume streams whose index carried no positions are walked
// whole instead. Keys built from items have an empty class name.
bool LoadRegistryItems(CUnpacker& unpacker, CStorageFile& archive, const CItemsList& list, CRegTree& tree);
// Opens one volume stream, LoadRegistryStream, closes it. False when the
// stream is missing or the walk fails.
bool LoadRegistryFromStream(CUnpacker& unpacker, CStorageFile& archive, uint32_t streamId, CRegTree& tree);
// Adds the keys of every tag 8 record of an open stream, up to its end
// record. True only when the end record was reached and every key and
// value was stored.
bool LoadRegistryStream(CUnpacker& unpacker, CJyxStream* stream, CRegTree& tree);
// Reads one tag 10 payload (name, type, size, data) and stores it in key.
// progress (may be null) is told how the data's read goes and may stop it
// (ReadStreamBytes). False on a short read, a size beyond the stream, a
// stop, or a failed store.
bool ReadRegValueRecord(CJyxStream* stream, CRegTree::CNode& key, IStreamProgressCallback* progress = nullptr);
