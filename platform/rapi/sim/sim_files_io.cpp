// Open files of the simulated file system: handles, sharing, positions,
// times, and the bytes in the host files (opened for each call, so that no
// host handle outlives the device's lock).

#include <algorithm>
#include <vector>

#include "foundation/sys/file.h"
#include "foundation/sys/time.h"
#include "platform/rapi/sim/sim_files.h"
#include "platform/rapi/sim/sim_files_internal.h"

namespace {

// OpenNode masks the requested access down to these two bits, so a stored access of 0 means that
// the handle neither reads nor writes.
constexpr uint32_t kAccessBits = kSimGenericRead | kSimGenericWrite;
constexpr uint32_t kCopyBlock = 65536;

bool Needs(uint32_t access, uint32_t bit) {
  return (access & bit) != 0;
}

// Writes the size bytes of content at the host file's position, block by block.
bool WriteBlocks(CJyxFile& file, const SSimContent& content, uint64_t size) {
  std::vector<uint8_t> block(kCopyBlock);
  // A content of 150000 bytes goes out as blocks of 65536, 65536 and 18928. A size of 0 writes
  // nothing and still succeeds, which leaves WriteContent with an empty file. Closing the file,
  // and checking that the close worked, is up to the caller.
  for (uint64_t at = 0; at < size;) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kCopyBlock, size - at));
    if (!SimContentBytes(content, at, block.data(), n) || !file.Write(block.data(), n)) return false;
    at += n;
  }
  return true;
}

}  // namespace

bool CSimFileSystem::SharingAllows(const SNode* node, uint32_t access, uint32_t share) const {
  // As on NT, a handle without read or write access takes no part in sharing.
  if ((access & kAccessBits) == 0) return true;
  // Each open handle on the node is compared in both directions: what the newcomer wants against
  // what the holder shares, then what the holder uses against what the newcomer shares. With a
  // reader open that shares reading alone, a newcomer asking to write fails the second test
  // whatever it shares, and one that reads but shares nothing fails the third. Handles of the same
  // owner count too.
  for (const auto& [handle, open] : m_open) {
    if (open->node != node || open->access == 0) continue;
    if (Needs(access, kSimGenericRead) && !Needs(open->share, kSimShareRead)) return false;
    if (Needs(access, kSimGenericWrite) && !Needs(open->share, kSimShareWrite)) return false;
    if (Needs(open->access, kSimGenericRead) && !Needs(share, kSimShareRead)) return false;
    if (Needs(open->access, kSimGenericWrite) && !Needs(share, kSimShareWrite)) return false;
  }
  return true;
}

// The record belongs to m_open and is gone after Close or CloseOwned. Null means that the handle
// is not open, which callers report as kSimErrInvalidHandle.
CSimFileSystem::SOpenFile* CSimFileSystem::FindOpen(uint32_t handle) {
  auto it = m_open.find(handle);
  return it == m_open.end() ? nullptr : it->second.get();
}

// The tree keeps no file size. It is read from the host file at each call, so bytes added through
// another handle or by Append count at once.
uint32_t CSimFileSystem::HostSize(const SNode* node, uint64_t* size) const {
  CJyxFile file;
  return file.OpenRead(HostPath(node).c_str()) && file.GetSize(size) ? kSimOk : kSimErrGenFailure;
}

uint32_t CSimFileSystem::OpenNode(SNode* node, bool truncate, uint32_t access, uint32_t share, uint32_t owner,
                                  uint32_t* handle) {
  // Emptying comes before the handle is made, so a host failure returns with m_open and openCount
  // untouched. Without truncate no step here returns an error.
  if (truncate) {
    CJyxFile file;
    if (!file.Create(HostPath(node).c_str()) || !file.Close()) return kSimErrAccessDenied;
    node->times.lastWrite = node->times.lastAccess = JyxGetCurrentFileTime();
  }
  auto open = std::make_unique<SOpenFile>();
  open->node = node;
  open->access = access & kAccessBits;
  open->share = share;
  open->owner = owner;
  *handle = m_handles.Next();
  m_open.emplace(*handle, std::move(open));
  // Moves in step with m_open: Close and CloseOwned take back what is added here.
  ++node->openCount;
  return kSimOk;
}

