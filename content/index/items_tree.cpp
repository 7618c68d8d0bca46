// The two trees of CItemsList: folder insertion, entry placement, lookup by
// folded path, and freeing without recursion. Folders and entries made here
// live in the list's arena and are destroyed explicitly.

#include <cstdlib>
#include <cstring>
#include <new>

#include "content/index/items_list.h"
#include "content/index_records.h"
#include "content/safe_path.h"
#include "content/volume_records.h"
#include "foundation/endian.h"
#include "foundation/map.h"
#include "foundation/path.h"
#include "foundation/wstr.h"

// Folders of one tree by (parent, folded name): a path is found by walking
// its components, so no key ever holds a whole path. Open addressing with
// linear probing; the index only grows and is freed with the tree.
class CItemsList::CFolderIndex {
 public:
  CFolderIndex() = default;
  // The destructor frees the slot array, so a copied index would free the same array twice.
  CFolderIndex(const CFolderIndex&) = delete;
  CFolderIndex& operator=(const CFolderIndex&) = delete;
  // Frees the slots alone. The folders they point to are destroyed by DeleteTree or, when the tree
  // does not own them, with the list's items.
  ~CFolderIndex() { std::free(m_pSlots); }

  // The child of parent named by the length units of name, without regard
  // to case; null when none.
  CTreeItem* FindChild(const CTreeItem* parent, const char16_t* name, uint32_t length) const {
    if (!m_pSlots) return nullptr;
    const uint32_t hash = Hash(parent, name, length);
    // The probe ends at the first free slot. AddFolder keeps at least a quarter of the slots free
    // and nothing is removed from the table, so the loop ends and no gap can hide a folder further
    // along.
    for (uint32_t s = hash & m_dwMask; m_pSlots[s].folder; s = (s + 1) & m_dwMask) {
      CTreeItem* folder = m_pSlots[s].folder;
      // The stored hash is compared first, so the folder and its name are read just for likely
      // matches. The parent is compared by address, which keeps folders of one name under
      // different parents apart.
      if (m_pSlots[s].hash == hash && folder->m_pParent == parent &&
          EqualNoCase(folder->m_pName, folder->m_dwNameLength, name, length))
        return folder;
    }
    return nullptr;
  }
  // Adds a folder whose parent and name are set and which FindChild does
  // not find yet. False (index unchanged) when memory runs out.
  bool AddFolder(CTreeItem* folder) {
    m_pLastFolder = nullptr;
    // An empty index has mask 0, so the limit is 1 / 4 * 3 = 0 and the first folder allocates the
    // table. With 64 slots the limit is 48: the 49th folder doubles the table before it is stored.
    if (size_t(m_dwCount) + 1 > (size_t(m_dwMask) + 1) / 4 * 3 && !Grow()) return false;
    const uint32_t hash = Hash(folder->m_pParent, folder->m_pName, folder->m_dwNameLength);
    // No test for a duplicate here: the caller must have had null from FindChild for the same
    // parent and name, or the second folder could not be reached through the index.
    uint32_t s = hash & m_dwMask;
    while (m_pSlots[s].folder) s = (s + 1) & m_dwMask;
    m_pSlots[s] = SSlot{hash, folder};
    ++m_dwCount;
    return true;
  }
  // The folder of path below root (root itself for root's path); null when
  // the tree has none. Entries come in runs of one folder: the last folder
  // found is kept and compared by exact text first.
  CTreeItem* FindFolder(CTreeItem* root, const char16_t* path) const {
    // A path spelled in another case misses here, is found by Walk, and then becomes the
    // remembered spelling.
    if (m_pLastFolder && JyxStrCmp(path, m_lastPath) == 0) return m_pLastFolder;
    CTreeItem* folder = Walk(root, path);
    if (!folder) return nullptr;
    m_lastPath = path;
    // When the copy of a non-empty path comes out empty, memory ran out. Remembering the folder
    // then would make a later lookup of "" return it, so nothing is remembered.
    m_pLastFolder = m_lastPath.IsEmpty() && *path ? nullptr : folder;
    return folder;
  }

