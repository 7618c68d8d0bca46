#pragma once
// Files and folders for portable code. Every path is UTF-16 (const char16_t*,
// NUL-terminated) in the Windows form the programs build: backslashes between
// components.
//
// Path rule on POSIX: the path is converted to UTF-8 and every backslash
// becomes '/'. Nothing else is mapped: a drive letter stays part of a relative
// name, so portable callers and tests work on folders they got from the system
// (temp.h) and join names to them with backslashes. A path that is not valid
// UTF-16 (an unpaired surrogate) is refused with EJyxSysError::Other instead of
// being turned into a different name. On Win32 the path goes to the W
// functions unchanged.
//
// Failures: every call returns false (or an empty result) and, through the
// optional EJyxSysError* argument or CJyxFile::LastError, says why. A null or
// empty path fails with NotFound.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/sys/error.h"

// File attribute bits, numbered as the Windows FILE_ATTRIBUTE_* values they
// stand for. On POSIX only ReadOnly and Folder are derived (from the owner's
// write permission and the file type), and Normal when neither applies.
inline constexpr uint32_t kJyxAttrReadOnly = 0x01;
inline constexpr uint32_t kJyxAttrHidden = 0x02;
inline constexpr uint32_t kJyxAttrSystem = 0x04;
inline constexpr uint32_t kJyxAttrFolder = 0x10;
inline constexpr uint32_t kJyxAttrArchive = 0x20;
inline constexpr uint32_t kJyxAttrNormal = 0x80;

enum class EJyxSeekOrigin { Begin, Current, End };

// An open file, closed by the destructor. Not copyable; movable. The object
// keeps the error of its last failed call (Ok after a successful one).
class CJyxFile {
 public:
  CJyxFile() = default;
  ~CJyxFile();
  CJyxFile(const CJyxFile&) = delete;
  CJyxFile& operator=(const CJyxFile&) = delete;
  CJyxFile(CJyxFile&& other) noexcept;
  CJyxFile& operator=(CJyxFile&& other) noexcept;

  // Opens an existing file for reading (others may read it too). A file this
  // object held before is closed first; on failure the object is closed.
  bool OpenRead(const char16_t* path);
  // Creates the file for reading and writing, truncating an existing one.
  bool Create(const char16_t* path);
  // Opens an existing file for reading and writing, keeping its content.
  bool OpenReadWrite(const char16_t* path);

  // Reads up to size bytes at the current position; *done gets the count,
  // which is less than size only at the end of the file. False on an error
  // (*done then holds what was read before it) or when no file is open.
  bool Read(void* buffer, uint32_t size, uint32_t* done);
  // Reads up to size bytes at offset without using the current position;
  // *done gets the count, less than size only at the end of the file.
  // Several threads may read one file this way at once: the object is not
  // changed (LastError included; *error, when given, says why a read
  // failed). The current position is unspecified afterwards (Win32 moves
  // it), so callers that also use Read seek first. False on an error or
  // when no file is open.
  bool ReadAt(uint64_t offset, void* buffer, uint32_t size, uint32_t* done, EJyxSysError* error = nullptr) const;
  // Writes all size bytes at the current position. A short write counts as a
  // failure (DiskFull); the file then holds whatever part reached it.
  bool Write(const void* data, uint32_t size);
  // Moves the position; a position before the start fails and leaves the
  // position as it was. Positions past the end are allowed (the next write
  // extends the file). *position, when given, gets the new position.
  bool Seek(int64_t offset, EJyxSeekOrigin origin, uint64_t* position = nullptr);
  // The current size of the open file in bytes.
  bool GetSize(uint64_t* size);
  // Closes the file. False when the system reports a failure on close (data
  // may not have reached the disk); the object is closed either way. Closing a
  // closed object is true.
  bool Close();

  bool IsOpen() const;
  EJyxSysError LastError() const { return lastError_; }

 private:
  bool OpenWith(const char16_t* path, int mode);
  bool Fail(EJyxSysError code);

  intptr_t handle_ = -1;  // fd on POSIX, HANDLE on Win32; -1 while closed
  EJyxSysError lastError_ = EJyxSysError::Ok;
};

// One entry of a folder listing.
struct SJyxFolderEntry {
  std::u16string name;  // the name alone, without the folder
  bool isFolder = false;  // a real folder; a symbolic link or junction is not
};

// Deletes a file (not a folder).
bool JyxDeleteFile(const char16_t* path, EJyxSysError* error = nullptr);
// Renames from to to, replacing an existing file at to. Both must be on the
// same volume; a folder cannot replace anything.
bool JyxMoveFileReplace(const char16_t* from, const char16_t* to, EJyxSysError* error = nullptr);
// Creates one folder; its parent must exist. An existing entry gives Exists.
bool JyxCreateFolder(const char16_t* path, EJyxSysError* error = nullptr);
// Creates the folder and every missing folder above it. True when the folder
// exists afterwards (also when it existed before). On failure the folders
// made so far stay.
bool JyxCreateFolderPath(const char16_t* path, EJyxSysError* error = nullptr);
// Removes an empty folder.
bool JyxRemoveFolder(const char16_t* path, EJyxSysError* error = nullptr);
// True when path names an existing entry that is not a folder.
bool JyxFileExists(const char16_t* path);
// True when path names an existing folder.
bool JyxIsFolder(const char16_t* path);
// The attribute bits (kJyxAttr*) of the entry at path.
bool JyxGetFileAttributes(const char16_t* path, uint32_t* attributes, EJyxSysError* error = nullptr);
// Sets the attribute bits of a file. On POSIX only kJyxAttrReadOnly has an
// effect (it clears or restores the write permissions); others are ignored.
bool JyxSetFileAttributes(const char16_t* path, uint32_t attributes, EJyxSysError* error = nullptr);
// The times of a file or folder as FILETIMEs (UTC, 100 ns units since 1601).
// Any pointer may be null. On POSIX the creation time is the birth time when
// the file system reports one and the last write time otherwise.
bool JyxGetFileTimes(const char16_t* path, uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite,
                     EJyxSysError* error = nullptr);
// Sets the given times of a file or folder; a null pointer leaves that time
// as it is. POSIX cannot set a creation time and ignores it. Times from
// 0x8000000000000000 up are refused with Other.
bool JyxSetFileTimes(const char16_t* path, const uint64_t* creation, const uint64_t* lastAccess,
                     const uint64_t* lastWrite, EJyxSysError* error = nullptr);
// Lists a folder without "." and "..", in no particular order. out is
// emptied first and is empty on failure. On POSIX a name that is not valid
// UTF-8 comes back with U+FFFD in place of the bad bytes.
bool JyxListFolder(const char16_t* path, std::vector<SJyxFolderEntry>& out, EJyxSysError* error = nullptr);
