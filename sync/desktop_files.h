#pragma once
// The desktop's files as the copies and the folder scan use them. The Win32
// side implements this over CreateFileW and friends; tests use files in
// memory with times of their own. Paths are full desktop paths.
//
// Times are FILETIMEs. A volume may not keep a creation time that was set
// (KeepsCreationTime tells), which is why the download compares creation
// times with a tolerance and falls back on its content checks.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/string.h"
#include "sync/device_session.h"

// One open desktop file, closed by the destructor.
class IDesktopFile {
 public:
  virtual ~IDesktopFile() = default;
  // Reads up to size bytes at the position; *done gets the count.
  virtual bool Read(void* buffer, uint32_t size, uint32_t* done) = 0;
  // Writes at the position; *done gets the count written.
  virtual bool Write(const void* data, uint32_t size, uint32_t* done) = 0;
  // Moves the position to offset from the beginning.
  virtual bool Seek(uint64_t offset) = 0;
  virtual bool GetSize(uint64_t* size) = 0;
  virtual bool GetTimes(uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite) = 0;
  virtual bool SetTimes(const uint64_t* creation, const uint64_t* lastAccess, const uint64_t* lastWrite) = 0;
  // Ends the file at the position.
  virtual bool SetEndOfFile() = 0;
};

class IDesktopFiles {
 public:
  virtual ~IDesktopFiles() = default;
  // An existing file for reading, shared with other readers; null on failure.
  virtual std::unique_ptr<IDesktopFile> OpenRead(const CString& path) = 0;
  // The file for reading and writing, not shared, made when missing;
  // *existed tells whether it was there before. Null on failure.
  virtual std::unique_ptr<IDesktopFile> OpenAlways(const CString& path, bool* existed) = 0;
  // A new file for writing, not shared; null when one is there or on failure.
  virtual std::unique_ptr<IDesktopFile> CreateNew(const CString& path) = 0;
  // True when something (a file or a folder) is at path.
  virtual bool Exists(const CString& path) = 0;
  // Renames a file; never replaces what is at to.
  virtual bool Move(const CString& from, const CString& to) = 0;
  // The entry of the file at path (no wildcards); false when there is none.
  virtual bool Find(const CString& path, SFileFindData* out) = 0;
  // The entries of a folder, "." and ".." left out; false (out empty) when
  // the folder cannot be listed.
  virtual bool ListFolder(const CString& folder, std::vector<SFileFindData>& out) = 0;
  // Whether the volume of folder keeps a creation time set on a file there
  // (to within two seconds). Asks the volume each time: callers keep the
  // answer (CDesktopTimeChecks).
  virtual bool KeepsCreationTime(const CString& folder) = 0;
  // The system's own words for why the last open, move, read, write, seek,
  // size or time call of these files (or of a file they opened) on the
  // calling thread failed; empty when it succeeded or nothing is known.
  virtual CString LastErrorText() { return CString(); }
};
