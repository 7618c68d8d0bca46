// The tree of the simulated file system: resolving, listing, making, moving
// and deleting entries, and the host names behind them. Open files and their
// bytes are in sim_files_io.cpp.

#include "platform/rapi/sim/sim_files.h"

#include "foundation/sys/file.h"
#include "foundation/sys/time.h"
#include "platform/rapi/sim/sim_files_internal.h"
#include "platform/rapi/sim/sim_names.h"

namespace {

// The attributes a creating call may choose. Other bits are dropped, so the directory bit cannot
// turn a new file into a folder.
constexpr uint32_t kNewFileAttributeBits = kSimAttrReadOnly | kSimAttrHidden | kSimAttrSystem;

bool HasWildcard(std::u16string_view text) {
  return text.find_first_of(u"*?") != std::u16string_view::npos;
}

}  // namespace

CSimFileSystem::CSimFileSystem(CSimHandleSource& handles)
    : m_handles(handles), m_root(std::make_unique<SNode>()) {
  // The root has no parent, and walks up the tree end at it. It is a folder in the tree but has no
  // name of its own; its host folder is set by Init.
  m_root->isFolder = true;
  m_root->attributes = kSimAttrDirectory;
}

CSimFileSystem::~CSimFileSystem() = default;

bool CSimFileSystem::Init(const std::u16string& hostRoot, std::string* error) {
  std::vector<SJyxFolderEntry> entries;
  if (!JyxCreateFolderPath(hostRoot.c_str()) || !JyxListFolder(hostRoot.c_str(), entries)) {
    if (error) *error = "cannot make the device folder";
    return false;
  }
  // The tree starts with the root alone, so a leftover host entry would be unknown to it and could
  // clash with the host name of a new one.
  if (!entries.empty()) {
    if (error) *error = "the device folder is not empty";
    return false;
  }
  m_hostRoot = hostRoot;
  const uint64_t now = JyxGetCurrentFileTime();
  m_root->times = {now, now, now};
  return true;
}

// Walks down by recursion and gives the node reached when all parts are used, be it file or
// folder. Where a folder has names with a backslash, the parts a, b, c are tried as "a\b\c", then
// "a\b", then "a". A child that matches but does not lead to the end is given up and the next
// shorter name is tried.
CSimFileSystem::SNode* CSimFileSystem::Resolve(const std::vector<std::u16string>& parts, size_t begin,
                                               SNode* from) const {
  if (begin == parts.size()) return from;
  if (!from->isFolder) return nullptr;
  // Names with a backslash are tried first, longest first, then the plain name.
  const size_t longest = from->hasSeparatorNames ? parts.size() - begin : 1;
  for (size_t count = longest; count >= 1; --count) {
    std::u16string name = parts[begin];
    for (size_t i = 1; i < count; ++i) name += u'\\' + parts[begin + i];
    for (const auto& child : from->children) {
      if (!DeviceNamesEqual(child->name, name)) continue;
      if (SNode* found = Resolve(parts, begin + count, child.get())) return found;
    }
  }
  return nullptr;
}

// On failure the code tells a missing last component from a missing folder: for "\x\y" it is
// kSimErrFileNotFound when "\x" is a folder, else kSimErrPathNotFound.
uint32_t CSimFileSystem::ResolvePath(std::u16string_view path, SNode** node) const {
  std::vector<std::u16string> parts;
  uint32_t error = kSimOk;
  if (!SplitDevicePath(path, parts, &error)) return error;
  *node = Resolve(parts, 0, m_root.get());
  if (*node) return kSimOk;
  // The empty path always resolves to the root, so one part is left here at least, and with just
  // one the parent is the root, which exists.
  if (parts.size() <= 1) return kSimErrFileNotFound;
  parts.pop_back();
  const SNode* parent = Resolve(parts, 0, m_root.get());
  return parent && parent->isFolder ? kSimErrFileNotFound : kSimErrPathNotFound;
}

// Splits off the last component without looking it up, so the name may be taken. Callers that make
// or move an entry test that themselves.
uint32_t CSimFileSystem::ResolveParent(std::u16string_view path, SNode** parent, std::u16string* name) const {
  std::vector<std::u16string> parts;
  uint32_t error = kSimOk;
  if (!SplitDevicePath(path, parts, &error)) return error;
  if (parts.empty()) return kSimErrAccessDenied;  // the root itself
  *name = parts.back();
  parts.pop_back();
  *parent = Resolve(parts, 0, m_root.get());
  if (!*parent || !(*parent)->isFolder) return kSimErrPathNotFound;
  return kSimOk;
}

