#pragma once
// CItemsList: the index of a backup's content, read from the item index
// streams. It holds two trees for the viewer (files under "\", registry
// under "\REG:") and a flat array of every item in record order, with the
// volume stream and record position of each, for the extraction engine.
//
// Ownership: the item array owns every item in it (and every group); the
// trees own only the folders they made themselves (the two roots when no
// record named them, and intermediate folders), marked tree-owned. Child
// and entry lists are singly linked, newest first. Paths compare without
// regard to case.
//
// Index streams are outside input: paths with empty, "." or ".." components
// fail the load, trees are built and freed without recursion, a folder is
// found by walking its path's components through a hash index of (parent,
// folded name), and the names of each folder's entries through a table of
// that folder, so neither deep nor wide trees make loading slow or the
// stack deep. A folder keeps only its own name and its parent; its path is
// built when asked. Memory and time of a load are linear in the index's
// size, however deep its paths.
//
// The items a load makes, the folders the trees make, every name and the
// folders' name tables live in an arena owned by the list (few large blocks
// instead of one allocation each, none per record). Clear destroys them and
// keeps the arena's blocks for the next load, so that loading again touches
// no fresh memory; it frees what that load did not reach, and the list's
// destructor frees the rest. Items are made only by the list.
//
// Built on the document's worker thread; read by the user-interface thread
// while no job runs. Not thread-safe. A large load has the arena's fresh
// blocks made ahead on a thread of its own (CPagePrefaulter), which has
// stopped when Load returns.
//
// Files: items_list.cpp (reading index streams), items_tree.cpp (the two
// trees: folders, entries, lookup, freeing), items_names.cpp (the entry-name
// table of each folder), items_arena.* (the arena), page_prefaulter.* (its
// helper thread).

#include <cstdint>
#include <utility>

#include "archive/stream.h"
#include "content/index/items_arena.h"
#include "foundation/array.h"
#include "foundation/string.h"
#include "foundation/sys/sync.h"

// "HKEY_CLASSES_ROOT" ... "HKEY_USERS" (longForm) or "HKCR", "HKCU", "HKLM",
// "HKU" for the root keys 0x80000000 to 0x80000003; "" for any other value.
CString GetRegistryRootName(uint32_t rootKey, bool longForm);
// Whether rootKey is one of the four root keys GetRegistryRootName names (an
// empty name for one of them means memory ran out).
bool IsRegistryRootKey(uint32_t rootKey);

// Why CItemsList::Load refused an index stream.
enum class EItemsFailure {
  None,         // loaded (or not tried)
  NoStream,     // no stream was given
  Cancelled,    // the cancel event was set
  Unreadable,   // the stream ended inside a record, or could not be read or decoded
  BadHeader,    // the stream starts with another tag, or its header names an unknown setting
  BadTag,       // a record has another tag than an item or the end
  BadPath,      // a path outside its tree, or with an empty, "." or ".." component
  Orphan,       // an entry, key or value record comes without the folder it belongs to
  OutOfMemory,  // an item, a folder or a name could not be held
};

class CItemsList {
 public:
  class CItem;
  class CTreeItem;
  class CTreeEntryItem;
  class CFolderIndex;

 private:
  // The names of the entries linked into one folder, by folded name: slots
  // of a name hash and the entry's position in the item array.
  class CEntryNames {
   public:
    CEntryNames() = default;
    CEntryNames(const CEntryNames&) = delete;
    CEntryNames& operator=(const CEntryNames&) = delete;
    // Hash of the length units of name with every unit folded to lower case.
    static uint32_t Hash(const char16_t* name, uint32_t length);
    // Whether an entry of items whose name equals name without regard to
    // case was added; hash is Hash(name).
    bool Contains(uint32_t hash, const char16_t* name, uint32_t length, const CArenaArray<CItem*>& items) const;
    // Adds the entry items[itemIndex] under hash (Hash of its name) unless
    // Contains would say true for its name; *present says which. The
    // table grows in arena, the list's arena. False (table unchanged) when
    // it cannot grow.
    bool Insert(uint32_t hash, int itemIndex, const CArenaArray<CItem*>& items, CItemsArena& arena, bool* present);
    // The array index of the entry added under a name equal to name
    // without regard to case (hash is Hash(name)), or -1.
    int Lookup(uint32_t hash, const char16_t* name, uint32_t length, const CArenaArray<CItem*>& items) const;

