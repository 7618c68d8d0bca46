/*
 * Turns a loaded item list into text, so that a test can compare a whole list as one string.
 * DumpList writes the files tree, the registry tree and then the item array; DumpFolder writes the
 * trees for it.
 */
#pragma once
// A canonical dump of an item list for the index tests.

#include <cstdint>
#include <string>

#include "content/index/items_list.h"
#include "content/index_records.h"
#include "content/tests/content_test_util.h"

namespace content_test {

// Loops over siblings and recurses for children, so the call depth follows the depth of the tree.
// A null folder writes nothing. At depth 1 a folder is indented by two spaces and its entries by
// four.
inline void DumpFolder(const CItemsList::CTreeItem* folder, int depth, std::string& out) {
  for (; folder; folder = folder->GetNextSibling()) {
    out += std::string(size_t(depth) * 2, ' ') + "D " + Narrow(folder->GetPath()) +
           (folder->IsTreeOwned() ? " *" : "") + "\n";
    for (auto* e = folder->GetFirstEntry(); e; e = e->GetNextEntry())
      out += std::string(size_t(depth) * 2 + 2, ' ') + "E" + std::to_string(e->GetType()) + " " +
             Narrow(e->GetName()) + "\n";
    DumpFolder(folder->GetFirstChild(), depth + 1, out);
  }
}

// Both trees (children and entries in list order, tree-owned folders marked
// with *) and the item array, one line per item.
inline std::string DumpList(const CItemsList& list) {
  std::string out = "files:\n";
  DumpFolder(list.GetFilesRoot(), 1, out);
  out += "registry:\n";
  DumpFolder(list.GetRegistryRoot(), 1, out);
  out += "items:\n";
  for (int i = 0; i < list.GetItemCount(); ++i) {
    const CItemsList::CItem* item = list.GetItem(i);
    const uint32_t type = item->GetType();
    std::string line = "  " + std::to_string(type);
    // The type decides the static_cast, which checks nothing itself, so it must be tested before
    // the item is read as a group, folder or entry.
    if (type == ITEM_GROUP) {
      auto* group = static_cast<const CItemsList::CFakeItem*>(item);
      line += " of " + std::to_string(group->GetItemType()) + " x" + std::to_string(group->GetCount());
    } else if (type == ITEM_FOLDER || type == ITEM_REG_FOLDER) {
      line += " " + Narrow(static_cast<const CItemsList::CTreeItem*>(item)->GetPath());
    } else {
      auto* entry = static_cast<const CItemsList::CTreeEntryItem*>(item);
      // An entry without an owner folder, such as a dropped duplicate, shows "-".
      line += " " + Narrow(entry->GetName()) + " in " + (entry->GetOwner() ? Narrow(entry->GetOwner()->GetPath()) : "-");
    }
    // Zero values are left out of the line.
    if (item->GetRecordPosition() != 0) line += " @" + std::to_string(item->GetRecordPosition());
    if (item->GetVolumeStreamId() != 0) line += " v" + std::to_string(item->GetVolumeStreamId());
    out += line + "\n";
  }
  return out;
}

}  // namespace content_test