// Picks the name an entry gets in the host folder: its own when the host can take it and no
// sibling's host name equals it, else a numbered one. Host names are compared, not device names,
// because a sibling may carry a made name. keep is an entry whose present host name does not count
// as taken, for a rename.
std::u16string CSimFileSystem::HostName(SNode* parent, const std::u16string& name, const SNode* keep) {
  bool free = IsHostSafeName(name);
  for (const auto& child : parent->children) {
    if (free && child.get() != keep && DeviceNamesEqual(child->hostName, name)) free = false;
  }
  if (free) return name;
  static const char16_t kHex[] = u"0123456789abcdef";
  std::u16string made;
  // Writes the counter in hex, each digit put in front of the last: 26 gives "a", then "1a", so
  // the name is "~1a". The counter is raised first, so it is not 0 and there is a digit to write.
  for (uint32_t n = ++m_nextHostName; n != 0; n >>= 4) made.insert(made.begin(), kHex[n & 15]);
  return u"~" + made;
}

std::u16string CSimFileSystem::HostPath(const SNode* node) const {
  std::u16string path;
  // Built from the parents each time and not stored, so moving a folder changes the host paths of
  // everything below it without touching those nodes.
  for (const SNode* n = node; n != m_root.get(); n = n->parent) path.insert(0, u"\\" + n->hostName);
  return m_hostRoot + path;
}

std::u16string CSimFileSystem::DevicePath(const SNode* node) const {
  // The loop below would give an empty string for the root.
  if (node == m_root.get()) return u"\\";
  std::u16string path;
  for (const SNode* n = node; n != m_root.get(); n = n->parent) path.insert(0, u"\\" + n->name);
  return path;
}

// Makes the entry on the host and in the tree. It tests neither the validity of the name nor
// whether a sibling has it; callers do what they need of that first. Null when the host refuses.
CSimFileSystem::SNode* CSimFileSystem::AddChild(SNode* parent, const std::u16string& name, bool isFolder) {
  auto node = std::make_unique<SNode>();
  node->name = name;
  node->hostName = HostName(parent, name, nullptr);
  node->isFolder = isFolder;
  node->attributes = isFolder ? kSimAttrDirectory : kSimAttrArchive;
  node->oid = m_nextOid++;
  const uint64_t now = JyxGetCurrentFileTime();
  node->times = {now, now, now};
  node->parent = parent;
  // HostPath needs the parent and the host name, both set above. The node joins the tree only
  // after the host entry exists, so a failure leaves no entry without a host file or folder.
  const bool madeOnHost = isFolder ? JyxCreateFolder(HostPath(node.get()).c_str()) : [&] {
    CJyxFile file;
    return file.Create(HostPath(node.get()).c_str()) && file.Close();
  }();
  if (!madeOnHost) return nullptr;
  // Tells Resolve to try joined names in this folder. Without it a child named "a\b" could not be
  // reached by path.
  if (name.find(u'\\') != std::u16string::npos) parent->hasSeparatorNames = true;
  parent->children.push_back(std::move(node));
  // The node lives behind a unique_ptr, so this pointer stays good when the vector grows.
  return parent->children.back().get();
}

// Climbs from each open file towards the root and looks for node on the way. An open file counts
// as below itself, so this serves for files and folders alike.
bool CSimFileSystem::HasOpenFileBelow(const SNode* node) const {
  for (const auto& [handle, open] : m_open) {
    for (const SNode* n = open->node; n; n = n->parent) {
      if (n == node) return true;
    }
  }
  return false;
}

uint32_t CSimFileSystem::GetAttributes(std::u16string_view path, uint32_t* attributes) {
  SNode* node = nullptr;
  const uint32_t error = ResolvePath(path, &node);
  if (error == kSimOk) *attributes = node->attributes;
  return error;
}

uint32_t CSimFileSystem::Find(std::u16string_view pattern, std::vector<SSimFindData>& out) {
  out.clear();
  std::vector<std::u16string> parts;
  uint32_t error = kSimOk;
  if (!SplitDevicePath(pattern, parts, &error)) return error;
  // The root has no name to match, so it is not found as an entry.
  if (parts.empty()) return kSimErrFileNotFound;
  const std::u16string last = parts.back();
  parts.pop_back();
  SNode* folder = Resolve(parts, 0, m_root.get());
  if (!folder || !folder->isFolder) return kSimErrPathNotFound;
  std::vector<const SNode*> found;
  // Wildcards work in the last component only. Without one the path is resolved as in the other
  // calls, and a folder is given as a single entry, not as its contents.
  if (!HasWildcard(last)) {
    SNode* node = nullptr;
    if (ResolvePath(pattern, &node) == kSimOk) found.push_back(node);
  } else {
    for (const auto& child : folder->children) {
      if (MatchesDevicePattern(last, child->name)) found.push_back(child.get());
    }
  }
  for (const SNode* node : found) {
    SSimFindData entry;
    entry.attributes = node->attributes;
    entry.creationTime = node->times.creation;
    entry.lastAccessTime = node->times.lastAccess;
    entry.lastWriteTime = node->times.lastWrite;
    // Folders keep the default size of the fresh entry.
    if (!node->isFolder) HostSize(node, &entry.size);
    entry.oid = node->oid;
    entry.name = node->name;
    out.push_back(std::move(entry));
  }
  return out.empty() ? kSimErrFileNotFound : kSimOk;
}