   private:
    struct SSlot {
      uint32_t hash;
      uint32_t item;  // position in the item array + 1; 0 for a free slot
    };
    // The free slot where a name not present would go, or -1 when it is
    // present or there are no slots.
    int Find(uint32_t hash, const char16_t* name, uint32_t length, const CArenaArray<CItem*>& items) const;
    bool Grow(CItemsArena& arena);
    SSlot* m_pSlots = nullptr;  // a table of the arena
    uint32_t m_dwMask = 0;  // slot count - 1; 0 while there are no slots
    uint32_t m_dwCount = 0;
  };

 public:
  // Every item: its type, whether the tree owns it, and where its record is.
  class CItem {
   public:
    CItem() = default;
    CItem(const CItem&) = delete;
    CItem& operator=(const CItem&) = delete;
    virtual ~CItem() = default;
    // One of the ITEM_* types of content/index_records.h.
    virtual uint32_t GetType() const = 0;

    // True for folders the tree made itself; they are never in the array.
    virtual bool IsTreeOwned() const { return false; }
    // Logical offset of the item's record in its volume stream; 0 unknown.
    uint32_t GetRecordPosition() const { return m_dwRecordPosition; }
    // The volume stream whose index named the item; 0 for tree-owned folders.
    uint32_t GetVolumeStreamId() const { return m_dwVolumeStreamId; }

   protected:
    friend class CItemsList;
    uint32_t m_dwRecordPosition = 0;
    uint32_t m_dwVolumeStreamId = 0;
  };

  // A run of consecutive index records of one type that made no item.
  class CFakeItem : public CItem {
   public:
    CFakeItem(uint32_t type, uint32_t count) : m_dwItemType(type), m_dwCount(count) {}
    uint32_t GetType() const override;  // ITEM_GROUP
    uint32_t GetItemType() const { return m_dwItemType; }
    uint32_t GetCount() const { return m_dwCount; }

   private:
    friend class CItemsList;
    uint32_t m_dwItemType;
    uint32_t m_dwCount;
  };

  // A folder of either tree: its own name (in the list's arena) and its
  // parent. The roots have no parent; a folder record that named a folder
  // the tree held already reads as that folder.
  class CTreeItem : public CItem {
   public:
    explicit CTreeItem(bool registry) : m_bRegistry(registry) {}
    uint32_t GetType() const override;  // ITEM_REG_FOLDER or ITEM_FOLDER
    bool IsTreeOwned() const override { return m_bTreeOwned; }
    bool IsRegistry() const { return m_bRegistry; }
    // The full path: "\" or "\REG:" for a root, else AddBackslash(parent's
    // path) + name. Built on each call, in time linear in its length. Empty
    // (a path is never empty) when memory runs out.
    CString GetPath() const;
    // The part of the path after its last backslash: "" for "\", "REG:"
    // for "\REG:".
    CString GetName() const { return CString(m_pName, int(m_dwNameLength)); }
    const char16_t* GetNameText() const { return m_pName; }  // NUL-terminated
    uint32_t GetNameLength() const { return m_dwNameLength; }
    CTreeItem* GetParent() const { return m_pParent; }
    CTreeItem* GetNextSibling() const { return m_pNext; }
    CTreeItem* GetFirstChild() const { return m_pFirstChild; }
    CTreeEntryItem* GetFirstEntry() const { return m_pFirstEntry; }

   private:
    friend class CItemsList;
    bool m_bRegistry;
    bool m_bTreeOwned = false;
    uint32_t m_dwNameLength = 0;
    const char16_t* m_pName = u"";
    CTreeItem* m_pParent = nullptr;
    CTreeItem* m_pNext = nullptr;
    CTreeItem* m_pFirstChild = nullptr;
    CTreeEntryItem* m_pFirstEntry = nullptr;
    CEntryNames m_entryNames;
  };

