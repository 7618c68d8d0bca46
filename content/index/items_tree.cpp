// The two trees of CItemsList: folder insertion, entry placement, lookup by
// folded path, and freeing without recursion. Folders and entries made here
// live in the list's arena and are destroyed explicitly.

#include <new>

#include "content/index/items_list.h"
#include "content/index_records.h"
#include "content/safe_path.h"
#include "content/volume_records.h"
#include "foundation/endian.h"
#include "foundation/map.h"
#include "foundation/path.h"
#include "foundation/wstr.h"

// Folders of one tree by folded path. The map only grows; the index is
// freed with the tree.
class CItemsList::CFolderIndex {
 public:
  CFolderIndex() : m_folders(10) {}

  // Entries come in runs of one folder: the last folder found is kept and
  // compared by exact text before the folded lookup.
  CTreeItem* FindFolder(const char16_t* path) const {
    if (m_pLastFolder && JyxStrCmp(path, m_lastPath) == 0) return m_pLastFolder;
    CString key;
    CTreeItem* folder = nullptr;
    if (!Fold(path, JyxStrLen(path), key) || !m_folders.LookupValue(key, folder)) return nullptr;
    m_lastPath = path;
    m_pLastFolder = m_lastPath.IsEmpty() && *path ? nullptr : folder;
    return folder;
  }
  bool AddFolder(CTreeItem* folder) {
    m_pLastFolder = nullptr;
    CString key;
    return Fold(folder->GetPath(), folder->GetPath().GetLength(), key) && m_folders.SetValue(key, folder);
  }
 private:
  // out = the n units of text in lower case.
  static bool Fold(const char16_t* text, int n, CString& out) {
    char16_t* p = out.GetBuffer(n);
    if (!p) return false;
    for (int i = 0; i < n; ++i) p[i] = JyxCharLower(text[i]);
    out.ReleaseBuffer(n);
    return true;
  }