// The caller has to know that the name is free, since no sibling is looked at here.
uint32_t CSimFileSystem::CreateFile(SNode* parent, const std::u16string& name, uint32_t attributes,
                                    SNode** node) {
  if (!IsValidNewDeviceName(name)) return kSimErrInvalidName;
  *node = AddChild(parent, name, false);
  if (!*node) return kSimErrAccessDenied;
  (*node)->attributes = kSimAttrArchive | (attributes & kNewFileAttributeBits);
  return kSimOk;
}

uint32_t CSimFileSystem::Delete(std::u16string_view path) {
  SNode* node = nullptr;
  if (const uint32_t error = ResolvePath(path, &node)) return error;
  // Tested before the open count, so a read-only file that is also open gives kSimErrAccessDenied
  // and not a sharing violation.
  if (node->isFolder || (node->attributes & kSimAttrReadOnly)) return kSimErrAccessDenied;
  if (node->openCount > 0) return kSimErrSharingViolation;
  // The entry leaves the tree only once the host file is gone; a refusal by the host keeps both.
  if (!JyxDeleteFile(HostPath(node).c_str())) return kSimErrAccessDenied;
  RemoveChild(node);
  return kSimOk;
}

void CSimFileSystem::RemoveChild(SNode* node) {
  // Must come before the erase, which destroys node and with it the host name. The result is not
  // asked for: after Delete the file is gone already. Callers must not use node afterwards.
  JyxDeleteFile(HostPath(node).c_str());
  auto& siblings = node->parent->children;
  for (auto it = siblings.begin(); it != siblings.end(); ++it) {
    if (it->get() == node) {
      siblings.erase(it);
      return;
    }
  }
}

uint32_t CSimFileSystem::CreateFolder(std::u16string_view path) {
  SNode* node = nullptr;
  // Asked first, so an existing file or folder of that name, or the root itself, gives
  // kSimErrAlreadyExists before the parent and the name are looked at.
  if (ResolvePath(path, &node) == kSimOk) return kSimErrAlreadyExists;
  SNode* parent = nullptr;
  std::u16string name;
  if (const uint32_t error = ResolveParent(path, &parent, &name)) return error;
  if (!IsValidNewDeviceName(name)) return kSimErrInvalidName;
  return AddChild(parent, name, true) ? kSimOk : kSimErrAccessDenied;
}

uint32_t CSimFileSystem::Move(std::u16string_view from, std::u16string_view to) {
  SNode* node = nullptr;
  if (const uint32_t error = ResolvePath(from, &node)) return error;
  if (node == m_root.get()) return kSimErrAccessDenied;
  SNode* parent = nullptr;
  std::u16string name;
  if (const uint32_t error = ResolveParent(to, &parent, &name)) return error;
  SNode* existing = nullptr;
  // Finding the entry itself is allowed; that is how a change of letter case gets through.
  if (ResolvePath(to, &existing) == kSimOk && existing != node) return kSimErrAlreadyExists;
  if (!IsValidNewDeviceName(name)) return kSimErrInvalidName;
  // Climbs from the target folder to the root. Moving "\a" into "\a\b" would meet "\a" here;
  // allowed, it would make a ring of parents cut off from the root.
  for (const SNode* n = parent; n; n = n->parent) {
    if (n == node) return kSimErrAccessDenied;  // into itself
  }
  // Covers the entry itself and everything in it, since the host paths of all of them would
  // change.
  if (HasOpenFileBelow(node)) return kSimErrSharingViolation;
  // A change of letter case only keeps the host name (a host that ignores
  // case could not rename it in one step).
  const bool keepHostName = parent == node->parent && DeviceNamesEqual(node->name, name);
  // node is passed as keep, so its own host name is not seen as taken when it stays in the same
  // folder.
  const std::u16string hostName = keepHostName ? node->hostName : HostName(parent, name, node);
  const std::u16string oldHost = HostPath(node);
  const std::u16string newHost = HostPath(parent) + u"\\" + hostName;
  // The host goes first: when it refuses, the tree has not been changed. Equal paths, as after a
  // change of case, need no move on the host.
  if (oldHost != newHost && !JyxMoveFileReplace(oldHost.c_str(), newHost.c_str())) return kSimErrAccessDenied;
  node->name = name;
  node->hostName = hostName;
  if (name.find(u'\\') != std::u16string::npos) parent->hasSeparatorNames = true;
  if (parent != node->parent) {
    auto& siblings = node->parent->children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
      if (it->get() != node) continue;
      // The two vectors differ here, so adding to one leaves the iterator into the other valid.
      // The node keeps its address, so its children's parent pointers still hold.
      parent->children.push_back(std::move(*it));
      siblings.erase(it);
      break;
    }
    // Set last, because siblings above is reached through the old parent.
    node->parent = parent;
  }
  return kSimOk;
}