uint32_t CSimFileSystem::Open(std::u16string_view path, uint32_t access, uint32_t share, uint32_t disposition,
                              uint32_t attributes, uint32_t owner, uint32_t* handle, bool* existed) {
  *handle = kSimInvalidValue;
  *existed = false;
  if (disposition < kSimCreateNew || disposition > kSimTruncateExisting) return kSimErrInvalidParameter;
  SNode* node = nullptr;
  const uint32_t error = ResolvePath(path, &node);
  // For an entry that exists, the order of the checks decides which error the caller sees; nothing
  // is changed until OpenNode.
  if (error == kSimOk) {
    if (node->isFolder) return kSimErrAccessDenied;
    if (disposition == kSimCreateNew) return kSimErrFileExists;
    const bool truncate = disposition == kSimCreateAlways || disposition == kSimTruncateExisting;
    // CREATE_ALWAYS empties the file even when read access alone is asked for, so truncating
    // counts as writing against the read-only attribute. Because this comes before the next check,
    // TRUNCATE_EXISTING on a read-only file gives kSimErrAccessDenied even when write access is
    // missing.
    if ((Needs(access, kSimGenericWrite) || truncate) && (node->attributes & kSimAttrReadOnly)) {
      return kSimErrAccessDenied;
    }
    if (disposition == kSimTruncateExisting && !Needs(access, kSimGenericWrite))
      return kSimErrInvalidParameter;
    if (!SharingAllows(node, access, share)) return kSimErrSharingViolation;
    *existed = true;
    return OpenNode(node, truncate, access, share, owner, handle);
  }
  // Creation goes on from kSimErrFileNotFound alone; any other resolve error goes back as it is.
  if (error != kSimErrFileNotFound) return error;
  if (disposition == kSimOpenExisting || disposition == kSimTruncateExisting) return kSimErrFileNotFound;
  SNode* parent = nullptr;
  std::u16string name;
  if (const uint32_t failure = ResolveParent(path, &parent, &name)) return failure;
  // The attributes argument matters for a new file only; an existing one keeps its own. Sharing is
  // not asked below, since no other handle can be open on a file just made.
  if (const uint32_t failure = CreateFile(parent, name, attributes, &node)) return failure;
  return OpenNode(node, false, access, share, owner, handle);
}

uint32_t CSimFileSystem::Read(uint32_t handle, uint8_t* out, uint32_t count, uint32_t* done) {
  *done = 0;
  SOpenFile* open = FindOpen(handle);
  if (!open) return kSimErrInvalidHandle;
  if (!Needs(open->access, kSimGenericRead)) return kSimErrAccessDenied;
  uint64_t size = 0;
  if (const uint32_t error = HostSize(open->node, &size)) return error;
  // Reading at or past the end is a success with *done at 0, as in Win32, and not an error.
  if (open->position >= size || count == 0) return kSimOk;
  // Cuts the request at the end of the file: with 100 bytes, position 90 and count 50, wanted is
  // 10.
  const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(count, size - open->position));
  CJyxFile file;
  uint32_t got = 0;
  if (!file.OpenRead(HostPath(open->node).c_str()) ||
      !file.Seek(static_cast<int64_t>(open->position), EJyxSeekOrigin::Begin) ||
      !file.Read(out, wanted, &got)) {
    return kSimErrReadFault;
  }
  // Moves by what was really read, not by what was wanted. The entry's lastAccess time is left
  // alone, unlike in Write.
  open->position += got;
  *done = got;
  return kSimOk;
}

uint32_t CSimFileSystem::Write(uint32_t handle, const uint8_t* data, uint32_t count, uint32_t* done) {
  *done = 0;
  SOpenFile* open = FindOpen(handle);
  if (!open) return kSimErrInvalidHandle;
  if (!Needs(open->access, kSimGenericWrite)) return kSimErrAccessDenied;
  // Refused as a whole before the host file is opened: a write that would cross the limit is not
  // shortened to fit.
  if (open->position + count > kSimMaxContentSize) return kSimErrDiskFull;
  CJyxFile file;
  if (!file.OpenReadWrite(HostPath(open->node).c_str()) ||
      !file.Seek(static_cast<int64_t>(open->position), EJyxSeekOrigin::Begin) || !file.Write(data, count) ||
      !file.Close()) {
    return kSimErrGenFailure;
  }
  // Position and times move only after the host file has closed without error, so a failed call
  // leaves both as they were.
  open->position += count;
  open->node->times.lastWrite = open->node->times.lastAccess = JyxGetCurrentFileTime();
  *done = count;
  return kSimOk;
}

