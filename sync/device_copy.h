#pragma once
// The two file copies between the device and the desktop, run on an open
// session with the copy buffers in hand (the device link opens the session,
// takes the buffers and reports the end, device_link.h). Both resume an
// interrupted copy from what the target file holds; neither keeps state
// between calls.
//
// Download (device file to desktop file): a desktop file of the same name is
// taken for an earlier, unfinished copy of the device file when its creation
// time matches (within two seconds, or whatever it is when its volume does
// not keep creation times), it is not longer, its first 64 KiB agree with the
// device file and it does not end with the completion marker yet. Then the
// copy goes on 1024 bytes before its end when its last 64 KiB agree, or
// starts again from 0 in the same file when they do not (a file as long as
// the device file is moved aside instead). Any other desktop file is moved
// aside under a numbered name (MoveFileAside), never overwritten.
//
// Upload (desktop file to device file): a device file of the same name and
// creation time is resumed 1024 bytes before its end when it is not longer
// than the desktop file and its first and last 64 KiB agree; otherwise it is
// written from 0. A device file of another creation time is left alone
// (COPY_DEVICE_FILE_CONFLICT). Every write must store all its bytes; at the
// end the device file is cut to the desktop file's size, and it must have
// that size and end with the completion marker, so that nothing starts the
// restorer on a broken copy.
//
// Every failure calls OnError with its code (ECopyResult) before the copy
// ends; a cancel (OnProgress false) does not. Partly copied targets stay, so
// that a later copy resumes them. Files and handles are closed on every path.

#include <cstdint>

#include "foundation/string.h"
#include "sync/desktop_files.h"
#include "sync/device_session.h"
#include "sync/link_callbacks.h"
#include "sync/move_aside.h"

inline constexpr uint32_t kCopyBlockSize = 65536;
// A resumed copy writes again this many bytes before the end of the target.
inline constexpr uint64_t kResumeOverlap = 1024;

// Reports one copy to its callback (which may be null).
class CCopyReport {
 public:
  CCopyReport(ICopyFileCallBack* callback, int context) : m_callback(callback), m_context(context) {}
  // OnError (code); returns code. The failure lay elsewhere than on the
  // device (LastCopyFailureCause).
  int Fail(int code);
  // The same for a failed device call, whose CeGetLastError was
  // deviceError.
  int FailOnDevice(int code, uint32_t deviceError);
  // OnProgress (percent); true without a callback.
  bool Progress(int percent);
  // OnFinished (result).
  void Finish(int result);

 private:
  ICopyFileCallBack* m_callback;
  int m_context;
};

// What one copy works with; the two blocks hold kCopyBlockSize bytes each.
struct SCopyJob {
  IDeviceSession& session;
  IDesktopFiles& desktop;
  CDesktopTimeChecks& timeChecks;
  CCopyReport& report;
  uint8_t* deviceBlock;
  uint8_t* desktopBlock;
};

// The download; its result (ECopyResult). OnFinished is the caller's.
int RunDownload(SCopyJob& job, const CString& devicePath, const CString& desktopPath);
// The upload; its result (ECopyResult). OnFinished is the caller's.
int RunUpload(SCopyJob& job, const CString& desktopPath, const CString& devicePath);