 private:
  struct SSlot {
    // Kept so that Grow can place a folder again without reading its name.
    uint32_t hash;
    CTreeItem* folder;  // null for a free slot
  };

  // The upper half of the product is used because folder addresses share their low bits through
  // alignment. The parent and name of an indexed folder must not change afterwards, as its slot
  // follows from both.
  static uint32_t Hash(const CTreeItem* parent, const char16_t* name, uint32_t length) {
    const uint64_t p = uint64_t(reinterpret_cast<uintptr_t>(parent)) * 0x9E3779B97F4A7C15ull;
    return CEntryNames::Hash(name, length) ^ uint32_t(p >> 32);
  }
  // Must treat as equal exactly the names that CEntryNames::Hash folds alike. If the two foldings
  // differed, a folder could sit in a slot chain where FindChild does not look.
  static bool EqualNoCase(const char16_t* a, uint32_t n, const char16_t* b, uint32_t m) {
    if (n != m) return false;
    for (uint32_t i = 0; i < n; ++i)
      if (a[i] != b[i] && JyxCharLower(a[i]) != JyxCharLower(b[i])) return false;
    return true;
  }
  // Resolves a path one component at a time: for a rest of "Windows\System32" it looks up
  // "Windows" under the root, then "System32" under that folder. The first missing component ends
  // the walk with null. Components such as ".." need no test, since AddChild refuses to store
  // them.
  CTreeItem* Walk(CTreeItem* root, const char16_t* path) const {
    const CString whole(path);
    const CString rootPath = root->GetPath();
    if (whole.CompareNoCase(rootPath) == 0) return root;
    CString rest;
    if (!DevicePathInSource(whole, rootPath, &rest) || rest.IsEmpty()) return nullptr;
    const char16_t* text = rest.GetString();
    CTreeItem* current = root;
    int start = 0;
    for (int i = 0;; ++i) {
      if (text[i] != 0 && text[i] != u'\\') continue;
      current = FindChild(current, text + start, uint32_t(i - start));
      if (!current || text[i] == 0) return current;
      start = i + 1;
    }
  }
  // Doubles the table, starting at 64 slots. The count stays a power of two, which is what lets
  // the mask replace a modulo. The old table is released after the new one is filled, so a failed
  // allocation leaves the index usable.
  bool Grow() {
    const size_t slots = m_pSlots ? 2 * (size_t(m_dwMask) + 1) : 64;
    if (slots > (size_t(1) << 31)) return false;
    // Zeroed memory matters: a null folder is what marks a slot as free.
    SSlot* fresh = static_cast<SSlot*>(std::calloc(slots, sizeof(SSlot)));
    if (!fresh) return false;
    const uint32_t mask = uint32_t(slots - 1);
    for (uint32_t i = 0; m_pSlots && i <= m_dwMask; ++i) {
      if (!m_pSlots[i].folder) continue;
      uint32_t s = m_pSlots[i].hash & mask;
      while (fresh[s].folder) s = (s + 1) & mask;
      fresh[s] = m_pSlots[i];
    }
    std::free(m_pSlots);
    m_pSlots = fresh;
    m_dwMask = mask;
    return true;
  }

  SSlot* m_pSlots = nullptr;
  uint32_t m_dwMask = 0;
  uint32_t m_dwCount = 0;
  // Mutable because FindFolder is const yet updates both, so even a lookup writes to the index.
  mutable CString m_lastPath;
  mutable CTreeItem* m_pLastFolder = nullptr;
};

namespace {

// A component of a folder path in the index: not empty, ".", or "..".
bool IsTreeComponent(const char16_t* text, int length) {
  if (length == 0) return false;
  if (length == 1 && text[0] == u'.') return false;
  return !(length == 2 && text[0] == u'.' && text[1] == u'.');
}

}  // namespace