uint32_t CSimFileSystem::Seek(uint32_t handle, int64_t distance, uint32_t origin, uint64_t* position) {
  SOpenFile* open = FindOpen(handle);
  if (!open) return kSimErrInvalidHandle;
  int64_t base = 0;
  if (origin == kSimFileCurrent) {
    base = static_cast<int64_t>(open->position);
  } else if (origin == kSimFileEnd) {
    uint64_t size = 0;
    if (const uint32_t error = HostSize(open->node, &size)) return error;
    base = static_cast<int64_t>(size);
  } else if (origin != kSimFileBegin) {
    return kSimErrInvalidParameter;
  }
  // From position 10 a distance of -20 would give -10: the call is refused and the position stays
  // at 10.
  if (distance < 0 && base + distance < 0) return kSimErrNegativeSeek;
  // A position past the end is accepted and does not change the file. Read then returns no bytes,
  // and SetEnd grows the file up to it.
  open->position = static_cast<uint64_t>(base + distance);
  if (position) *position = open->position;
  return kSimOk;
}

uint32_t CSimFileSystem::GetSize(uint32_t handle, uint64_t* size) {
  SOpenFile* open = FindOpen(handle);
  if (!open) return kSimErrInvalidHandle;
  return HostSize(open->node, size);
}

// The times come from the tree entry, not from the host file, and are shared by all handles on
// that entry. No access bit is needed to read them.
uint32_t CSimFileSystem::GetTimes(uint32_t handle, SSimTimes* times) {
  SOpenFile* open = FindOpen(handle);
  if (!open) return kSimErrInvalidHandle;
  *times = open->node->times;
  return kSimOk;
}

uint32_t CSimFileSystem::SetTimes(uint32_t handle, const uint64_t* creation, const uint64_t* lastAccess,
                                  const uint64_t* lastWrite) {
  SOpenFile* open = FindOpen(handle);
  if (!open) return kSimErrInvalidHandle;
  if (!Needs(open->access, kSimGenericWrite)) return kSimErrAccessDenied;
  // All three are checked before the first is stored, so a bad lastWrite cannot leave a new
  // creation time behind.
  for (const uint64_t* time : {creation, lastAccess, lastWrite}) {
    if (time && *time >= 0x8000000000000000ull) return kSimErrInvalidParameter;
  }
  if (creation) open->node->times.creation = *creation;
  if (lastAccess) open->node->times.lastAccess = *lastAccess;
  if (lastWrite) open->node->times.lastWrite = *lastWrite;
  return kSimOk;
}

uint32_t CSimFileSystem::SetEnd(uint32_t handle) {
  SOpenFile* open = FindOpen(handle);
  if (!open) return kSimErrInvalidHandle;
  if (!Needs(open->access, kSimGenericWrite)) return kSimErrAccessDenied;
  uint64_t size = 0;
  if (const uint32_t error = HostSize(open->node, &size)) return error;
  const uint64_t end = open->position;
  if (end > kSimMaxContentSize) return kSimErrDiskFull;
  const std::u16string host = HostPath(open->node);
  // Growing writes one zero as the last byte: for a size of 10 and an end of 100 it goes to offset
  // 99. Since end is greater than size here, it is at least 1 and end - 1 cannot wrap. When end
  // equals size, neither branch runs and just the times change.
  if (end > size) {
    CJyxFile file;
    const uint8_t zero = 0;
    if (!file.OpenReadWrite(host.c_str()) ||
        !file.Seek(static_cast<int64_t>(end - 1), EJyxSeekOrigin::Begin) || !file.Write(&zero, 1) ||
        !file.Close()) {
      return kSimErrGenFailure;
    }
  } else if (end < size) {
    // The OS layer has no truncation: the kept part is copied to a made name
    // beside the file, which then takes the file's place.
    const std::u16string copy =
        HostPath(open->node->parent) + u"\\" + HostName(open->node->parent, u"", nullptr);
    CJyxFile from;
    CJyxFile to;
    std::vector<uint8_t> block(kCopyBlock);
    bool ok = from.OpenRead(host.c_str()) && to.Create(copy.c_str());
    // An end of 70000 is copied as 65536 and 4464 bytes; an end of 0 copies nothing and puts an
    // empty file in place. A short read counts as a failure, so a cut copy never replaces the
    // file.
    for (uint64_t at = 0; ok && at < end;) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kCopyBlock, end - at));
      uint32_t got = 0;
      ok = from.Read(block.data(), n, &got) && got == n && to.Write(block.data(), n);
      at += n;
    }
    // Both files are closed before the move, because Windows does not normally replace a file that
    // is still open.
    ok = ok && to.Close() && from.Close() && JyxMoveFileReplace(copy.c_str(), host.c_str());
    if (!ok) {
      JyxDeleteFile(copy.c_str());
      return kSimErrGenFailure;
    }
  }
  open->node->times.lastWrite = open->node->times.lastAccess = JyxGetCurrentFileTime();
  return kSimOk;
}

