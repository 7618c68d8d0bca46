#pragma once
// Moving a desktop file out of the way of a new copy, and the check whether a
// desktop folder keeps the creation times the download sets.

#include <cstdint>
#include <vector>

#include "foundation/string.h"
#include "foundation/sys/sync.h"
#include "sync/desktop_files.h"

// Renames the file at path to the first free name of the form
// <name>_<i><extension> (i from 1 to 32767, the extension as
// SplitFileExtension gives it): D:\B\Backup.exe becomes D:\B\Backup_1.exe,
// D:\B\Backup becomes D:\B\Backup_1. A taken name, or one whose move fails,
// goes on to the next number. False when nothing is at path or no number
// works; the file then stays where it was.
bool MoveFileAside(IDesktopFiles& files, const CString& path);

// Creation times closer than this (100 ns units: two seconds) count as equal:
// FAT and exFAT round the times they keep.
inline constexpr uint64_t kCreationTimeTolerance = 20000000;

// True when the two FILETIMEs are within kCreationTimeTolerance.
bool IsSameCreationTime(uint64_t a, uint64_t b);

// Remembers, per desktop folder (compared without regard to case), whether
// its volume keeps creation times, so that the volume is asked once per
// folder until Forget. Safe from any thread.
class CDesktopTimeChecks {
 public:
  // The remembered answer for folder, or files.KeepsCreationTime (folder)
  // remembered from now on.
  bool KeepsCreationTime(IDesktopFiles& files, const CString& folder);
  // Forgets every answer (a new device, a new run of copies).
  void Forget();

 private:
  struct SAnswer {
    CString folder;
    bool keeps = false;
  };
  CJyxLock m_lock;
  std::vector<SAnswer> m_answers;
};
