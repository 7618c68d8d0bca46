#pragma once
// CFileCopier: copies one synchronised item's device file into the desktop
// folder and makes the desktop record of the result. The engine's copy
// worker uses one copier for all items of a run:
//   under the lock: Prepare (item, local folder);
//   without it:     Run (forward callback, item index);
//   under the lock: Finish (item, desktop list), appending the record it gives.
// At most one item has a running copier at a time.

#include <atomic>

#include "foundation/string.h"
#include "sync/device_link.h"
#include "sync/file_lists.h"
#include "sync/link_callbacks.h"

// What Prepare found for an item.
enum class ECopyPlan {
  kNotNeeded,    // no device file, or a finished desktop copy of it is there (HasFinishedDesktopCopy)
  kReady,        // the copier holds the paths; Run copies
  kNoFolder,     // no desktop folder is set
  kUnsafeName,   // the device's name cannot be a desktop file name (IsSafeDeviceFileName)
  kPathTooLong,  // the desktop path would be longer than kMaxDesktopPath
};

// The copier's own failures of a download that reported COPY_OK
// (GetFailure), beside the ECopyResult codes: such a copy is no finished
// backup, and the next run copies it again.
enum : int {
  COPY_CHECK_FAILED = 100,  // the finished copy could not be opened to look for its completion marker
  COPY_NOT_FINISHED = 101,  // the copy has no completion marker: the device file was no finished backup
                            // when it was copied (rewritten since the scan)
};

// Whether the desktop file at path, just copied, is a finished backup:
// COPY_OK when it ends with the completion marker, COPY_NOT_FINISHED when it
// does not, COPY_CHECK_FAILED (the desktop's words in reason) when it cannot
// be opened to look.
int CheckFinishedCopy(IDesktopFiles& desktop, const CString& path, CString& reason);

class CFileCopier : public ICopyFileCallBack {
 public:
  // link must outlive the copier.
  explicit CFileCopier(CDeviceLink& link) : m_link(link) {}
  ~CFileCopier() override = default;
  CFileCopier(const CFileCopier&) = delete;
  CFileCopier& operator=(const CFileCopier&) = delete;

  // Whether the item needs a copy into localFolder (the current device's
  // LocalFolder), and whether it can be made. kNotNeeded for no item, an
  // item without a device record, or one whose desktop record is a finished
  // copy of the device file (HasFinishedDesktopCopy); a copy that can never
  // be made (no folder, a device name that cannot be a desktop file name
  // there, or a path too long) says why. kReady: the copier takes the paths
  // and the item shows "Copying".
  ECopyPlan Prepare(CSyncedFile* item, const CString& localFolder);
  // Downloads the prepared file, forwarding the callbacks to forward (may be
  // null) with index as their context. A desktop file that Prepare found to
  // be another file than the device file's copy (GetCopyIdentity kOther) is
  // first moved aside under a numbered name, as the download moves aside a
  // file that is no earlier copy (a failed move is a failed copy,
  // COPY_DESKTOP_TARGET_FAILED, told as the download tells it). True only
  // when the copy reported 0 and the copy on the desktop ends with the
  // completion marker; a copy without it is a failed one
  // (COPY_NOT_FINISHED, COPY_CHECK_FAILED).
  bool Run(ICopyFileCallBack* forward, int index);
  // After Run: the result of the copy's first failure (COPY_OK without one;
  // a cancel is no failure), or the copier's own, and the desktop's own
  // words for it, or what the device said of it
  // (CDeviceLink::LastCopyDeviceReason), taken when it was reported (empty
  // when nothing is known).
  int GetFailure() const { return m_failure; }
  const CString& GetFailureText() const { return m_failureText; }
  // Ends the copy of item (may be null): the copier is reset and the item's
  // running copier cleared. A new desktop record of the target file is made
  // (also after a failed or cancelled copy: it then holds the partial size
  // and is not complete), replaces the item's desktop record (freed and
  // removed from localFiles) and is returned for the caller to append; a
  // finished copy is known as the copy of the item's device file. Null
  // without an item or when the target file is not there.
  CLocalFile* Finish(CSyncedFile* item, CLocalFilesArray& localFiles);

  // The last progress value; written by the copying thread, read by the file
  // list without the lock.
  int GetPercent() const { return m_percent.load(std::memory_order_relaxed); }
  const CString& GetTargetPath() const { return m_target; }
  const CString& GetSourcePath() const { return m_source; }

  bool OnProgress(int percent, int context) override;
  void OnError(int code, int context) override;
  void OnFinished(int code, int context) override;

 private:
  // Moves the desktop file at the target out of the way; false (told as a
  // failed copy) when it stays.
  bool MoveOtherFileAside();

  CDeviceLink& m_link;
  CString m_target;  // desktop
  CString m_source;  // device
  std::atomic<int> m_percent{0};
  ICopyFileCallBack* m_forward = nullptr;
  int m_index = 0;
  bool m_complete = false;  // the last Run copied a finished backup
  bool m_moveAside = false;  // the desktop file in the way is another file
  int m_failure = COPY_OK;
  CString m_failureText;
};