  CStringMap<CString, CTreeItem*> m_folders;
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

uint32_t CItemsList::CFakeItem::GetType() const { return ITEM_GROUP; }

CItemsList::CTreeItem::CTreeItem(bool registry, const CString& path) : m_bRegistry(registry), m_path(path) {
  const int slash = path.ReverseFind(u'\\');
  m_name = path.Mid(slash + 1);
}

uint32_t CItemsList::CTreeItem::GetType() const { return m_bRegistry ? ITEM_REG_FOLDER : ITEM_FOLDER; }

CString CItemsList::CTreeEntryItem::GetFullPath() const {
  if (!m_pOwner) return m_name;
  return AddBackslash(m_pOwner->GetPath()) + m_name;
}

CItemsList::CDirectoryEntryItem::CDirectoryEntryItem(CString name, const uint8_t* findData)
    : CTreeEntryItem(std::move(name)) {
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
  return (uint64_t(ReadLe32(m_findData + kFindDataSizeHighOffset)) << 32) |
         ReadLe32(m_findData + kFindDataSizeLowOffset);
}

uint32_t CItemsList::CVolumeEntryItem::GetType() const { return ITEM_VOLUME; }
uint32_t CItemsList::CRegistryEntryItem::GetType() const { return m_bValue ? ITEM_REG_VALUE : ITEM_REG_KEY; }

CItemsList::CTreeItem* CItemsList::NewFolder(bool registry, const CString& path, bool treeOwned) {
  CTreeItem* folder = m_arena.New<CTreeItem>(registry, path);
  if (folder) folder->m_bTreeOwned = treeOwned;
  return folder;
}

bool CItemsList::AddChild(CTreeItem* root, CFolderIndex* index, CTreeItem* folder, CTreeItem** placed) {
  const CString& path = folder->GetPath();
  *placed = nullptr;
  if (path.CompareNoCase(root->GetPath()) == 0) {
    *placed = root;
    return true;
  }
  CString rest;
  if (!DevicePathInSource(path, root->GetPath(), &rest) || rest.IsEmpty()) return Fail(EItemsFailure::BadPath);
  CTreeItem* current = root;
  const char16_t* text = rest.GetString();
  int start = 0;
  for (int i = 0;; ++i) {
    if (text[i] != 0 && text[i] != u'\\') continue;
    if (!IsTreeComponent(text + start, i - start)) return Fail(EItemsFailure::BadPath);
    const bool last = text[i] == 0;
    CString childPath = AddBackslash(current->GetPath());
    if (!childPath.Append(text + start, i - start)) return Fail(EItemsFailure::OutOfMemory);
    CTreeItem* found = index->FindFolder(childPath);
    if (!found) {
      CTreeItem* child = last ? folder : NewFolder(root->IsRegistry(), childPath, true);
      if (!child) return Fail(EItemsFailure::OutOfMemory);
      if (!index->AddFolder(child)) {
        if (!last) Destroy(child);
        return Fail(EItemsFailure::OutOfMemory);
      }
      child->m_pNext = current->m_pFirstChild;
      current->m_pFirstChild = child;
      found = child;
    }
    if (last) {
      *placed = found;
      return true;
    }
    current = found;
    start = i + 1;
  }
}

bool CItemsList::AddEntry(CTreeItem* root, CFolderIndex* index, const CString& path, int itemIndex,
                          bool container) {
  CTreeItem* folder = index->FindFolder(path);
  if (!folder) {
    CTreeItem* made = NewFolder(root->IsRegistry(), path, true);
    if (!made) return Fail(EItemsFailure::OutOfMemory);
    // The tree may already hold the folder under another spelling; then the
    // new node was not adopted and the existing one takes the entry.
    if (!AddChild(root, index, made, &folder)) {
      Destroy(made);
      return false;
    }
    if (folder != made) Destroy(made);
    if (!folder) return false;
  }
  return PlaceEntryIn(folder, itemIndex, container);
}

bool CItemsList::PlaceEntryIn(CTreeItem* folder, int itemIndex, bool container) {
  auto* entry = static_cast<CTreeEntryItem*>(m_items[itemIndex]);
  const uint32_t hash = CEntryNames::Hash(entry->GetName());
  if (container) {
    if (folder->m_entryNames.Contains(hash, entry->GetName(), m_items)) return true;
  } else {
    bool present = false;
    if (!folder->m_entryNames.Insert(hash, itemIndex, m_items, &present)) return Fail(EItemsFailure::OutOfMemory);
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
    work = folder->m_pNext;
    CTreeItem* child = folder->m_pFirstChild;
    if (child) {
      CTreeItem* last = child;
      while (last->m_pNext) last = last->m_pNext;
      last->m_pNext = work;
      work = child;
    }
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
  m_pFilesIndex = index;
  CTreeItem* root = NewFolder(false, u"\\", true);
  if (!root) return Fail(EItemsFailure::OutOfMemory);
  if (!index->AddFolder(root)) {
    Destroy(root);
    return Fail(EItemsFailure::OutOfMemory);
  }
  m_pFilesRoot = root;
  return true;
}

bool CItemsList::AddFilesFolder(CTreeItem* folder, CTreeItem** placed) {
  *placed = nullptr;
  if (!m_pFilesRoot && folder->GetPath() == u"\\") {
    if (!m_pFilesIndex) m_pFilesIndex = new (std::nothrow) CFolderIndex();
    if (!m_pFilesIndex || !m_pFilesIndex->AddFolder(folder)) return Fail(EItemsFailure::OutOfMemory);
    m_pFilesRoot = folder;
    *placed = folder;
    return true;
  }
  return EnsureFilesRoot() && AddChild(m_pFilesRoot, m_pFilesIndex, folder, placed);
}

bool CItemsList::EnsureRegistryRoot() {
  if (m_pRegistryRoot) return true;
  CFolderIndex* index = m_pRegistryIndex ? m_pRegistryIndex : new (std::nothrow) CFolderIndex();
  if (!index) return Fail(EItemsFailure::OutOfMemory);
  m_pRegistryIndex = index;
  CTreeItem* root = NewFolder(true, u"\\REG:", true);
  if (!root) return Fail(EItemsFailure::OutOfMemory);
  if (!index->AddFolder(root)) {
    Destroy(root);
    return Fail(EItemsFailure::OutOfMemory);
  }
  m_pRegistryRoot = root;
  return true;
}

bool CItemsList::AddRegistryFolder(CTreeItem* folder, CTreeItem** placed) {
  *placed = nullptr;
  return EnsureRegistryRoot() && AddChild(m_pRegistryRoot, m_pRegistryIndex, folder, placed);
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
    CTreeItem* hive = NewFolder(true, MakeRegistryFolderPath(root, CString()), true);
    if (!hive) return Fail(EItemsFailure::OutOfMemory);
    CTreeItem* placed = nullptr;
    const bool added = AddRegistryFolder(hive, &placed);
    // A hive that exists already keeps its folder; this one was not linked.
    if (!added || placed != hive) Destroy(hive);
    if (!added) return false;
  }
  return true;
}

CString CItemsList::MakeRegistryFolderPath(uint32_t rootKey, const CString& subkey) const {
  const CString rootName = GetRegistryRootName(rootKey, longRegistryRootNames);
  if (rootName.IsEmpty()) return CString();
  CString path = u"\\REG:\\" + rootName;
  if (!subkey.IsEmpty()) path = path + u"\\" + subkey;
  return path;
}

CItemsList::CTreeItem* CItemsList::FindFilesFolder(const char16_t* path) const {
  return m_pFilesIndex ? m_pFilesIndex->FindFolder(path) : nullptr;
}

CItemsList::CTreeItem* CItemsList::FindRegistryFolder(const char16_t* path) const {
  return m_pRegistryIndex ? m_pRegistryIndex->FindFolder(path) : nullptr;
}

CItemsList::CItemsList() = default;

CItemsList::~CItemsList() { Clear(); }

void CItemsList::Clear() {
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
  m_arena.Release();
  m_streams.RemoveAll();
  m_bPositionsKnown = false;
}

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
  return false;
}
