#pragma once
// Building the registry tree from a backup: by walking the key records
// (tag 8) of the volume streams, or by leaping to the value records that
// the item index knows the positions of. Both passes use the unpacker's
// skip operations and cancel event, and run on the document's worker
// thread.
//
// Failures: a missing stream or card list, a stream that cannot be read or
// decoded, a set cancel event or a key or value that cannot be held make a
// load return false; what was added before stays in the tree. Damage that
// the load can go past costs only what it holds: a record that cannot be
// read ends the walk of its stream (the others are walked, and the load
// says so), and leaping to the index's positions, a value whose record
// cannot be found or read there is counted and left out.
//
// Files: reg_tree_load.cpp (walking the volume streams, reading a value
// record), reg_tree_items.cpp (building from the item index).

#include <cstdint>

#include "archive/stream.h"
#include "content/index/items_list.h"
#include "content/registry/reg_tree.h"

class CStorageFile;
class CStorageFileMetainformation;
class CUnpacker;

// What a registry load left out of the tree; the tree holds the rest.
struct SRegistryLoadReport {
  // Value items of the index not read: no position, no value record of
  // their name starting there inside the key record of their folder item,
  // or a record that could not be read. None of them is in the tree, under
  // its own key or any other.
  uint32_t valuesNotRead = 0;
  // Some volume stream walked for its key records held a record that could
  // not be read: what it holds from there on is not in the tree.
  bool streamDamaged = false;
  // Memory ran out (the load failed).
  bool outOfMemory = false;
};

// Clears the tree and builds it from the registry items of list, in the
// volume streams whose index carried positions: each folder item (261)
// makes its key, and its value items (263) are read only where the key
// record at the folder's position names that key and a value record of
// the item's name starts at the item's position inside it; every other
// value item is counted in report.valuesNotRead. Volume streams whose index
// carried no positions are walked whole instead
// (LoadRegistryKeepingWhatCanBeRead). Keys built from items have an empty
// class name. report is reset first. False (what was added stays) when
// cancelled, a volume stream cannot be opened, a walk fails as
// LoadRegistryKeepingWhatCanBeRead does, or memory runs out
// (report.outOfMemory).
bool LoadRegistryItems(CUnpacker& unpacker, CStorageFile& archive, const CItemsList& list, CRegTree& tree,
                       SRegistryLoadReport& report);
// Clears the tree and walks the volume streams the content flags name (2,
// 3, 4, 5, 10), then, with the storage-card flag, the card list and each
// card's volume stream (LoadRegistryKeepingWhatCanBeRead each). report is
// reset first. False (what was added stays) at the first stream that is
// missing or cannot be read, a card list that cannot be read, a cancel, or
// when memory runs out (report.outOfMemory).
bool LoadRegistry(CUnpacker& unpacker, CStorageFile& archive, const CStorageFileMetainformation& meta,
                  CRegTree& tree, SRegistryLoadReport& report);
// Opens one volume stream, walks its key records into the tree and closes
// it. A record that cannot be read ends the walk there and sets
// report.streamDamaged: what was read stays, and the call succeeds. False
// when the stream is missing, cannot be opened, read or decoded, on a
// cancel, or when memory runs out (report.outOfMemory).
bool LoadRegistryKeepingWhatCanBeRead(CUnpacker& unpacker, CStorageFile& archive, uint32_t streamId,
                                      CRegTree& tree, SRegistryLoadReport& report);
// Opens one volume stream, LoadRegistryStream, closes it. False when the
// stream is missing or the walk fails.
bool LoadRegistryFromStream(CUnpacker& unpacker, CStorageFile& archive, uint32_t streamId, CRegTree& tree);
// Adds the keys of every tag 8 record of an open stream, up to its end
// record. True only when the end record was reached and every key and
// value was stored.
bool LoadRegistryStream(CUnpacker& unpacker, CJyxStream* stream, CRegTree& tree);
// How reading a value record went.
enum class ERegValueRead { Stored, Unreadable, OutOfMemory };
// Reads the rest of a tag 10 payload after its name (type, size, data) and
// stores it in key under name. progress as for ReadRegValueRecord.
// Unreadable on a short read, a size beyond the stream or a stop;
// OutOfMemory when the data or the value cannot be held.
ERegValueRead ReadRegValueData(CJyxStream* stream, CRegTree::CNode& key, const CString& name,
                               IStreamProgressCallback* progress);
// Reads one tag 10 payload (name, type, size, data) and stores it in key.
// progress (may be null) is told how the data's read goes and may stop it
// (ReadStreamBytes). False on a short read, a size beyond the stream, a
// stop, or a failed store.
bool ReadRegValueRecord(CJyxStream* stream, CRegTree::CNode& key, IStreamProgressCallback* progress = nullptr);