CString GetRegistryRootName(uint32_t rootKey, bool longForm) {
  switch (rootKey) {
    case kRegRootClassesRoot: return longForm ? u"HKEY_CLASSES_ROOT" : u"HKCR";
    case kRegRootCurrentUser: return longForm ? u"HKEY_CURRENT_USER" : u"HKCU";
    case kRegRootLocalMachine: return longForm ? u"HKEY_LOCAL_MACHINE" : u"HKLM";
    case kRegRootUsers: return longForm ? u"HKEY_USERS" : u"HKU";
    default: return CString();
  }
}

// Tests a range, not a list of values, so the four root constants must stay adjacent, with classes
// root lowest and users highest.
bool IsRegistryRootKey(uint32_t rootKey) {
  return rootKey >= kRegRootClassesRoot && rootKey <= kRegRootUsers;
}

uint32_t CItemsList::CFakeItem::GetType() const { return ITEM_GROUP; }

uint32_t CItemsList::CTreeItem::GetType() const { return m_bRegistry ? ITEM_REG_FOLDER : ITEM_FOLDER; }

// Built from the parent links on each call; no folder stores its path. For System32 in Windows the
// names give 8 + 1 + 7 + 1 = 17 units, and the root's "\" adds 1 - 1 = 0, which is the length of
// "\Windows\System32". For HKLM in the registry tree it is 4 + 1 + 5 = 10, for "\REG:\HKLM".
CString CItemsList::CTreeItem::GetPath() const {
  if (!m_pParent) return m_bRegistry ? CString(u"\\REG:") : CString(u"\\");
  // Lengths first, then one buffer filled from its end.
  size_t length = 0;
  const CTreeItem* node = this;
  for (; node->m_pParent; node = node->m_pParent) length += size_t(node->m_dwNameLength) + 1;
  const CString rootPath = node->GetPath();
  // Memory ran out: an empty path, never one without its root.
  if (rootPath.IsEmpty()) return CString();
  const bool rootSlash = rootPath.GetLength() > 0 && rootPath[rootPath.GetLength() - 1] == u'\\';
  length += size_t(rootPath.GetLength()) - (rootSlash ? 1 : 0);
  CString path;
  if (length > size_t(CString::kMaxLength)) return path;
  char16_t* out = path.GetBuffer(int(length));
  if (!out) return path;
  size_t at = length;
  for (node = this; node->m_pParent; node = node->m_pParent) {
    at -= node->m_dwNameLength;
    std::memcpy(out + at, node->m_pName, sizeof(char16_t) * node->m_dwNameLength);
    out[--at] = u'\\';
  }
  // What is left in front is the root path without its closing backslash: 0 units in the files
  // tree, 5 for "\REG:".
  std::memcpy(out, rootPath.GetString(), sizeof(char16_t) * at);
  path.ReleaseBuffer(int(length));
  return path;
}

CString CItemsList::CTreeEntryItem::GetFullPath() const {
  if (!m_pOwner) return GetName();
  CString path = AddBackslash(m_pOwner->GetPath());
  path.Append(m_pName, int(m_dwNameLength));
  return path;
}

// Reports whether the whole path could be built, which the overload returning a string cannot tell
// its caller. An entry without an owner yields its bare name.
bool CItemsList::CTreeEntryItem::GetFullPath(CString& path) const {
  if (!m_pOwner) {
    path = GetName();
    return path.GetLength() == int(m_dwNameLength);
  }
  // A folder's path is never empty, so an empty one is memory running out.
  const CString folder = m_pOwner->GetPath();
  path = folder.IsEmpty() ? CString() : AddBackslash(folder);
  return !path.IsEmpty() && path.Append(m_pName, int(m_dwNameLength));
}