  // An entry inside a folder: a file or directory, a volume file, a
  // registry key or value. Its name lies in the list's arena.
  class CTreeEntryItem : public CItem {
   public:
    // name: length units kept by the caller for the entry's lifetime, with
    // a NUL unit after them.
    CTreeEntryItem(const char16_t* name, uint32_t length) : m_pName(name), m_dwNameLength(length) {}
    CString GetName() const { return CString(m_pName, int(m_dwNameLength)); }
    const char16_t* GetNameText() const { return m_pName; }  // NUL-terminated
    uint32_t GetNameLength() const { return m_dwNameLength; }
    // The folder the entry was placed in; null when it was not placed.
    CTreeItem* GetOwner() const { return m_pOwner; }
    CTreeEntryItem* GetNextEntry() const { return m_pNext; }
    // AddBackslash(owner's path) + name; the bare name without an owner.
    virtual CString GetFullPath() const;
    // The same into path; false (path unspecified) when memory runs out.
    bool GetFullPath(CString& path) const;

   private:
    friend class CItemsList;
    const char16_t* m_pName;
    CTreeItem* m_pOwner = nullptr;
    CTreeEntryItem* m_pNext = nullptr;
    // Last, so that the members of a derived item can fill the padding after it.
    uint32_t m_dwNameLength;
  };

  // A file, or a directory when attribute bit 0x10 is set (type 259).
  class CDirectoryEntryItem : public CTreeEntryItem {
   public:
    // findData: the 36 bytes of find data as stored.
    CDirectoryEntryItem(const char16_t* name, uint32_t length, const uint8_t* findData);
    uint32_t GetType() const override;  // ITEM_FILE
    const uint8_t* GetFindData() const { return m_findData; }
    uint32_t GetAttributes() const;
    bool IsDirectory() const;
    uint64_t GetCreationTime() const;
    uint64_t GetLastAccessTime() const;
    uint64_t GetLastWriteTime() const;
    // Size high part << 32 | low part.
    uint64_t GetFileSize() const;

   private:
    uint8_t m_findData[36];
  };

  // A database volume file (type 264).
  class CVolumeEntryItem : public CTreeEntryItem {
   public:
    CVolumeEntryItem(const char16_t* name, uint32_t length, uint32_t size)
        : CTreeEntryItem(name, length), m_dwSize(size) {}
    uint32_t GetType() const override;  // ITEM_VOLUME
    uint32_t GetSize() const { return m_dwSize; }

   private:
    uint32_t m_dwSize;
  };

  // A registry key (262) or value (263).
  class CRegistryEntryItem : public CTreeEntryItem {
   public:
    CRegistryEntryItem(const char16_t* name, uint32_t length, bool value)
        : CTreeEntryItem(name, length), m_bValue(value) {}
    uint32_t GetType() const override;  // ITEM_REG_VALUE or ITEM_REG_KEY
    bool IsValue() const { return m_bValue; }

   private:
    bool m_bValue;
  };

  CItemsList();
  CItemsList(const CItemsList&) = delete;
  CItemsList& operator=(const CItemsList&) = delete;
  // Clear.
  virtual ~CItemsList();

  // Options, all true by default.
  bool longRegistryRootNames = true;
  bool keepRegistryValues = true;
  bool keepDirectoryEntries = true;
  bool keepVolumeEntries = true;

  // Reads one item index stream (opened and closed by the caller) and adds
  // its items, marking them with volumeStreamId. cancel (may be null) is
  // tested without waiting once per 1024 records. False on a bad or missing
  // tag, an unknown header id, a short read, an entry without its folder, a
  // path with an empty, "." or ".." component, an allocation failure or a
  // set cancel event: the whole list is then empty, including what earlier
  // calls loaded, and GetFailure says why.
  bool Load(const CJyxEvent* cancel, CJyxStream* stream, uint32_t volumeStreamId);
  // Why the last Load failed; None after one that succeeded. Clear keeps it.
  EItemsFailure GetFailure() const { return m_failure; }
  // Makes the four hive folders below the registry root (tree-owned), for
  // archives without index streams. False when memory runs out (what was
  // made stays).
  bool CreateRegistryRoots();
  // Makes the file-system root "\" (tree-owned) when missing.
  bool EnsureFilesRoot();
  // Deletes both trees and every item; both roots are forgotten. The memory
  // stays with the list for the next Load (see above).
  void Clear();

  CTreeItem* GetFilesRoot() const { return m_pFilesRoot; }
  CTreeItem* GetRegistryRoot() const { return m_pRegistryRoot; }
  int GetItemCount() const { return m_items.GetCount(); }
  // Item i of the array (0 <= i < GetItemCount()).
  CItem* GetItem(int i) const { return m_items[i]; }
  // The folder of the file-system (registry) tree with that path, or null.
  CTreeItem* FindFilesFolder(const char16_t* path) const;
  CTreeItem* FindRegistryFolder(const char16_t* path) const;
  // The array index of the entry named name (length units, compared
  // without regard to case) that is linked into folder, or -1. Only files,
  // volume files and registry values are linked; directory entries and
  // registry keys are never found.
  int FindEntryIndex(const CTreeItem* folder, const char16_t* name, uint32_t length) const;

