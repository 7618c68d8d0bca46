// The download: device file to desktop file, with resume.

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/path.h"
#include "sync/backup_files.h"
#include "sync/device_copy.h"
#include "sync/device_copy_io.h"

namespace {

// Each step returns COPY_OK or a code that, except for a cancel, has already been reported, so Run
// just passes it up; the chain relies on COPY_OK being 0. The steps share the fields and must keep
// Run's order, because the device file's times and size decide what the desktop file is taken for.
class CDownload {
 public:
  explicit CDownload(SCopyJob& job) : m_job(job) {}
  // The steps return early without cleaning up, so both files are closed here after success,
  // failure and cancel alike.
  ~CDownload() {
    m_desktop.reset();
    if (m_device != kDeviceInvalidHandle) m_job.session.CeCloseHandle(m_device);
  }
  CDownload(const CDownload&) = delete;
  CDownload& operator=(const CDownload&) = delete;

  int Run(const CString& devicePath, const CString& desktopPath);

 private:
  int OpenDevice(const CString& devicePath);
  int OpenDesktop(const CString& desktopPath);
  int ChooseStart(bool* replace, uint64_t* start);
  int CompareBlocks(uint64_t offset, uint32_t count, bool* equal);
  int Replace(const CString& desktopPath);
  int CopyFrom(uint64_t start);
  int Fail(int code) { return m_job.report.Fail(code); }
  // A failure of a device call, with the device's error.
  int DeviceFail(int code) { return m_job.report.FailOnDevice(code, m_job.session.CeGetLastError()); }
  // The same after a helper of device_copy_io.h, or a check after it.
  int DeviceIoFail(int code) { return m_job.report.FailOnDevice(code, LastDeviceIoError()); }