// findData must hold kFindDataSize bytes. They are copied raw and decoded by the getters on
// demand, so the caller's buffer need not outlive the constructor.
CItemsList::CDirectoryEntryItem::CDirectoryEntryItem(const char16_t* name, uint32_t length, const uint8_t* findData)
    : CTreeEntryItem(name, length) {
  for (uint32_t i = 0; i < kFindDataSize; ++i) m_findData[i] = findData[i];
}

uint32_t CItemsList::CDirectoryEntryItem::GetType() const { return ITEM_FILE; }
uint32_t CItemsList::CDirectoryEntryItem::GetAttributes() const { return ReadLe32(m_findData); }
bool CItemsList::CDirectoryEntryItem::IsDirectory() const { return (GetAttributes() & kFindAttrDirectory) != 0; }
uint64_t CItemsList::CDirectoryEntryItem::GetCreationTime() const {
  return ReadLe64(m_findData + kFindDataCreationOffset);
}
uint64_t CItemsList::CDirectoryEntryItem::GetLastAccessTime() const {
  return ReadLe64(m_findData + kFindDataLastAccessOffset);
}
uint64_t CItemsList::CDirectoryEntryItem::GetLastWriteTime() const {
  return ReadLe64(m_findData + kFindDataLastWriteOffset);
}
uint64_t CItemsList::CDirectoryEntryItem::GetFileSize() const {
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High
  // 1 and low 5 give 4294967301.
  return (uint64_t(ReadLe32(m_findData + kFindDataSizeHighOffset)) << 32) |
         ReadLe32(m_findData + kFindDataSizeLowOffset);
}

uint32_t CItemsList::CVolumeEntryItem::GetType() const { return ITEM_VOLUME; }
uint32_t CItemsList::CRegistryEntryItem::GetType() const { return m_bValue ? ITEM_REG_VALUE : ITEM_REG_KEY; }

// Copies a name into the arena and terminates it, so text may point into the middle of a path.
// Null means the name is too long or memory ran out; an empty name needs no memory and is not a
// failure.
const char16_t* CItemsList::KeepName(const char16_t* text, uint32_t length) {
  if (length == 0) return u"";
  if (length > uint32_t(CString::kMaxLength)) return nullptr;
  auto* name = static_cast<char16_t*>(m_arena.Allocate(sizeof(char16_t) * (size_t(length) + 1), alignof(char16_t)));
  if (!name) return nullptr;
  std::memcpy(name, text, sizeof(char16_t) * length);
  name[length] = 0;
  return name;
}

// The new folder is not linked or indexed yet. treeOwned decides who destroys it: DeleteTree when
// true, otherwise the owner that asked for it.
CItemsList::CTreeItem* CItemsList::NewFolder(bool registry, const char16_t* name, uint32_t length, bool treeOwned) {
  const char16_t* kept = KeepName(name, length);
  CTreeItem* folder = kept ? m_arena.New<CTreeItem>(registry) : nullptr;
  if (!folder) return nullptr;
  folder->m_bTreeOwned = treeOwned;
  folder->m_pName = kept;
  folder->m_dwNameLength = length;
  return folder;
}