// Walks the parts from the root and makes the folders that are missing. The spec goes to the last
// folder alone, or to the root when parts is empty, and fields it does not give stay as they are.
// Folders made before a failure remain.
uint32_t CSimFileSystem::ApplySpecToFolders(const std::vector<std::u16string>& parts,
                                            const SSimEntrySpec& spec, SNode** last) {
  // Fixture names are taken as they are: one component per part.
  SNode* folder = m_root.get();
  for (const std::u16string& part : parts) {
    SNode* next = nullptr;
    for (const auto& child : folder->children) {
      if (DeviceNamesEqual(child->name, part)) next = child.get();
    }
    // A file stands where a folder is needed.
    if (next && !next->isFolder) return kSimErrPathNotFound;
    if (!next && !(next = AddChild(folder, part, true))) return kSimErrAccessDenied;
    folder = next;
  }
  if (spec.creation) folder->times.creation = *spec.creation;
  if (spec.lastAccess) folder->times.lastAccess = *spec.lastAccess;
  if (spec.lastWrite) folder->times.lastWrite = *spec.lastWrite;
  // The directory bit is added whatever the fixture gives, so the attributes agree with isFolder.
  if (spec.attributes) folder->attributes = *spec.attributes | kSimAttrDirectory;
  *last = folder;
  return kSimOk;
}

uint32_t CSimFileSystem::PutFolder(const std::vector<std::u16string>& parts, const SSimEntrySpec& spec) {
  SNode* folder = nullptr;
  return ApplySpecToFolders(parts, spec, &folder);
}

uint32_t CSimFileSystem::PutFile(const std::vector<std::u16string>& parts, const SSimContent& content,
                                 const SSimEntrySpec& spec, std::string* error) {
  if (parts.empty()) return kSimErrAccessDenied;
  uint64_t size = 0;
  // Checked before anything is made, so bad content leaves no new folders behind.
  if (!SimContentSize(content, &size, error)) return kSimErrInvalidParameter;
  SNode* folder = nullptr;
  const std::vector<std::u16string> folders(parts.begin(), parts.end() - 1);
  // The empty spec leaves the times and attributes of existing parent folders alone.
  if (const uint32_t failure = ApplySpecToFolders(folders, SSimEntrySpec{}, &folder)) return failure;
  SNode* node = nullptr;
  for (const auto& child : folder->children) {
    if (DeviceNamesEqual(child->name, parts.back())) node = child.get();
  }
  if (node && node->isFolder) return kSimErrAccessDenied;
  if (node && node->openCount > 0) return kSimErrSharingViolation;
  // Remembered for the failure below: a file made here is removed again, while one that was there
  // before keeps its place in the tree.
  const bool made = !node;
  if (made && !(node = AddChild(folder, parts.back(), false))) return kSimErrAccessDenied;
  if (const uint32_t failure = WriteContent(node, content, error)) {
    if (made) RemoveChild(node);
    return failure;
  }
  const uint64_t now = JyxGetCurrentFileTime();
  // Set after the content is written, so the fixture's values are the ones that stand. What the
  // spec leaves out becomes the present time, also for a file that existed; PutFolder keeps the
  // old values instead.
  node->times.creation = spec.creation.value_or(now);
  node->times.lastAccess = spec.lastAccess.value_or(now);
  node->times.lastWrite = spec.lastWrite.value_or(now);
  // The directory bit is taken out, so a spec cannot make a file look like a folder.
  node->attributes = spec.attributes.value_or(kSimAttrArchive) & ~kSimAttrDirectory;
  return kSimOk;
}

// Either output may be null when the caller does not need it.
uint32_t CSimFileSystem::Stat(std::u16string_view path, SSimFindData* entry, std::u16string* hostPath) {
  SNode* node = nullptr;
  if (const uint32_t error = ResolvePath(path, &node)) return error;
  if (entry) {
    entry->attributes = node->attributes;
    entry->creationTime = node->times.creation;
    entry->lastAccessTime = node->times.lastAccess;
    entry->lastWriteTime = node->times.lastWrite;
    // The caller's entry may hold an old size, and for a folder nothing below would replace it.
    entry->size = 0;
    if (!node->isFolder) HostSize(node, &entry->size);
    entry->oid = node->oid;
    entry->name = node->name;
  }
  if (hostPath) *hostPath = HostPath(node);
  return kSimOk;
}
