#pragma once
// The desktop's files through Win32 (sync/desktop_files.h), and the forms of
// the desktop operations that use them.

#include "foundation/string.h"
#include "foundation/sys/sync.h"
#include "sync/desktop_files.h"
#include "sync/file_lists.h"

// Desktop files through CreateFileW, FindFirstFileW, MoveFileW and
// friends. Paths are plain Win32 paths (at most MAX_PATH characters).
class CWin32DesktopFiles : public IDesktopFiles {
 public:
  std::unique_ptr<IDesktopFile> OpenRead(const CString& path) override;
  std::unique_ptr<IDesktopFile> OpenAlways(const CString& path, bool* existed) override;
  std::unique_ptr<IDesktopFile> CreateNew(const CString& path) override;
  bool Exists(const CString& path) override;
  bool Move(const CString& from, const CString& to) override;
  // False for a path with wildcards ("*", "?"), which could name another file.
  bool Find(const CString& path, SFileFindData* out) override;
  bool ListFolder(const CString& folder, std::vector<SFileFindData>& out) override;
  // Makes a new file in folder, sets a creation time on it, reads it back
  // from a second handle and deletes the file. True also when no file can
  // be made there (a copy into that folder fails anyway).
  bool KeepsCreationTime(const CString& folder) override;
  // FormatMessageW's text of the calling thread's last failure here.
  CString LastErrorText() override;
};

// The system's text of a Win32 error code (without its line break), or
// "Error N." when it has none.
CString SystemErrorText(unsigned long error);
// The same, empty when the system has no text for it.
CString SystemErrorWords(unsigned long error);

// The program's desktop files.
CWin32DesktopFiles& GetWin32DesktopFiles();

// MoveFileAside and ScanLocalFolder on the program's desktop files.
bool MoveFileAside(const CString& path);
void ScanLocalFolder(CLocalFilesArray& files, CJyxLock& lock, const CString& folder);
