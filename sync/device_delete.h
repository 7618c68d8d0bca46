#pragma once
// Deleting a device file within a time limit. The file list's delete
// commands run on the user-interface thread, and a device that stops
// answering (one that hangs while a session is made) must not freeze the
// window: the delete runs on a thread of its own and the caller waits for it
// at most the limit. A delete that was given up on goes on in the
// background until the device answers or goes; a session it gets after that
// deletes nothing, so that the failure the caller reported stays true (only
// a delete already under way when the limit passed may still succeed, which
// the next scan of the lists shows). While it waits, every further delete
// fails at once instead of leaving another thread behind.

#include <cstdint>
#include <memory>

#include "foundation/string.h"
#include "sync/device_session.h"

// What a thread of the link does around its device calls (the Win32 link
// joins a COM apartment there); called with true first, false last. May be
// null.
using DeviceThreadScope = void (*)(bool enter);

// The default limit of one device delete.
inline constexpr uint32_t kDeviceDeleteLimitMs = 5000;

class CDeviceFileDeleter {
 public:
  CDeviceFileDeleter();
  ~CDeviceFileDeleter();
  CDeviceFileDeleter(const CDeviceFileDeleter&) = delete;
  CDeviceFileDeleter& operator=(const CDeviceFileDeleter&) = delete;

  // Opens a session on device (the caller's own reference, which the delete
  // keeps until it ends) and deletes path there, waiting at most limitMs.
  // True only when the file was deleted within the limit. False at once
  // while an earlier delete that was given up on still waits for its device,
  // or when no thread can be made.
  bool Delete(std::unique_ptr<IDeviceRef> device, const CString& path, uint32_t limitMs,
              DeviceThreadScope scope);

 private:
  struct SPending;
  std::shared_ptr<SPending> m_pending;
};