  SCopyJob& m_job;
  DeviceHandle m_device = kDeviceInvalidHandle;
  std::unique_ptr<IDesktopFile> m_desktop;
  uint64_t m_times[3] = {};  // the device file's creation, last-access and last-write times
  uint64_t m_deviceSize = 0;
  uint64_t m_desktopSize = 0;
  // True only makes the desktop file a candidate for resuming; ChooseStart still compares sizes
  // and contents.
  bool m_sameFile = false;
};

int CDownload::Run(const CString& devicePath, const CString& desktopPath) {
  // The device file comes first because OpenDesktop makes a missing desktop file: a device file
  // that cannot be opened then leaves no empty target behind.
  if (int result = OpenDevice(devicePath)) return result;
  if (int result = OpenDesktop(desktopPath)) return result;
  bool replace = false;
  uint64_t start = 0;
  if (int result = ChooseStart(&replace, &start)) return result;
  if (replace) {
    if (int result = Replace(desktopPath)) return result;
    start = 0;
  }
  return CopyFrom(start);
}

int CDownload::OpenDevice(const CString& devicePath) {
  m_device = m_job.session.CeCreateFile(devicePath, kDeviceGenericRead, kDeviceShareRead, kDeviceOpenExisting,
                                        kDeviceAttrNormal);
  if (m_device == kDeviceInvalidHandle) return DeviceFail(COPY_OPEN_FAILED);
  if (!m_job.session.CeGetFileTime(m_device, &m_times[0], &m_times[1], &m_times[2])) {
    return DeviceFail(COPY_SOURCE_FAILED);
  }
  // Device files stay below 4 GiB; a larger size is a failure, not a copy.
  if (!DeviceGetSize(m_job.session, m_device, &m_deviceSize) || (m_deviceSize >> 32) != 0) {
    // For a size of 4 GiB or more the call itself succeeded, so the device error passed on is 0.
    return DeviceIoFail(COPY_SOURCE_FAILED);
  }
  return COPY_OK;
}

int CDownload::OpenDesktop(const CString& desktopPath) {
  bool existed = false;
  m_desktop = m_job.desktop.OpenAlways(desktopPath, &existed);
  if (!m_desktop) return Fail(COPY_DESKTOP_TARGET_FAILED);
  if (existed) {
    uint64_t creation = 0;
    if (!m_desktop->GetTimes(&creation, nullptr, nullptr)) return Fail(COPY_TARGET_FAILED);
    CString folder;
    CString name;
    SplitPath(desktopPath, folder, name);
    // Where the volume does not keep the creation time the copy set, the
    // content checks below decide alone.
    m_sameFile = IsSameCreationTime(creation, m_times[0]) ||
                 !m_job.timeChecks.KeepsCreationTime(m_job.desktop, folder);
  } else {
    // Set before any data is written, so that a copy broken off later already carries the creation
    // time by which the next download recognises it.
    if (!m_desktop->SetTimes(&m_times[0], &m_times[1], &m_times[2])) return Fail(COPY_TARGET_FAILED);
    m_sameFile = true;
  }
  if (!m_desktop->GetSize(&m_desktopSize) || (m_desktopSize >> 32) != 0) return Fail(COPY_TARGET_FAILED);
  return COPY_OK;
}

// Compares count bytes, at most kCopyBlockSize, at the same offset of both files. The answer is in
// equal; the return value only tells whether the reading worked. Both file positions move, which
// is why CopyFrom seeks again.
int CDownload::CompareBlocks(uint64_t offset, uint32_t count, bool* equal) {
  *equal = true;
  if (count == 0) return COPY_OK;
  if (!m_desktop->Seek(offset)) return Fail(COPY_TARGET_FAILED);
  if (!DeviceSeek(m_job.session, m_device, offset)) return DeviceIoFail(COPY_SOURCE_FAILED);
  if (!DeviceReadExact(m_job.session, m_device, m_job.deviceBlock, count))
    return DeviceIoFail(COPY_SOURCE_FAILED);
  if (!DesktopReadExact(*m_desktop, m_job.desktopBlock, count)) return Fail(COPY_TARGET_FAILED);
  *equal = std::memcmp(m_job.deviceBlock, m_job.desktopBlock, count) == 0;
  return COPY_OK;
}

// With 200000 bytes on the desktop and 500000 on the device, bytes 0 to 65535 and 134464 to 199999
// are compared, and the copy resumes at 198976. An empty desktop file passes both comparisons
// without a read.
int CDownload::ChooseStart(bool* replace, uint64_t* start) {
  const uint64_t local = m_desktopSize;
  *replace = !m_sameFile || local > m_deviceSize;
  if (*replace) return COPY_OK;
  const uint32_t count = uint32_t(std::min<uint64_t>(kCopyBlockSize, local));
  bool equal = true;
  if (int result = CompareBlocks(0, count, &equal)) return result;
  // Another first block, or a desktop file that is finished already: not an
  // earlier copy of this device file.
  *replace = !equal || (m_deviceSize > local && HasCompletionMarker(*m_desktop));
  if (*replace) return COPY_OK;
  if (int result = CompareBlocks(local - count, count, &equal)) return result;
  if (equal) {
    *start = local > kResumeOverlap ? local - kResumeOverlap : 0;
    return COPY_OK;
  }
  *replace = local == m_deviceSize;
  if (*replace) return COPY_OK;
  // Emptied rather than just overwritten: if the new copy broke off too, old bytes would follow
  // the new ones and the size would no longer show how far it got.
  if (!m_desktop->Seek(0) || !m_desktop->SetEndOfFile()) return Fail(COPY_TARGET_FAILED);
  *start = 0;
  return COPY_OK;
}

int CDownload::Replace(const CString& desktopPath) {
  // Closed first because the file was opened unshared, and Windows refuses to rename a file held
  // open that way.
  m_desktop.reset();
  if (!MoveFileAside(m_job.desktop, desktopPath)) return Fail(COPY_DESKTOP_TARGET_FAILED);
  // Fails if something has taken the freed name in the meantime, where OpenAlways would open it
  // and the copy would overwrite it.
  m_desktop = m_job.desktop.CreateNew(desktopPath);
  if (!m_desktop) return Fail(COPY_DESKTOP_TARGET_FAILED);
  if (!m_desktop->SetTimes(&m_times[0], &m_times[1], &m_times[2])) return Fail(COPY_TARGET_FAILED);
  return COPY_OK;
}

int CDownload::CopyFrom(uint64_t start) {
  if (!m_desktop->Seek(start)) return Fail(COPY_TARGET_FAILED);
  if (!DeviceSeek(m_job.session, m_device, start)) return DeviceIoFail(COPY_SOURCE_FAILED);
  uint64_t position = start;
  while (position < m_deviceSize) {
    // The last block is cut to what remains: 150000 bytes from 0 go as 65536, 65536 and 18928.
    const uint32_t count = uint32_t(std::min<uint64_t>(m_deviceSize - position, kCopyBlockSize));
    if (!DeviceReadExact(m_job.session, m_device, m_job.deviceBlock, count))
      return DeviceIoFail(COPY_SOURCE_FAILED);
    if (!DesktopWriteExact(*m_desktop, m_job.deviceBlock, count)) return Fail(COPY_TARGET_FAILED);
    position += count;
    // Asked after the block is written, so a cancelled copy keeps it for a later resume. A cancel
    // at the last block still gives COPY_CANCELLED, although all bytes are there.
    if (!m_job.report.Progress(CopyPercent(position, m_deviceSize))) return COPY_CANCELLED;
  }
  return COPY_OK;
}

}  // namespace

int RunDownload(SCopyJob& job, const CString& devicePath, const CString& desktopPath) {
  CDownload download(job);
  return download.Run(devicePath, desktopPath);
}
