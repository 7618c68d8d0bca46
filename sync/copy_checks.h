#pragma once
// Whether a desktop file is the copy of a device file, and the whole
// comparison of the two that Delete From Device makes before it deletes the
// device file.
//
// A desktop file of a device file's name, size and completion marker may be
// another phone's backup of that date (the desktop folder is named after the
// device name, which many phones share). The download gives its copy the
// device file's times, so the creation time tells; where the desktop volume
// does not keep creation times, the blocks the download compares when it
// resumes decide instead (the first and the last 64 KiB). Neither tells a
// copy whose middle differs (a device file rewritten in place, a resumed
// copy joined from two versions of it): before the device file is deleted,
// every byte is compared.
//
// These functions read the device through the session given and the
// desktop; they hold no lock (the caller must not hold the engine's). A
// device call that fails or is given up on (a bounded session) is a failed
// read, never a difference. Files are closed on every path.

#include <cstdint>

#include "foundation/string.h"
#include "sync/desktop_files.h"
#include "sync/device_session.h"
#include "sync/file_lists.h"

// How Delete From Device shows its comparison and learns of a cancel.
// Called on the comparing thread.
class IDeviceCompareProgress {
 public:
  virtual ~IDeviceCompareProgress() = default;
  // The whole percent compared so far, after every block (0 before the
  // first).
  virtual void OnCompareProgress(int percent) = 0;
  // Whether the user cancelled: asked before every block and before the
  // delete, and while a device call waits (CDeviceCallStopScope).
  virtual bool IsCompareCancelled() = 0;
};

// How a comparison ended.
enum class ECompareResult {
  kEqual,
  kDifferent,      // a byte differs
  kOtherSize,      // the device file or the desktop file no longer has the size expected
  kDeviceFailed,   // the device file could not be opened, sized or read (deviceError)
  kDesktopFailed,  // the desktop file could not be opened, sized or read (desktopReason)
  kNoMemory,       // the compare buffers could not be had
  kCancelled,      // IsCompareCancelled said so
};

struct SCompareOutcome {
  ECompareResult result = ECompareResult::kEqual;
  uint32_t deviceError = 0;  // CeGetLastError of the device call that failed (0: none given)
  CString desktopReason;     // the desktop's words for its failure
};

// The copy identity of the desktop file entry against the device file of
// entry remote, by their creation times (to within the tolerance of
// IsSameCreationTime): for a volume that keeps creation times. kUnknown when
// the sizes differ.
ECopyIdentity CopyIdentityByTimes(const SFileFindData& desktopEntry, const SFileFindData& remote);

// The copy identity of the desktop file at desktopPath against the device
// file at devicePath, both of size bytes, by their first and last 64 KiB (all
// of a smaller file): for a volume that does not keep creation times. kSame
// when they agree, kOther when they differ, kUnknown when a file has another
// size or cannot be read; *why (may be null) gets how the comparison ended.
ECopyIdentity CopyIdentityByBlocks(IDeviceSession& session, const CString& devicePath, IDesktopFiles& desktop,
                                   const CString& desktopPath, uint64_t size, SCompareOutcome* why = nullptr);

// Compares the device file at devicePath with the desktop file at
// desktopPath, both expected to hold size bytes, byte for byte, reading each
// once from its start in 64 KiB blocks; progress (may be null) hears every
// block and may cancel.
SCompareOutcome CompareWholeCopy(IDeviceSession& session, const CString& devicePath, IDesktopFiles& desktop,
                                 const CString& desktopPath, uint64_t size, IDeviceCompareProgress* progress);
