// The device operations over the current device's holder.

#include "sync/device_link.h"

#include <atomic>
#include <cstdlib>

#include "sync/device_copy.h"
#include "sync/device_folders.h"
#include "sync/device_paths.h"
#include "sync/device_registry.h"
#include "sync/folder_scans.h"
#include "sync/sync_reasons.h"

namespace {

// The device's temporary folder; the buffer grows once when the first room
// (MAX_PATH with its terminator) is too small.
bool ReadTempPath(IDeviceSession& session, CString& out) {
  uint32_t room = 261;
  for (int attempt = 0; attempt < 2; ++attempt) {
    char16_t* buffer = out.GetBuffer(int(room));
    if (!buffer) return false;
    const uint32_t length = session.CeGetTempPath(room, buffer);
    // A length equal to room does not count as fitting, as the terminator needs a place too. An
    // answer of 300 to the first room of 261 makes the second room 301, which holds up to 300
    // characters.
    const bool fits = length > 0 && length < room;
    // Each GetBuffer is closed before the string is used or the buffer asked for again; the length
    // 0 leaves out empty after a failed attempt.
    out.ReleaseBuffer(fits ? int(length) : 0);
    if (fits) return true;
    // The size comes from the device, so the bound keeps a wild number from driving the next
    // allocation.
    if (length == 0 || length > 32768) return false;
    room = length + 1;
  }
  return false;
}

}  // namespace

// m_own stays empty and m_shared refers to the record of the link given. A view made from a view
// copies the same m_link and m_shared, so it leads back to the first link and differs only in its
// identifier.
CDeviceLink::CDeviceLink(CDeviceLink& link, const SJyxGuid& id)
    : m_source(link.m_source),
      m_desktop(link.m_desktop),
      m_link(link.m_link),
      m_shared(link.m_shared),
      m_oneDevice(true),
      m_deviceId(id) {}

std::shared_ptr<IDeviceRef> CDeviceLink::TakeDevice(EDeviceNeed need) {
  bool connected = false;
  std::shared_ptr<IDeviceRef> device =
      m_oneDevice ? TakeViewDevice(&connected) : m_source.TakeDeviceRef(&connected);
  if (!device) return nullptr;
  if (need != EDeviceNeed::Held && !connected) return nullptr;
  // The status comes last because asking for it may wait on the device, while the flag is already
  // known.
  if (need == EDeviceNeed::ConnectedNow && StatusWithinLimit(device) != 1) return nullptr;
  return device;
}

std::shared_ptr<IDeviceRef> CDeviceLink::TakeViewDevice(bool* connected) {
  bool known = false;
  std::shared_ptr<IDeviceRef> device = m_source.TakeDeviceRefOf(m_deviceId, connected, &known);
  // When the holder knows which device it has, its answer is final, null included, and the device
  // itself is not asked.
  if (known) return device;
  device = m_source.TakeDeviceRef(connected);
  CDeviceInfo identity;
  if (device && IdentityWithinLimit(device, identity) && IsEqualGuid(identity.DeviceId, m_deviceId))
    return device;
  *connected = false;
  return nullptr;
}

uint32_t CDeviceLink::DeviceObjectLimitMs() {
  // Without a waiter the session call limit applies on every thread, as nothing then tells the
  // user-interface thread apart.
  IDeviceCallWaiter* waiter = m_shared.callWaiter;
  return waiter && waiter->WaitsOnThisThread() ? m_shared.callLimitMs : m_shared.sessionCallLimitMs;
}

int CDeviceLink::StatusWithinLimit(const std::shared_ptr<IDeviceRef>& device) {
  // The call may outlive this one (a device that does not answer).
  auto status = std::make_shared<std::atomic<int>>(0);
  // The work returns true whatever the status is, so Done means only that the device answered. The
  // status itself is judged by TakeDevice, and 0 stands for no answer.
  const EDeviceAnswer answer = m_shared.calls.AskDevice(
      device,
      [status](IDeviceRef& asked) {
        status->store(asked.GetConnectionStatus());
        return true;
      },
      DeviceObjectLimitMs(), m_shared.callWaiter);
  return answer == EDeviceAnswer::Done ? status->load() : 0;
}

