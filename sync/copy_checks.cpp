// The copy identity checks and the whole comparison of a device file with
// its desktop copy.

#include "sync/copy_checks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sync/device_copy.h"
#include "sync/device_copy_io.h"
#include "sync/move_aside.h"

namespace {

// The two open files and the two blocks of one comparison.
class CComparison {
 public:
  // Keeps references only: session and desktop must outlive the comparison.
  CComparison(IDeviceSession& session, IDesktopFiles& desktop) : m_session(session), m_desktop(desktop) {}
  // Cleans up after an Open that stopped at any step: each member starts out empty, and freeing a
  // null block does nothing.
  ~CComparison() {
    m_desktopFile.reset();
    if (m_device != kDeviceInvalidHandle) m_session.CeCloseHandle(m_device);
    std::free(m_blocks);
  }
  CComparison(const CComparison&) = delete;
  CComparison& operator=(const CComparison&) = delete;

  // Opens both files, each of which must hold size bytes.
  bool Open(const CString& devicePath, const CString& desktopPath, uint64_t size);
  // Compares count bytes from offset on, block by block; progress (may be
  // null) hears the percent of total after every block.
  bool Compare(uint64_t offset, uint64_t count, uint64_t total, IDeviceCompareProgress* progress);

  const SCompareOutcome& Outcome() const { return m_outcome; }

 private:
  // Records how the comparison ended and returns false, so a failing step can return it directly.
  // The outcome starts as kEqual, so a run that never comes here counts as equal.
  bool End(ECompareResult result) {
    m_outcome.result = result;
    return false;
  }
  bool DeviceFailed() {
    // For failures of the Device helpers; a failed CeCreateFile in Open takes its error from the
    // session instead.
    m_outcome.deviceError = LastDeviceIoError();
    return End(ECompareResult::kDeviceFailed);
  }
  bool DesktopFailed() {
    m_outcome.desktopReason = m_desktop.LastErrorText();
    return End(ECompareResult::kDesktopFailed);
  }

  IDeviceSession& m_session;
  IDesktopFiles& m_desktop;
  DeviceHandle m_device = kDeviceInvalidHandle;
  std::unique_ptr<IDesktopFile> m_desktopFile;
  // One allocation for both blocks: the device's first, the desktop's kCopyBlockSize further on.
  uint8_t* m_blocks = nullptr;
  SCompareOutcome m_outcome;
};

bool CComparison::Open(const CString& devicePath, const CString& desktopPath, uint64_t size) {
  // An allocation that fails gives null here and not an exception, and so can be reported as
  // kNoMemory.
  m_blocks = static_cast<uint8_t*>(std::malloc(2 * size_t(kCopyBlockSize)));
  if (!m_blocks) return End(ECompareResult::kNoMemory);
  m_device = m_session.CeCreateFile(devicePath, kDeviceGenericRead, kDeviceShareRead, kDeviceOpenExisting,
                                    kDeviceAttrNormal);
  if (m_device == kDeviceInvalidHandle) {
    m_outcome.deviceError = m_session.CeGetLastError();
    return End(ECompareResult::kDeviceFailed);
  }
  uint64_t deviceSize = 0;
  if (!DeviceGetSize(m_session, m_device, &deviceSize)) return DeviceFailed();
  m_desktopFile = m_desktop.OpenRead(desktopPath);
  if (!m_desktopFile) return DesktopFailed();
  uint64_t desktopSize = 0;
  if (!m_desktopFile->GetSize(&desktopSize)) return DesktopFailed();
  // Either changed since it was listed.
  if (deviceSize != size || desktopSize != size) return End(ECompareResult::kOtherSize);
  return true;
}

// Needs an Open that returned true. It seeks both files first, so it can be called again for
// another range, as the block check does.
bool CComparison::Compare(uint64_t offset, uint64_t count, uint64_t total, IDeviceCompareProgress* progress) {
  if (!m_desktopFile->Seek(offset)) return DesktopFailed();
  if (!DeviceSeek(m_session, m_device, offset)) return DeviceFailed();
  uint8_t* const deviceBlock = m_blocks;
  uint8_t* const desktopBlock = m_blocks + kCopyBlockSize;
  // 150000 bytes take blocks of 65536, 65536 and 18928. A count of 0 reads nothing and returns
  // true, so two empty files are equal.
  for (uint64_t done = 0; done < count;) {
    if (progress && progress->IsCompareCancelled()) return End(ECompareResult::kCancelled);
    // The minimum is taken in 64 bits; narrowing first would cut a count of 4 GiB or more.
    const uint32_t block = uint32_t(std::min<uint64_t>(count - done, kCopyBlockSize));
    if (!DeviceReadExact(m_session, m_device, deviceBlock, block)) return DeviceFailed();
    if (!DesktopReadExact(*m_desktopFile, desktopBlock, block)) return DesktopFailed();
    if (std::memcmp(deviceBlock, desktopBlock, block) != 0) return End(ECompareResult::kDifferent);
    done += block;
    // The percent is of the whole file, so offset is added to what this call has done.
    if (progress) progress->OnCompareProgress(CopyPercent(offset + done, total));
  }
  return true;
}

}  // namespace

ECopyIdentity CopyIdentityByTimes(const SFileFindData& desktopEntry, const SFileFindData& remote) {
  // Equal times say nothing about files of different sizes, so the times are not looked at.
  if (desktopEntry.size != remote.size) return ECopyIdentity::kUnknown;
  return IsSameCreationTime(desktopEntry.creationTime, remote.creationTime) ? ECopyIdentity::kSame
                                                                            : ECopyIdentity::kOther;
}

ECopyIdentity CopyIdentityByBlocks(IDeviceSession& session, const CString& devicePath, IDesktopFiles& desktop,
                                   const CString& desktopPath, uint64_t size, SCompareOutcome* why) {
  CComparison comparison(session, desktop);
  // Never more than size, so size - count below cannot wrap. A file of 100 KiB is compared from 0
  // and again from 36 KiB, 64 KiB each time.
  const uint64_t count = std::min<uint64_t>(kCopyBlockSize, size);
  // The last block overlaps the first in a file under 128 KiB; it is read
  // again rather than cut.
  const bool equal = comparison.Open(devicePath, desktopPath, size) &&
                     comparison.Compare(0, count, size, nullptr) &&
                     comparison.Compare(size - count, count, size, nullptr);
  // Filled on every path, also when the blocks agree.
  if (why) *why = comparison.Outcome();
  if (equal) return ECopyIdentity::kSame;
  // Only a byte that differs proves another file. A changed size, a failed read or a lack of
  // memory leaves the question open.
  return comparison.Outcome().result == ECompareResult::kDifferent ? ECopyIdentity::kOther
                                                                   : ECopyIdentity::kUnknown;
}

SCompareOutcome CompareWholeCopy(IDeviceSession& session, const CString& devicePath, IDesktopFiles& desktop,
                                 const CString& desktopPath, uint64_t size,
                                 IDeviceCompareProgress* progress) {
  CComparison comparison(session, desktop);
  // When Open fails, the outcome already holds the reason and is returned as it is.
  if (comparison.Open(devicePath, desktopPath, size)) {
    if (progress) progress->OnCompareProgress(0);
    // The return value is not needed, as the outcome records a difference, a failure or a cancel.
    comparison.Compare(0, size, size, progress);
  }
  return comparison.Outcome();
}