// Walks path below root and creates the folders that are missing. A given folder becomes the node
// of the last component if that place is still free; folder may be null to just make the path.
// *placed receives the node that stands in the tree, which need not be folder, and stays null on
// failure.
bool CItemsList::AddChild(CTreeItem* root, CFolderIndex* index, const CString& path, CTreeItem* folder,
                          CTreeItem** placed) {
  *placed = nullptr;
  const CString rootPath = root->GetPath();
  // A root's path is never empty: memory ran out.
  if (rootPath.IsEmpty()) return Fail(EItemsFailure::OutOfMemory);
  if (path.CompareNoCase(rootPath) == 0) {
    if (folder && folder != root) {
      // The tree keeps its root, and folder takes over the root's name without being linked in.
      folder->m_pName = root->m_pName;
      folder->m_dwNameLength = root->m_dwNameLength;
    }
    *placed = root;
    return true;
  }
  CString rest;
  if (!DevicePathInSource(path, rootPath, &rest)) return Fail(EItemsFailure::BadPath);
  if (rest.IsEmpty()) {
    // Units left below the root that the rest does not hold could not be
    // copied.
    const bool slash = rootPath[rootPath.GetLength() - 1] == u'\\';
    // For "\REG:\" under "\REG:" this is 6 - 5 - 1 = 0, a bad path. For "\a" under "\" it is 2 - 1
    // - 0 = 1, so a component was lost in copying.
    const int left = path.GetLength() - rootPath.GetLength() - (slash ? 0 : 1);
    return Fail(left > 0 ? EItemsFailure::OutOfMemory : EItemsFailure::BadPath);
  }
  CTreeItem* current = root;
  const char16_t* text = rest.GetString();
  int start = 0;
  for (int i = 0;; ++i) {
    if (text[i] != 0 && text[i] != u'\\') continue;
    const char16_t* name = text + start;
    const uint32_t length = uint32_t(i - start);
    // Checked as the walk reaches each component, so folders made for earlier ones stay in the
    // tree: a rest of "a\..\b" fails but leaves "a" behind.
    if (!IsTreeComponent(name, int(length))) return Fail(EItemsFailure::BadPath);
    const bool last = text[i] == 0;
    CTreeItem* found = index->FindChild(current, name, length);
    if (!found) {
      CTreeItem* child = nullptr;
      if (last && folder) {
        child = folder;
        // The name has to be copied because it points into rest, which ends with this call.
        const char16_t* kept = KeepName(name, length);
        if (!kept) return Fail(EItemsFailure::OutOfMemory);
        child->m_pName = kept;
        child->m_dwNameLength = length;
      } else {
        child = NewFolder(root->IsRegistry(), name, length, true);
        if (!child) return Fail(EItemsFailure::OutOfMemory);
      }
      // The parent goes in before AddFolder, which hashes it together with the name.
      child->m_pParent = current;
      if (!index->AddFolder(child)) {
        // A folder from the caller is left for the caller to destroy.
        if (child != folder) Destroy(child);
        return Fail(EItemsFailure::OutOfMemory);
      }
      // Linked after the index has accepted it, so a failure leaves no child that the index does
      // not know. New children go to the front of the list.
      child->m_pNext = current->m_pFirstChild;
      current->m_pFirstChild = child;
      found = child;
    }
    if (last) {
      // A folder the tree did not adopt stands beside the node that was
      // there, under its own spelling of the last component.
      if (folder && found != folder) {
        const char16_t* kept = KeepName(name, length);
        if (!kept) return Fail(EItemsFailure::OutOfMemory);
        // The parent link lets GetPath work for this folder, but it is not in the parent's child
        // list; entries go to the placed node instead.
        folder->m_pParent = found->m_pParent;
        folder->m_pName = kept;
        folder->m_dwNameLength = length;
      }
      *placed = found;
      return true;
    }
    current = found;
    start = i + 1;
  }
}

bool CItemsList::AddEntry(CTreeItem* root, CFolderIndex* index, const CString& path, int itemIndex,
                          bool container) {
  CTreeItem* folder = index->FindFolder(root, path);
  if (!folder && !AddChild(root, index, path, nullptr, &folder)) return false;
  return PlaceEntryIn(folder, itemIndex, container);
}

// The first entry of a name wins: after "Readme.txt", an entry "README.TXT" returns true but gets
// no owner and is not listed. A container is checked against the names without being added to them
// or to the entry list, so it gets just its owner. itemIndex must be the index in m_items of a
// CTreeEntryItem.
bool CItemsList::PlaceEntryIn(CTreeItem* folder, int itemIndex, bool container) {
  auto* entry = static_cast<CTreeEntryItem*>(m_items[itemIndex]);
  const uint32_t hash = CEntryNames::Hash(entry->m_pName, entry->m_dwNameLength);
  if (container) {
    if (folder->m_entryNames.Contains(hash, entry->m_pName, entry->m_dwNameLength, m_items)) return true;
  } else {
    bool present = false;
    if (!folder->m_entryNames.Insert(hash, itemIndex, m_items, m_arena, &present))
      return Fail(EItemsFailure::OutOfMemory);
    if (present) return true;
    entry->m_pNext = folder->m_pFirstEntry;
    folder->m_pFirstEntry = entry;
  }
  entry->m_pOwner = folder;
  return true;
}