bool CDeviceLink::IdentityWithinLimit(const std::shared_ptr<IDeviceRef>& device, CDeviceInfo& out) {
  // A record of the call's own, read only once the call has answered.
  auto identity = std::make_shared<CDeviceInfo>();
  const EDeviceAnswer answer = m_shared.calls.AskDevice(
      device, [identity](IDeviceRef& asked) { return asked.GetIdentity(*identity); }, DeviceObjectLimitMs(),
      m_shared.callWaiter);
  if (answer != EDeviceAnswer::Done) return false;
  // The identity fields are copied one by one so that the other fields of out, which come from the
  // device registry, keep their values.
  out.DeviceId = identity->DeviceId;
  out.VersionMajor = identity->VersionMajor;
  out.VersionMinor = identity->VersionMinor;
  out.Name = identity->Name;
  out.Platform = identity->Platform;
  return true;
}

std::unique_ptr<IBoundedSession> CDeviceLink::OpenBoundedSession(std::shared_ptr<IDeviceRef> device) {
  if (!device) return nullptr;
  return m_shared.calls.OpenSession(std::move(device), m_shared.sessionCallLimitMs, m_shared.callWaiter);
}

// A null from TakeDevice passes through OpenBoundedSession as null, so callers have one result to
// test for both a missing device and a missing session.
std::unique_ptr<IDeviceSession> CDeviceLink::OpenDeviceSession(EDeviceNeed need) {
  return OpenBoundedSession(TakeDevice(need));
}

bool CDeviceLink::IsDeviceConnected() {
  return TakeDevice(EDeviceNeed::ConnectedNow) != nullptr;
}

// On a link this does not ask the device anything. On a view it may still wait, when the holder
// does not know whose device it holds and the identity has to be asked for.
bool CDeviceLink::HoldsConnectedDevice() {
  return TakeDevice(EDeviceNeed::Connected) != nullptr;
}

bool CDeviceLink::HoldsAnotherDevice() {
  if (!m_oneDevice) return false;
  bool connected = false;
  std::shared_ptr<IDeviceRef> held = m_source.TakeDeviceRef(&connected);
  if (!held || !connected) return false;
  bool known = false;
  bool ownConnected = false;
  // A reference here means that the view's own device is held, so no other one is, whatever
  // ownConnected says.
  if (m_source.TakeDeviceRefOf(m_deviceId, &ownConnected, &known)) return false;
  if (known) return true;
  // Only a device that tells another identifier is another: one that does
  // not answer may well be the view's.
  CDeviceInfo identity;
  return IdentityWithinLimit(held, identity) && !IsEqualGuid(identity.DeviceId, m_deviceId);
}

bool CDeviceLink::GetDeviceInfo(CDeviceInfo& out) {
  std::shared_ptr<IDeviceRef> device = TakeDevice(EDeviceNeed::Connected);
  if (!device || !IdentityWithinLimit(device, out)) return false;
  // The reference is given away here, so the identity has to be read before this. That order also
  // leaves the identity in out when no session opens.
  std::unique_ptr<IBoundedSession> session = OpenBoundedSession(std::move(device));
  if (!session) return false;
  ReadDeviceFacts(*session, out);
  // Facts the device stopped answering about are no reading of the device.
  return !session->WasGivenUp();
}

CString CDeviceLink::GetDeviceInstallDir() {
  std::unique_ptr<IDeviceSession> session = OpenDeviceSession(EDeviceNeed::ConnectedNow);
  return session ? ReadDeviceInstallDir(*session) : CString(kDefaultDeviceInstallDir);
}

CString CDeviceLink::GetDeviceBackupProgramPath() {
  return JoinDevicePath(GetDeviceInstallDir(), kDeviceBackupProgram);
}