uint32_t CSimFileSystem::Close(uint32_t handle) {
  auto it = m_open.find(handle);
  if (it == m_open.end()) return kSimErrInvalidHandle;
  // Has to come before the erase, which destroys the record that leads to the node.
  --it->second->node->openCount;
  m_open.erase(it);
  return kSimOk;
}

void CSimFileSystem::CloseOwned(uint32_t owner) {
  for (auto it = m_open.begin(); it != m_open.end();) {
    if (it->second->owner == owner) {
      --it->second->node->openCount;
      it = m_open.erase(it);
    } else {
      ++it;
    }
  }
}

bool CSimFileSystem::HandleInfo(uint32_t handle, SSimHandleInfo* info) const {
  auto it = m_open.find(handle);
  if (it == m_open.end()) return false;
  info->path = DevicePath(it->second->node);
  info->position = it->second->position;
  info->access = it->second->access;
  info->size = 0;
  // The result is ignored on purpose of the preset 0: when the host file cannot be opened, the
  // call still succeeds and reports a size of 0.
  HostSize(it->second->node, &info->size);
  return true;
}

uint32_t CSimFileSystem::WriteContent(SNode* node, const SSimContent& content, std::string* error) {
  uint64_t size = 0;
  // The content is measured before Create, so an unusable content leaves the present host file
  // alone.
  if (!SimContentSize(content, &size, error)) return kSimErrInvalidParameter;
  CJyxFile file;
  const bool ok = file.Create(HostPath(node).c_str()) && WriteBlocks(file, content, size);
  if (!(ok && file.Close())) {
    if (error) *error = "cannot write the file into the device folder";
    return kSimErrGenFailure;
  }
  return kSimOk;
}

uint32_t CSimFileSystem::Append(std::u16string_view path, const SSimContent& content, std::string* error) {
  SNode* node = nullptr;
  if (const uint32_t failure = ResolvePath(path, &node)) return failure;
  if (node->isFolder) return kSimErrAccessDenied;
  uint64_t added = 0;
  uint64_t size = 0;
  if (!SimContentSize(content, &added, error)) return kSimErrInvalidParameter;
  if (const uint32_t failure = HostSize(node, &size)) return failure;
  // Both sizes are known before the host file is opened for writing, so an append over the limit
  // adds nothing. A reader that stood at the old end gets the new bytes at its next Read, which
  // asks for the size again.
  if (size + added > kSimMaxContentSize) return kSimErrDiskFull;
  CJyxFile file;
  const bool ok = file.OpenReadWrite(HostPath(node).c_str()) && file.Seek(0, EJyxSeekOrigin::End) &&
                  WriteBlocks(file, content, added);
  if (!(ok && file.Close())) {
    if (error) *error = "cannot write the file in the device folder";
    return kSimErrGenFailure;
  }
  node->times.lastWrite = node->times.lastAccess = JyxGetCurrentFileTime();
  return kSimOk;
}

uint32_t CSimFileSystem::ReadAll(std::u16string_view path, std::string* content) {
  SNode* node = nullptr;
  if (const uint32_t error = ResolvePath(path, &node)) return error;
  if (node->isFolder) return kSimErrAccessDenied;
  uint64_t size = 0;
  CJyxFile file;
  // Goes to the host file without a handle, so sharing is not asked and no times change. The size
  // is held against the limit before memory is taken for it.
  if (!file.OpenRead(HostPath(node).c_str()) || !file.GetSize(&size) || size > kSimMaxContentSize) {
    return kSimErrReadFault;
  }
  content->resize(size);
  uint32_t got = 0;
  if (!file.Read(content->data(), static_cast<uint32_t>(size), &got) || got != size) return kSimErrReadFault;
  return kSimOk;
}