  // Bytes the list holds for its items, folders and names (its arena's
  // blocks); for tests and measurements.
  size_t GetHeldBytes() const { return m_arena.GetReservedBytes(); }

  // Whether the last loaded index stream carried record positions.
  bool ArePositionsKnown() const { return m_bPositionsKnown; }
  // Whether the index of that volume stream carried positions (false for a
  // volume stream no index was loaded for).
  bool ArePositionsKnown(uint32_t volumeStreamId) const;
  // The volume streams of the loaded indexes, in load order.
  int GetIndexedStreamCount() const { return m_streams.count; }
  uint32_t GetIndexedStreamId(int i) const { return m_streams.data[i].volumeStreamId; }

  // "\REG:\<root name>" and "\<subkey>" when the subkey is not empty; "" for
  // an unknown root key, or when memory runs out (IsRegistryRootKey tells
  // which). The root name is in the list's form.
  CString MakeRegistryFolderPath(uint32_t rootKey, const CString& subkey) const;

 private:
  struct SStreamPositions {
    uint32_t volumeStreamId;
    bool positionsKnown;
  };
  class CLoader;
  friend class CLoader;

  // Add a folder made from a record, with that path, to its tree. *placed
  // receives the node that stands for the path from then on: the folder
  // itself, or the node that was there already.
  bool AddFilesFolder(CTreeItem* folder, const CString& path, CTreeItem** placed);
  bool AddRegistryFolder(CTreeItem* folder, const CString& path, CTreeItem** placed);
  bool EnsureRegistryRoot();
  // Place the entry at items[itemIndex] into the folder of that path of
  // the file-system (registry) tree, making the folder when missing.
  bool PlaceFileEntry(const CString& folderPath, int itemIndex, bool container);
  bool PlaceRegistryEntry(const CString& folderPath, int itemIndex, bool container);
  // Place the entry at items[itemIndex] into folder (a node of a tree):
  // linked in front when it is no container, not linked when the folder
  // already holds an entry of that name. False when memory runs out.
  bool PlaceEntryIn(CTreeItem* folder, int itemIndex, bool container);
  bool NoteStreamPositions(uint32_t volumeStreamId, bool known);

  // Records why a load fails; returns false.
  bool Fail(EItemsFailure failure);
  // A folder in the arena named by the length units of name (copied),
  // tree-owned or not; null when memory runs out.
  CTreeItem* NewFolder(bool registry, const char16_t* name, uint32_t length, bool treeOwned);
  // A copy of the length units of text in the arena with a NUL after them;
  // null when memory runs out.
  const char16_t* KeepName(const char16_t* text, uint32_t length);
  // Destroys an object of the arena (its memory stays until Clear).
  static void Destroy(CItem* item) { item->~CItem(); }

  // Tree operations on one tree (root and its index).
  // Links the folder of path into the tree under root, making missing
  // intermediate folders. folder (may be null: a tree-owned one is made)
  // is adopted for the last component when the tree has none there; else
  // it reads as the node found. *placed receives the node that now stands
  // for the path.
  bool AddChild(CTreeItem* root, CFolderIndex* index, const CString& path, CTreeItem* folder, CTreeItem** placed);
  bool AddEntry(CTreeItem* root, CFolderIndex* index, const CString& path, int itemIndex, bool container);
  // Unlinks the tree and destroys its tree-owned folders.
  static void DeleteTree(CTreeItem* root);

  bool m_bPositionsKnown = false;
  EItemsFailure m_failure = EItemsFailure::None;
  CTreeItem* m_pFilesRoot = nullptr;
  CTreeItem* m_pRegistryRoot = nullptr;
  CFolderIndex* m_pFilesIndex = nullptr;
  CFolderIndex* m_pRegistryIndex = nullptr;
  // Holds the items, the chunks of m_items, the tree-owned folders, the
  // names and the name tables.
  CItemsArena m_arena;
  CArenaArray<CItem*> m_items{m_arena};
  CJyxArray<SStreamPositions> m_streams;
};