CString CDeviceLink::GetDeviceRestoreProgramPath() {
  return JoinDevicePath(GetDeviceInstallDir(), kDeviceRestoreProgram);
}

bool CDeviceLink::IsDeviceIdle() {
  std::unique_ptr<IDeviceSession> session = OpenDeviceSession(EDeviceNeed::ConnectedNow);
  if (!session) return false;
  CString temp;
  // Anything that keeps the lock from being checked counts as busy: no session, no temporary
  // folder or an unexpected error gives false.
  if (!ReadTempPath(*session, temp)) return false;
  const CString lock = JoinDevicePath(temp, kDeviceLockFileName);
  // A running device program holds the file open, so the delete fails; one
  // left by a program that has ended goes.
  session->CeDeleteFile(lock);
  if (session->CeGetFileAttributes(lock) != kDeviceInvalidValue) return false;
  // Only "not there" counts: a call that failed for another reason says
  // nothing about the lock.
  const uint32_t error = session->CeGetLastError();
  return error == kDeviceErrFileNotFound || error == kDeviceErrPathNotFound;
}

bool CDeviceLink::StartProgram(const CString& program, const char16_t* sw, const CString& devicePath) {
  CString commandLine;
  // The command line is made first, so a path that cannot be quoted costs no session.
  if (!MakeDeviceCommandLine(sw, devicePath, commandLine)) return false;
  std::unique_ptr<IDeviceSession> session = OpenDeviceSession(EDeviceNeed::Held);
  return session && session->CeCreateProcess(program, commandLine);
}

// The program path is looked up in a session of its own, which has ended before StartProgram opens
// the next. The lookup needs status 1 but the start needs only a held device, so with another
// status the program is still tried, in the default install folder.
bool CDeviceLink::StartFullBackup(const CString& devicePath) {
  return StartProgram(GetDeviceBackupProgramPath(), kFullBackupSwitch, devicePath);
}

bool CDeviceLink::StartExternalOpen(const CString& devicePath) {
  return StartProgram(GetDeviceRestoreProgramPath(), kExternalOpenSwitch, devicePath);
}

// False also covers a missing session and a failed call, so it does not prove that the file is
// gone.
bool CDeviceLink::RemoteFileExists(const CString& path) {
  std::unique_ptr<IDeviceSession> session = OpenDeviceSession(EDeviceNeed::Held);
  return session && session->CeGetFileAttributes(path) != kDeviceInvalidValue;
}

bool CDeviceLink::DeleteDeviceRegValue(const CString& key, const CString& name) {
  std::unique_ptr<IDeviceSession> session = OpenDeviceSession(EDeviceNeed::Held);
  if (!session) return false;
  // The key is built on the session and declared after it, so it is destroyed first, while the
  // session still exists. The two registry reads below keep the same order.
  CDeviceRegKey opened(*session);
  return opened.Open(key) && opened.DeleteValue(name);
}

bool CDeviceLink::ReadDeviceRegDword(const CString& key, const CString& name, uint32_t& out) {
  std::unique_ptr<IDeviceSession> session = OpenDeviceSession(EDeviceNeed::Held);
  if (!session) return false;
  CDeviceRegKey opened(*session);
  return opened.Open(key) && opened.QueryDword(name, out);
}

bool CDeviceLink::ReadDeviceRegString(const CString& key, const CString& name, CString& out) {
  // Emptied before the first return, so an old text cannot pass for a value when no session opens.
  out.Empty();
  std::unique_ptr<IDeviceSession> session = OpenDeviceSession(EDeviceNeed::Held);
  if (!session) return false;
  CDeviceRegKey opened(*session);
  return opened.Open(key) && opened.QueryString(name, out);
}

bool CDeviceLink::DeleteDeviceFile(const CString& path) {
  if (path.IsEmpty()) return false;
  // path is copied into the work, which may still be running after this call has stopped waiting.
  return RunWithinLimit([path](IDeviceSession& session) { return session.CeDeleteFile(path); }) ==
         EDeviceAnswer::Done;
}

