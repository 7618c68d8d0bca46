// The upload: desktop file to device file, with resume and a check of the
// finished copy.

#include <algorithm>
#include <cstring>
#include <memory>

#include "sync/backup_files.h"
#include "sync/device_copy.h"
#include "sync/device_copy_io.h"

namespace {

class CUpload {
 public:
  explicit CUpload(SCopyJob& job) : m_job(job) {}
  ~CUpload() {
    if (m_device != kDeviceInvalidHandle) m_job.session.CeCloseHandle(m_device);
    m_desktop.reset();
  }
  CUpload(const CUpload&) = delete;
  CUpload& operator=(const CUpload&) = delete;

  int Run(const CString& desktopPath, const CString& devicePath);

 private:
  int OpenDesktop(const CString& desktopPath);
  int OpenDevice(const CString& devicePath);
  int ChooseStart(uint64_t* start);
  int CompareBlocks(uint64_t offset, uint32_t count, bool* equal);
  int CopyFrom(uint64_t start);
  int CheckCopy();
  int Fail(int code) { return m_job.report.Fail(code); }
  // A failure of a device call, with the device's error.
  int DeviceFail(int code) { return m_job.report.FailOnDevice(code, m_job.session.CeGetLastError()); }
  // The same after a helper of device_copy_io.h, or a check after it.
  int DeviceIoFail(int code) { return m_job.report.FailOnDevice(code, LastDeviceIoError()); }

  SCopyJob& m_job;
  std::unique_ptr<IDesktopFile> m_desktop;
  DeviceHandle m_device = kDeviceInvalidHandle;
  uint64_t m_times[3] = {};  // the desktop file's creation, last-access and last-write times
  uint64_t m_desktopSize = 0;
  uint64_t m_deviceSize = 0;
  bool m_existed = false;
};

int CUpload::Run(const CString& desktopPath, const CString& devicePath) {
  if (int result = OpenDesktop(desktopPath)) return result;
  if (int result = OpenDevice(devicePath)) return result;
  uint64_t start = 0;
  if (int result = ChooseStart(&start)) return result;
  if (int result = CopyFrom(start)) return result;
  return CheckCopy();
}

int CUpload::OpenDesktop(const CString& desktopPath) {
  m_desktop = m_job.desktop.OpenRead(desktopPath);
  if (!m_desktop) return Fail(COPY_OPEN_FAILED);
  if (!m_desktop->GetTimes(&m_times[0], &m_times[1], &m_times[2])) return Fail(COPY_SOURCE_FAILED);
  // A device file holds less than 4 GiB: a larger desktop file cannot go.
  if (!m_desktop->GetSize(&m_desktopSize) || (m_desktopSize >> 32) != 0) return Fail(COPY_SOURCE_FAILED);
  return COPY_OK;
}

int CUpload::OpenDevice(const CString& devicePath) {
  // Read access too: the resume checks and the final check read it back.
  m_device = m_job.session.CeCreateFile(devicePath, kDeviceGenericRead | kDeviceGenericWrite, 0,
                                        kDeviceOpenAlways, kDeviceAttrNormal);
  if (m_device == kDeviceInvalidHandle) return DeviceFail(COPY_OPEN_FAILED);
  m_existed = m_job.session.CeGetLastError() == kDeviceErrAlreadyExists;
  if (m_existed) {
    uint64_t creation = 0;
    if (!m_job.session.CeGetFileTime(m_device, &creation, nullptr, nullptr))
      return DeviceFail(COPY_SOURCE_FAILED);
    if (creation != m_times[0]) return Fail(COPY_DEVICE_FILE_CONFLICT);
  } else if (!m_job.session.CeSetFileTime(m_device, &m_times[0], &m_times[1], &m_times[2])) {
    return DeviceFail(COPY_TARGET_FAILED);
  }
  if (!DeviceGetSize(m_job.session, m_device, &m_deviceSize) || (m_deviceSize >> 32) != 0) {
    return DeviceIoFail(COPY_TARGET_FAILED);
  }
  return COPY_OK;
}

int CUpload::CompareBlocks(uint64_t offset, uint32_t count, bool* equal) {
  *equal = true;
  if (count == 0) return COPY_OK;
  if (!DeviceSeek(m_job.session, m_device, offset)) return DeviceIoFail(COPY_TARGET_FAILED);
  if (!m_desktop->Seek(offset)) return Fail(COPY_SOURCE_FAILED);
  if (!DeviceReadExact(m_job.session, m_device, m_job.deviceBlock, count))
    return DeviceIoFail(COPY_TARGET_FAILED);
  if (!DesktopReadExact(*m_desktop, m_job.desktopBlock, count)) return Fail(COPY_SOURCE_FAILED);
  *equal = std::memcmp(m_job.deviceBlock, m_job.desktopBlock, count) == 0;
  return COPY_OK;
}

int CUpload::ChooseStart(uint64_t* start) {
  *start = 0;
  // A new device file, or a longer one, is written from the start.
  if (!m_existed || m_deviceSize > m_desktopSize) return COPY_OK;
  const uint32_t count = uint32_t(std::min<uint64_t>(kCopyBlockSize, m_deviceSize));
  bool equal = true;
  if (int result = CompareBlocks(0, count, &equal)) return result;
  if (!equal) return COPY_OK;
  if (int result = CompareBlocks(m_deviceSize - count, count, &equal)) return result;
  if (equal && m_deviceSize > kResumeOverlap) *start = m_deviceSize - kResumeOverlap;
  return COPY_OK;
}

int CUpload::CopyFrom(uint64_t start) {
  if (!DeviceSeek(m_job.session, m_device, start)) return DeviceIoFail(COPY_TARGET_FAILED);
  if (!m_desktop->Seek(start)) return Fail(COPY_SOURCE_FAILED);
  uint64_t position = start;
  while (position < m_desktopSize) {
    const uint32_t count = uint32_t(std::min<uint64_t>(m_desktopSize - position, kCopyBlockSize));
    if (!DesktopReadExact(*m_desktop, m_job.desktopBlock, count)) return Fail(COPY_SOURCE_FAILED);
    if (!DeviceWriteExact(m_job.session, m_device, m_job.desktopBlock, count))
      return DeviceIoFail(COPY_TARGET_FAILED);
    position += count;
    if (!m_job.report.Progress(CopyPercent(position, m_desktopSize))) return COPY_CANCELLED;
  }
  return COPY_OK;
}

int CUpload::CheckCopy() {
  // The position stands at the desktop file's size: cut what a longer stale
  // device file held beyond it, then read the copy's size and end back.
  if (!DeviceSeek(m_job.session, m_device, m_desktopSize)) return DeviceIoFail(COPY_TARGET_FAILED);
  if (!m_job.session.CeSetEndOfFile(m_device)) return DeviceFail(COPY_TARGET_FAILED);
  uint64_t size = 0;
  if (!DeviceGetSize(m_job.session, m_device, &size) || size != m_desktopSize ||
      !RemoteHasCompletionMarker(&m_job.session, m_device)) {
    return DeviceIoFail(COPY_TARGET_FAILED);
  }
  return COPY_OK;
}

}  // namespace

int RunUpload(SCopyJob& job, const CString& desktopPath, const CString& devicePath) {
  CUpload upload(job);
  return upload.Run(desktopPath, devicePath);
}