void CItemsList::DeleteTree(CTreeItem* root) {
  // Work list threaded through the sibling links: each folder's children
  // are spliced in front of the rest, so every chain is walked once and no
  // stack grows with the depth.
  CTreeItem* work = root;
  if (work) work->m_pNext = nullptr;
  while (work) {
    CTreeItem* folder = work;
    // The sibling and child links are read before the folder may be destroyed below.
    work = folder->m_pNext;
    CTreeItem* child = folder->m_pFirstChild;
    if (child) {
      CTreeItem* last = child;
      while (last->m_pNext) last = last->m_pNext;
      last->m_pNext = work;
      work = child;
    }
    // Folders the tree does not own outlive this call, so their links into the tree are cut.
    // Entries are merely unlinked; Clear destroys them through m_items.
    folder->m_pNext = nullptr;
    folder->m_pFirstChild = nullptr;
    folder->m_pFirstEntry = nullptr;
    if (folder->m_bTreeOwned) Destroy(folder);
  }
}

bool CItemsList::EnsureFilesRoot() {
  if (m_pFilesRoot) return true;
  CFolderIndex* index = m_pFilesIndex ? m_pFilesIndex : new (std::nothrow) CFolderIndex();
  if (!index) return Fail(EItemsFailure::OutOfMemory);
  // Stored before the root is made, so that a call after a failure reuses this index.
  m_pFilesIndex = index;
  CTreeItem* root = NewFolder(false, u"", 0, true);
  if (!root) return Fail(EItemsFailure::OutOfMemory);
  m_pFilesRoot = root;
  return true;
}

bool CItemsList::AddFilesFolder(CTreeItem* folder, const CString& path, CTreeItem** placed) {
  *placed = nullptr;
  // When the root's own folder comes before anything else, it becomes the root itself. Once a root
  // exists, AddChild handles the same path and keeps the existing root.
  if (!m_pFilesRoot && path == u"\\") {
    if (!m_pFilesIndex) m_pFilesIndex = new (std::nothrow) CFolderIndex();
    if (!m_pFilesIndex) return Fail(EItemsFailure::OutOfMemory);
    m_pFilesRoot = folder;
    *placed = folder;
    return true;
  }
  return EnsureFilesRoot() && AddChild(m_pFilesRoot, m_pFilesIndex, path, folder, placed);
}

bool CItemsList::EnsureRegistryRoot() {
  if (m_pRegistryRoot) return true;
  CFolderIndex* index = m_pRegistryIndex ? m_pRegistryIndex : new (std::nothrow) CFolderIndex();
  if (!index) return Fail(EItemsFailure::OutOfMemory);
  m_pRegistryIndex = index;
  CTreeItem* root = NewFolder(true, u"REG:", 4, true);
  if (!root) return Fail(EItemsFailure::OutOfMemory);
  m_pRegistryRoot = root;
  return true;
}

bool CItemsList::AddRegistryFolder(CTreeItem* folder, const CString& path, CTreeItem** placed) {
  *placed = nullptr;
  return EnsureRegistryRoot() && AddChild(m_pRegistryRoot, m_pRegistryIndex, path, folder, placed);
}

bool CItemsList::PlaceFileEntry(const CString& folderPath, int itemIndex, bool container) {
  return EnsureFilesRoot() && AddEntry(m_pFilesRoot, m_pFilesIndex, folderPath, itemIndex, container);
}

bool CItemsList::PlaceRegistryEntry(const CString& folderPath, int itemIndex, bool container) {
  return EnsureRegistryRoot() &&
         AddEntry(m_pRegistryRoot, m_pRegistryIndex, folderPath, itemIndex, container);
}

