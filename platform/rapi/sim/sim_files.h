#pragma once
// The file system of the simulated device: a tree of entries kept in memory
// (device names, three file times, attributes, object ids) whose file bytes
// live in a host folder.
//
// Host storage: the host folder mirrors the device tree. An entry is stored
// under its own name when IsHostSafeName allows it and no sibling already
// uses that host name, otherwise under a made name ("~1f"). Host paths are
// built only from these stored names, never from a device path, so no device
// path (whatever its "..", colons, device names or trailing dots) reaches
// outside the host folder. Renames keep a host name that differs from the new
// device name only in letter case.
//
// Paths are resolved without regard to case. A fixture may put entries whose
// names hold a backslash ("..\x.exe") into a folder; such an entry is found
// by the path that names its folder followed by its name, the longest
// matching name winning.
//
// Sharing follows CE: an open may not ask for access that an open handle does
// not share, nor refuse sharing that an open handle needs; an open file cannot
// be deleted or moved, nor a folder with an open file below it.
//
// Every call returns kSimOk or the device's error code and changes nothing on
// failure. Not thread-safe: the device holds its lock around every call.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rapi/sim/sim_content.h"
#include "platform/rapi/sim/sim_types.h"

struct SSimTimes {
  uint64_t creation = 0;
  uint64_t lastAccess = 0;
  uint64_t lastWrite = 0;
};

// What a fixture gives for an entry; times not given are the time of making.
struct SSimEntrySpec {
  std::optional<uint64_t> creation;
  std::optional<uint64_t> lastAccess;
  std::optional<uint64_t> lastWrite;
  std::optional<uint32_t> attributes;
};

// An open file as fault rules and tests see it.
struct SSimHandleInfo {
  std::u16string path;  // the entry's device path as the tree names it now
  uint64_t position = 0;
  uint64_t size = 0;
  uint32_t access = 0;
};

class CSimFileSystem {
 public:
  explicit CSimFileSystem(CSimHandleSource& handles);
  ~CSimFileSystem();
  CSimFileSystem(const CSimFileSystem&) = delete;
  CSimFileSystem& operator=(const CSimFileSystem&) = delete;

  // Takes hostRoot as the device's root folder. It is created when missing and
  // must be empty: the device never adopts or removes what it did not make.
  bool Init(const std::u16string& hostRoot, std::string* error);
  const std::u16string& HostRoot() const { return m_hostRoot; }

  // Fixture side: makes the folder (and every missing folder above it) or the
  // file, with any names at all. An existing folder takes the given times; an
  // existing file is replaced unless it is open.
  uint32_t PutFolder(const std::vector<std::u16string>& parts, const SSimEntrySpec& spec);
  uint32_t PutFile(const std::vector<std::u16string>& parts, const SSimContent& content,
                   const SSimEntrySpec& spec, std::string* error);

  uint32_t GetAttributes(std::u16string_view path, uint32_t* attributes);
  // The entries a pattern names ("\Backups\*.exe"), in the order they were
  // made; a pattern without wildcards names one entry.
  uint32_t Find(std::u16string_view pattern, std::vector<SSimFindData>& out);

  // Opens or creates a file (CeCreateFile). *existed tells whether it was there
  // before (what makes OPEN_ALWAYS and CREATE_ALWAYS report
  // ERROR_ALREADY_EXISTS). owner tags the handle for CloseOwned.
  uint32_t Open(std::u16string_view path, uint32_t access, uint32_t share, uint32_t disposition,
                uint32_t attributes, uint32_t owner, uint32_t* handle, bool* existed);
  uint32_t Read(uint32_t handle, uint8_t* out, uint32_t count, uint32_t* done);
  uint32_t Write(uint32_t handle, const uint8_t* data, uint32_t count, uint32_t* done);
  uint32_t Seek(uint32_t handle, int64_t distance, uint32_t origin, uint64_t* position);
  uint32_t GetSize(uint32_t handle, uint64_t* size);
  uint32_t GetTimes(uint32_t handle, SSimTimes* times);
  // Null leaves that time as it is.
  uint32_t SetTimes(uint32_t handle, const uint64_t* creation, const uint64_t* lastAccess,
                    const uint64_t* lastWrite);
  uint32_t SetEnd(uint32_t handle);
  uint32_t Close(uint32_t handle);
  // Closes every handle opened with this owner (a session or a program that ended).
  void CloseOwned(uint32_t owner);
  bool HandleInfo(uint32_t handle, SSimHandleInfo* info) const;

  // Writes content after the end of the file at path without asking the
  // sharing of its handles (a writer that holds it already); open handles
  // keep their positions.
  uint32_t Append(std::u16string_view path, const SSimContent& content, std::string* error);

  uint32_t Delete(std::u16string_view path);
  uint32_t CreateFolder(std::u16string_view path);
  uint32_t Move(std::u16string_view from, std::u16string_view to);

  // For tests and the control channel: the entry a path names (any name), its
  // host file and, for a file, its whole content.
  uint32_t Stat(std::u16string_view path, SSimFindData* entry, std::u16string* hostPath);
  uint32_t ReadAll(std::u16string_view path, std::string* content);

 private:
  struct SNode;
  struct SOpenFile;

  SNode* Resolve(const std::vector<std::u16string>& parts, size_t begin, SNode* from) const;
  uint32_t ResolvePath(std::u16string_view path, SNode** node) const;
  uint32_t ResolveParent(std::u16string_view path, SNode** parent, std::u16string* name) const;
  SNode* AddChild(SNode* parent, const std::u16string& name, bool isFolder);
  // Removes a file entry and its host file.
  void RemoveChild(SNode* node);
  std::u16string HostName(SNode* parent, const std::u16string& name, const SNode* keep);
  std::u16string HostPath(const SNode* node) const;
  std::u16string DevicePath(const SNode* node) const;
  bool SharingAllows(const SNode* node, uint32_t access, uint32_t share) const;
  bool HasOpenFileBelow(const SNode* node) const;
  SOpenFile* FindOpen(uint32_t handle);
  uint32_t CreateFile(SNode* parent, const std::u16string& name, uint32_t attributes, SNode** node);
  uint32_t OpenNode(SNode* node, bool truncate, uint32_t access, uint32_t share, uint32_t owner,
                    uint32_t* handle);
  uint32_t HostSize(const SNode* node, uint64_t* size) const;
  uint32_t ApplySpecToFolders(const std::vector<std::u16string>& parts, const SSimEntrySpec& spec,
                              SNode** last);
  uint32_t WriteContent(SNode* node, const SSimContent& content, std::string* error);

  CSimHandleSource& m_handles;
  std::u16string m_hostRoot;
  std::unique_ptr<SNode> m_root;
  std::map<uint32_t, std::unique_ptr<SOpenFile>> m_open;
  uint32_t m_nextOid = 0x1000;
  uint32_t m_nextHostName = 0;
};
