/*
 * Turns device and desktop file calls into steps that either move the exact count or fail, and
 * passes a copy's progress, failures and end to its callback. Two records per thread carry the
 * reason for a failure: each device helper overwrites t_ioError, and the copies hand that value to
 * FailOnDevice, which keeps it in t_lastCause. LastDeviceIoError must therefore be read before the
 * next device helper runs on the thread.
 */
#include "sync/device_copy_io.h"

#include "sync/device_copy.h"

namespace {

thread_local uint32_t t_ioError = 0;

// ok, with the device's error kept when the call itself failed (a short
// transfer of a call that succeeded has none).
bool KeepIoError(IDeviceSession& session, bool called, bool ok) {
  t_ioError = called ? 0 : session.CeGetLastError();
  return ok;
}

}  // namespace

uint32_t LastDeviceIoError() {
  return t_ioError;
}

bool DeviceSeek(IDeviceSession& session, DeviceHandle file, uint64_t offset) {
  int32_t high = int32_t(uint32_t(offset >> 32));
  const uint32_t low = session.CeSetFilePointer(file, int32_t(uint32_t(offset)), &high, kDeviceFileBegin);
  // The low half of a valid position can equal kDeviceInvalidValue too, so only a nonzero device
  // error makes it a failure.
  t_ioError = low == kDeviceInvalidValue ? session.CeGetLastError() : 0;
  return t_ioError == 0;
}

bool DeviceGetSize(IDeviceSession& session, DeviceHandle file, uint64_t* size) {
  uint32_t high = 0;
  const uint32_t low = session.CeGetFileSize(file, &high);
  t_ioError = low == kDeviceInvalidValue ? session.CeGetLastError() : 0;
  if (t_ioError != 0) return false;
  *size = (uint64_t(high) << 32) | low;
  return true;
}

bool DeviceReadExact(IDeviceSession& session, DeviceHandle file, void* buffer, uint32_t count) {
  uint32_t done = 0;
  const bool called = session.CeReadFile(file, buffer, count, &done);
  return KeepIoError(session, called, called && done == count);
}

bool DeviceWriteExact(IDeviceSession& session, DeviceHandle file, const void* data, uint32_t count) {
  uint32_t done = 0;
  const bool called = session.CeWriteFile(file, data, count, &done);
  return KeepIoError(session, called, called && done == count);
}

bool DesktopReadExact(IDesktopFile& file, void* buffer, uint32_t count) {
  uint32_t done = 0;
  return file.Read(buffer, count, &done) && done == count;
}

bool DesktopWriteExact(IDesktopFile& file, const void* data, uint32_t count) {
  uint32_t done = 0;
  return file.Write(data, count, &done) && done == count;
}

// Rounding down keeps 100 for the finished copy: 65536 of 150000 gives 43.
int CopyPercent(uint64_t done, uint64_t total) {
  if (total == 0) return 100;
  // Sizes stay far below 2^57, so done * 100 does not overflow.
  return int(done * 100 / total);
}

namespace {

thread_local SCopyFailureCause t_lastCause;

}  // namespace

SCopyFailureCause LastCopyFailureCause() {
  return t_lastCause;
}

int CCopyReport::Fail(int code) {
  // Cleared so that the cause of an earlier device failure on this thread is not taken for this
  // one's. It is done before OnError, so the callback already sees the right cause.
  t_lastCause = SCopyFailureCause();
  if (m_callback) m_callback->OnError(code, m_context);
  return code;
}

int CCopyReport::FailOnDevice(int code, uint32_t deviceError) {
  t_lastCause.onDevice = true;
  t_lastCause.deviceError = deviceError;
  if (m_callback) m_callback->OnError(code, m_context);
  return code;
}

bool CCopyReport::Progress(int percent) {
  // A false answer leaves t_lastCause as it was, since a cancel is not a failure.
  return !m_callback || m_callback->OnProgress(percent, m_context);
}

void CCopyReport::Finish(int result) {
  if (m_callback) m_callback->OnFinished(result, m_context);
}