bool CItemsList::CreateRegistryRoots() {
  static const uint32_t kRoots[] = {kRegRootClassesRoot, kRegRootCurrentUser, kRegRootLocalMachine, kRegRootUsers};
  for (uint32_t root : kRoots) {
    // A hive that exists already keeps its folder.
    CTreeItem* placed = nullptr;
    if (!AddRegistryFolder(nullptr, MakeRegistryFolderPath(root, CString()), &placed)) return false;
  }
  return true;
}

// Gives, for example, "\REG:\HKLM\SOFTWARE", or "" for an unknown root. longRegistryRootNames must
// not change while a tree is being filled, or one hive would get two folders, HKLM and
// HKEY_LOCAL_MACHINE.
CString CItemsList::MakeRegistryFolderPath(uint32_t rootKey, const CString& subkey) const {
  const CString rootName = GetRegistryRootName(rootKey, longRegistryRootNames);
  if (rootName.IsEmpty()) return CString();
  // Every part is appended in turn, so that memory running out gives "",
  // never a path with a part left out.
  CString path;
  if (!path.Append(u"\\REG:\\") || !path.Append(rootName)) return CString();
  if (!subkey.IsEmpty() && (!path.Append(u"\\") || !path.Append(subkey))) return CString();
  return path;
}

CItemsList::CTreeItem* CItemsList::FindFilesFolder(const char16_t* path) const {
  return m_pFilesIndex && m_pFilesRoot ? m_pFilesIndex->FindFolder(m_pFilesRoot, path) : nullptr;
}

CItemsList::CTreeItem* CItemsList::FindRegistryFolder(const char16_t* path) const {
  return m_pRegistryIndex && m_pRegistryRoot ? m_pRegistryIndex->FindFolder(m_pRegistryRoot, path) : nullptr;
}

// Returns an index into m_items, or -1. Entries placed as containers are not found this way, as
// PlaceEntryIn leaves them out of the name table.
int CItemsList::FindEntryIndex(const CTreeItem* folder, const char16_t* name, uint32_t length) const {
  if (!folder) return -1;
  return folder->m_entryNames.Lookup(CEntryNames::Hash(name, length), name, length, m_items);
}

CItemsList::CItemsList() = default;

CItemsList::~CItemsList() { Clear(); }

void CItemsList::Clear() {
  // The order matters: the trees are taken apart while the folders held in m_items still exist,
  // then the items are destroyed, and the arena that holds their memory is reset after that.
  DeleteTree(m_pFilesRoot);
  DeleteTree(m_pRegistryRoot);
  m_pFilesRoot = nullptr;
  m_pRegistryRoot = nullptr;
  delete m_pFilesIndex;
  delete m_pRegistryIndex;
  m_pFilesIndex = nullptr;
  m_pRegistryIndex = nullptr;
  for (int i = 0; i < m_items.GetCount(); ++i) Destroy(m_items[i]);
  m_items.Reset();
  m_arena.Reset();
  m_streams.RemoveAll();
  m_bPositionsKnown = false;
}

// Keeps one record per stream, so a later note replaces an earlier one. False means a new record
// could not be added.
bool CItemsList::NoteStreamPositions(uint32_t volumeStreamId, bool known) {
  for (int i = 0; i < m_streams.count; ++i) {
    if (m_streams.data[i].volumeStreamId != volumeStreamId) continue;
    m_streams.data[i].positionsKnown = known;
    return true;
  }
  return m_streams.Add(SStreamPositions{volumeStreamId, known}) >= 0;
}

bool CItemsList::ArePositionsKnown(uint32_t volumeStreamId) const {
  for (int i = 0; i < m_streams.count; ++i)
    if (m_streams.data[i].volumeStreamId == volumeStreamId) return m_streams.data[i].positionsKnown;
  // A stream nobody noted counts as not known.
  return false;
}
