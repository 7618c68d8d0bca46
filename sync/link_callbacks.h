#pragma once
// What the device link tells its listeners, and the progress callback and
// result codes of its two file copies. The device link (CRAPIManager) names
// them CRAPIManager::IDeviceCallBack and CRAPIManager::ICopyFileCallBack.

#include <cstdint>

// Hears the device come and go. Called on the user-interface thread; an
// implementation only posts a message and returns.
class IDeviceCallBack {
 public:
  virtual ~IDeviceCallBack() = default;
  virtual void OnConnected() = 0;
  virtual void OnDisconnected() = 0;
};

// Results of DownloadFile and UploadFile, also passed to OnError and
// OnFinished. Download: device file to desktop file; upload: the reverse.
enum ECopyResult : int {
  COPY_OK = 0,
  COPY_NO_DEVICE = 1,               // no device, not connected, or no session
  COPY_DESKTOP_TARGET_FAILED = 2,   // download: desktop file not opened or created, or not moved aside
  COPY_OPEN_FAILED = 3,             // the source, or (upload) the device file, could not be opened
  COPY_DEVICE_FILE_CONFLICT = 4,    // upload: a device file of another creation time is there
  COPY_SOURCE_FAILED = 5,           // reading the source (its times, size, position or data) failed
  COPY_TARGET_FAILED = 6,           // the target failed (times, size, position, truncation, writing, check)
  COPY_NO_MEMORY = 7,               // the copy buffers could not be had
  COPY_CANCELLED = 8,               // OnProgress returned false
};

// Where the last failure told by a copy on the calling thread lay: in a
// device call (onDevice, with what the device's CeGetLastError gave then, 0
// when it gave nothing), or elsewhere (the desktop, the buffers, no device).
// Read in OnError, before the thread's next copy replaces it.
struct SCopyFailureCause {
  bool onDevice = false;
  uint32_t deviceError = 0;
};
SCopyFailureCause LastCopyFailureCause();

// Progress and outcome of one copy, called on the copying thread. context is
// the number the caller gave the copy, handed back unchanged.
class ICopyFileCallBack {
 public:
  virtual ~ICopyFileCallBack() = default;
  // After every block, with the whole percentage copied; false cancels.
  virtual bool OnProgress(int percent, int context) = 0;
  // Once for every failure, before the copy ends (not for a cancel).
  virtual void OnError(int code, int context) = 0;
  // Exactly once at the end, with the final result.
  virtual void OnFinished(int code, int context) = 0;
};
