#pragma once
// Desktop files in memory for the tests, with times of their own: a volume
// that keeps the creation times it is given, or one that does not (as Wine
// and some network shares do not), and faults of writes and moves. Paths are
// compared without regard to case, as on Windows.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sync/desktop_files.h"

class CFakeDesktopFiles : public IDesktopFiles {
 public:
  struct SWrite {
    uint64_t offset = 0;
    uint32_t count = 0;
  };
  struct SEntry {
    std::u16string path;  // as first made
    std::string bytes;
    uint64_t times[3] = {};
    bool folder = false;
    std::vector<SWrite> writes;
  };

  // The volume keeps creation times set on its files; when false, a file
  // keeps the creation time it got when it was made (the fake's clock).
  bool keepsCreationTime = true;
  // The creation time the next new file gets; each new file adds a second.
  uint64_t clock = 0x01D0000000000000ull;
  // Bytes that writes may still store in total (-1: no limit); a write
  // beyond stores what is left and fails.
  int64_t writeRoom = -1;
  bool failMoves = false;
  // Opening a file for reading fails (as a file held by another program
  // without sharing).
  bool failReads = false;
  // Opening or making a file in a folder the fake does not hold fails, as
  // the system's calls do.
  bool needFolders = false;
  // What LastErrorText says after a call that failed.
  std::u16string failureText = u"The fake desktop failed.";
  int timeChecks = 0;  // KeepsCreationTime calls

  void PutFile(const std::u16string& path, const std::string& bytes, uint64_t creation, uint64_t access = 0,
               uint64_t write = 0);
  void PutFolder(const std::u16string& path);
  bool Has(const std::u16string& path) const;
  // Deletes the entry at path; false when there is none.
  bool Remove(const std::u16string& path);
  // The entry at path; the test fails (null) when there is none.
  const SEntry* Get(const std::u16string& path) const;
  std::string Content(const std::u16string& path) const;
  // The names of the files and folders in folder, sorted.
  std::vector<std::u16string> Names(const std::u16string& folder) const;

  std::unique_ptr<IDesktopFile> OpenRead(const CString& path) override;
  std::unique_ptr<IDesktopFile> OpenAlways(const CString& path, bool* existed) override;
  std::unique_ptr<IDesktopFile> CreateNew(const CString& path) override;
  bool Exists(const CString& path) override;
  bool Move(const CString& from, const CString& to) override;
  bool Find(const CString& path, SFileFindData* out) override;
  bool ListFolder(const CString& folder, std::vector<SFileFindData>& out) override;
  bool KeepsCreationTime(const CString& folder) override;
  CString LastErrorText() override;

 private:
  friend class CFakeDesktopFile;
  static std::u16string Key(const std::u16string& path);
  std::shared_ptr<SEntry> Make(const std::u16string& path);
  std::unique_ptr<IDesktopFile> Open(const std::shared_ptr<SEntry>& entry, bool write);
  // Notes how a call ended and passes its result on.
  bool Note(bool ok) {
    m_lastFailed = !ok;
    return ok;
  }
  bool CanMake(const std::u16string& path) const;
  bool m_lastFailed = false;

  std::map<std::u16string, std::shared_ptr<SEntry>> m_entries;
};