// For a link, m_link is the link itself, so this test keeps the call from recursing without end. A
// view passes the call to its link, where an override of this virtual method is reached.
CString CDeviceLink::DeviceErrorWords(uint32_t error) {
  // A view speaks with the words of the link it was made of.
  return &m_link != this ? m_link.DeviceErrorWords(error) : CString();
}

CString CDeviceLink::LastCopyDeviceReason() {
  const SCopyFailureCause cause = LastCopyFailureCause();
  return cause.onDevice ? DescribeDeviceError(cause.deviceError, DeviceErrorWords(cause.deviceError))
                        : CString();
}

EDeviceAnswer CDeviceLink::RunWithinLimit(DeviceWork work) {
  // For a view this step may itself wait for the device to tell its identity, before the limit of
  // the work below begins.
  std::shared_ptr<IDeviceRef> device = TakeDevice(EDeviceNeed::Held);
  // Not reached because the device does not answer (a view asks the device
  // who it is): no answer, not a missing device.
  if (!device && m_shared.calls.HasCallsGivenUp()) return EDeviceAnswer::NoAnswer;
  // A null device is passed on as well when no call is given up on, so the answer for a missing
  // device is left to Run.
  return m_shared.calls.Run(std::move(device), std::move(work), m_shared.callLimitMs, m_shared.callWaiter);
}

bool CDeviceLink::ScanRemoteFolder(CJyxLock& lock, CRemoteFilesArray& files, const CString& folder,
                                   std::vector<CString>* refused) {
  std::unique_ptr<IBoundedSession> session = OpenBoundedSession(TakeDevice(EDeviceNeed::Connected));
  if (!session) return false;
  // The lock is only handed on, not taken here, so this method does not hold it while the session
  // opens.
  ScanRemoteFolderOn(*session, lock, files, folder, refused);
  // A scan the device stopped answering in saw only part of the folder.
  return !session->WasGivenUp();
}

int CDeviceLink::DownloadFile(const CString& devicePath, const CString& desktopPath, int context,
                              ICopyFileCallBack* callback) {
  return RunCopy(true, devicePath, desktopPath, context, callback);
}

int CDeviceLink::UploadFile(const CString& desktopPath, const CString& devicePath, int context,
                            ICopyFileCallBack* callback) {
  return RunCopy(false, desktopPath, devicePath, context, callback);
}

int CDeviceLink::RunCopy(bool download, const CString& from, const CString& to, int context,
                         ICopyFileCallBack* callback) {
  CCopyReport report(callback, context);
  // Two blocks for both copies: the upload compares blocks when it resumes.
  uint8_t* blocks = static_cast<uint8_t*>(std::malloc(2 * size_t(kCopyBlockSize)));
  // The session lives until this method returns, so it is still open when Finish is called.
  std::unique_ptr<IDeviceSession> session = OpenDeviceSession(EDeviceNeed::ConnectedNow);
  int result = COPY_OK;
  // The device is tested before the memory, so COPY_NO_DEVICE is reported when both are missing.
  if (!session) {
    result = report.Fail(COPY_NO_DEVICE);
  } else if (!blocks) {
    result = report.Fail(COPY_NO_MEMORY);
  } else {
    // The one allocation is split in two: the first block starts at blocks, the second
    // kCopyBlockSize bytes further. The job borrows the session, the report and both blocks, so it
    // must end before they do, which its scope ensures.
    SCopyJob job{*session, m_desktop, m_shared.timeChecks, report, blocks, blocks + kCopyBlockSize};
    result = download ? RunDownload(job, from, to) : RunUpload(job, from, to);
  }
  // There is no return between the allocation and this line, so each branch gets here; freeing
  // null does nothing, which covers the branch without memory.
  std::free(blocks);
  // Failures come here too, so Finish is called once for a copy that never began as well as for
  // one that ran.
  report.Finish(result);
  return result;
}
