// The session calls on open files, with the faults of reads and writes.

#include <algorithm>

#include "platform/rapi/sim/sim_device.h"
#include "platform/rapi/sim/sim_session.h"

// Opens files on the simulated device and reads, writes, seeks, sizes and stamps them through
// handles. CeCreateFile puts each new handle in m_files, and the other calls refuse a handle that
// is not there. Reads and writes both go through Transfer, which may wait for a delay or a gate,
// so it takes the lock itself and its callers lock again to record the outcome. Faults are looked
// up by the path behind the handle, which HandleInfo supplies.
uint32_t CSimSession::CeCreateFile(const char16_t* path, uint32_t access, uint32_t share,
                                   uint32_t disposition, uint32_t attributes) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  uint32_t handle = kSimInvalidValue;
  bool existed = false;
  if (Ready(&error)) {
    error =
        path ? m_device->m_files.Open(path, access, share, disposition, attributes, m_id, &handle, &existed)
             : kSimErrPathNotFound;
  }
  if (error == kSimOk) {
    m_files.insert(handle);
    // The open succeeded and the handle is valid; only the last error changes, so callers must
    // judge success by the handle.
    if (existed && (disposition == kSimOpenAlways || disposition == kSimCreateAlways))
      error = kSimErrAlreadyExists;
  }
  Finish("CeCreateFile",
         QuoteSimText(path) + " access " + SimHex(access) + " share " + std::to_string(share) +
             " disposition " + std::to_string(disposition),
         handle, error);
  return handle;
}

// Returns an error code and leaves logging to the caller, which must not hold the device's lock,
// since std::mutex cannot be locked twice by one thread. The state may change during the waits and
// is checked again after them.
uint32_t CSimSession::Transfer(uint32_t handle, bool write, uint8_t* buffer, uint32_t count, uint32_t* done) {
  std::unique_lock<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  SSimHandleInfo info;
  if (!Ready(&error)) return error;
  // A null buffer is accepted when count is 0, as no byte would be touched.
  if (!done || (!buffer && count)) return kSimErrInvalidParameter;
  *done = 0;
  if (!OwnsFile(handle) || !m_device->m_files.HandleInfo(handle, &info)) return kSimErrInvalidHandle;
  // The faults are chosen once, for the block at the position held before any waiting.
  const SSimBlockFaults faults = m_device->m_faults.Block(info.path, write, info.position, count);
  // Tells the waits when to give up. It tests the session through its own variable, so that the
  // outer error stays kSimOk until the result is known.
  auto abort = [&] {
    uint32_t ignored = kSimOk;
    return !Ready(&ignored) || !OwnsFile(handle);
  };
  // The lock is handed over by reference so that the wait can let go of it, which is what allows
  // other calls to run, and even to close this handle, in the meantime.
  bool passed = m_device->Pause(lock, faults.delayMs, abort);
  // Gates are passed in their listed order; after a failed wait the && keeps the remaining ones
  // from being tried.
  for (const std::string& gate : faults.gates) passed = passed && m_device->PassGate(lock, gate, abort);
  // Ready separates the two reasons for giving up: if the session is still usable, the handle must
  // have been closed.
  if (!passed) return Ready(&error) ? kSimErrInvalidHandle : error;  // disconnected, or closed meanwhile
  // Read again because another thread may have moved the position during the wait, and the
  // clipping below has to start from the current one.
  if (!m_device->m_files.HandleInfo(handle, &info)) return kSimErrInvalidHandle;
  // Comes after the delay and the gates, so a failing read still waits first; *done stays 0 and
  // the position is not moved.
  if (faults.readError) return kSimErrReadFault;
  uint32_t allowed = count;
  // With clipAt 1000, position 900 and count 300, only 100 bytes are allowed; from position 1000
  // on, none. The minimum is taken in 64 bits before the cast, so a distance over 4 GiB is not cut
  // down to a small number.
  if (faults.clip) {
    allowed = faults.clipAt > info.position
                  ? static_cast<uint32_t>(std::min<uint64_t>(count, faults.clipAt - info.position))
                  : 0;
  }
  error = write ? m_device->m_files.Write(handle, buffer, allowed, done)
                : m_device->m_files.Read(handle, buffer, allowed, done);
  // The transfer itself has succeeded, so its kSimOk is still returned, and it is the session's
  // next call that meets the lost connection. The lock is given up before Disconnect is called.
  if (error == kSimOk && faults.disconnectAfter) {
    lock.unlock();
    m_device->Disconnect();
  }
  return error;
}

bool CSimSession::CeReadFile(uint32_t handle, void* buffer, uint32_t count, uint32_t* done) {
  uint32_t got = 0;
  // The local count stands in for a null done, which Transfer would refuse. Transfer has released
  // the lock when it returns, so other calls may be logged between the transfer and this call's
  // own entry.
  const uint32_t error = Transfer(handle, false, static_cast<uint8_t*>(buffer), count, done ? done : &got);
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  return Finish("CeReadFile", SimHex(handle) + " " + std::to_string(count), done ? *done : 0, error);
}

bool CSimSession::CeWriteFile(uint32_t handle, const void* data, uint32_t count, uint32_t* done) {
  uint32_t put = 0;
  // The data is only read; the shared transfer takes a mutable pointer.
  auto* bytes = const_cast<uint8_t*>(static_cast<const uint8_t*>(data));
  // The same path as a read, with write set: delays, gates, clipping and disconnection apply here
  // too.
  const uint32_t error = Transfer(handle, true, bytes, count, done ? done : &put);
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  return Finish("CeWriteFile", SimHex(handle) + " " + std::to_string(count), done ? *done : 0, error);
}

uint32_t CSimSession::CeSetFilePointer(uint32_t handle, int32_t distanceLow, int32_t* distanceHigh,
                                       uint32_t method) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  uint64_t position = 0;
  SSimHandleInfo before;
  // The low half goes through uint32_t so that its sign does not spread into the high half: high 1
  // and low -1 give 0x1FFFFFFFF. High -1 and low -16 give -16. Without a high part, low -1 is one
  // byte back, but with high 0 it is 4294967295 forward.
  const int64_t distance = distanceHigh
                               ? static_cast<int64_t>((uint64_t{static_cast<uint32_t>(*distanceHigh)} << 32) |
                                                      static_cast<uint32_t>(distanceLow))
                               : int64_t{distanceLow};
  if (Ready(&error)) {
    if (!OwnsFile(handle) || !m_device->m_files.HandleInfo(handle, &before)) {
      error = kSimErrInvalidHandle;
    } else {
      error = m_device->m_files.Seek(handle, distance, method, &position);
    }
  }
  // Seek has already moved the file by now, so the old position is put back before failing. From
  // 0xFFFFFFF0, a move by 0x20 would reach 0x100000010, whose low half alone would read as 0x10.
  if (error == kSimOk && !distanceHigh && position > 0xFFFFFFFFull) {
    // Without a high part the new position must fit in 32 bits.
    m_device->m_files.Seek(handle, static_cast<int64_t>(before.position), kSimFileBegin, nullptr);
    error = kSimErrInvalidParameter;
  }
  const uint32_t low = error == kSimOk ? static_cast<uint32_t>(position) : kSimInvalidValue;
  // After a failure the caller's high part keeps the distance it passed in.
  if (error == kSimOk && distanceHigh) *distanceHigh = static_cast<int32_t>(position >> 32);
  Finish("CeSetFilePointer", SimHex(handle) + " " + std::to_string(distance) + " " + std::to_string(method),
         low, error);
  return low;
}

uint32_t CSimSession::CeGetFileSize(uint32_t handle, uint32_t* sizeHigh) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  uint64_t size = 0;
  SSimHandleInfo info;
  if (Ready(&error)) {
    if (!OwnsFile(handle) || !m_device->m_files.HandleInfo(handle, &info)) {
      error = kSimErrInvalidHandle;
    } else if ((error = m_device->m_files.GetSize(handle, &size)) == kSimOk &&
               m_device->m_faults.Take(ESimFault::HugeSize, info.path)) {
      size += 1ull << 32;
    }
  }
  const uint32_t low = error == kSimOk ? static_cast<uint32_t>(size) : kSimInvalidValue;
  // Set to 0 on failure, so the caller never reads an old value. The log receives the whole 64-bit
  // size.
  if (sizeHigh) *sizeHigh = error == kSimOk ? static_cast<uint32_t>(size >> 32) : 0;
  Finish("CeGetFileSize", SimHex(handle), size, error);
  return low;
}

bool CSimSession::CeGetFileTime(uint32_t handle, uint64_t* creation, uint64_t* lastAccess,
                                uint64_t* lastWrite) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  SSimHandleInfo info;
  SSimTimes times;
  if (Ready(&error)) {
    if (!OwnsFile(handle) || !m_device->m_files.HandleInfo(handle, &info)) {
      error = kSimErrInvalidHandle;
    } else if (m_device->m_faults.Take(ESimFault::TimeError, info.path)) {
      error = kSimErrGenFailure;
    } else {
      error = m_device->m_files.GetTimes(handle, &times);
    }
  }
  // The caller's variables are written only on success, and a null pointer skips that time.
  if (error == kSimOk) {
    if (creation) *creation = times.creation;
    if (lastAccess) *lastAccess = times.lastAccess;
    if (lastWrite) *lastWrite = times.lastWrite;
  }
  return Finish("CeGetFileTime", SimHex(handle), error == kSimOk, error);
}

bool CSimSession::CeSetFileTime(uint32_t handle, const uint64_t* creation, const uint64_t* lastAccess,
                                const uint64_t* lastWrite) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  if (Ready(&error)) {
    // Null times are passed on as they are, so their meaning is decided by SetTimes.
    error = OwnsFile(handle) ? m_device->m_files.SetTimes(handle, creation, lastAccess, lastWrite)
                             : kSimErrInvalidHandle;
  }
  return Finish("CeSetFileTime", SimHex(handle), error == kSimOk, error);
}

bool CSimSession::CeSetEndOfFile(uint32_t handle) {
  std::lock_guard<std::mutex> lock(m_device->m_mutex);
  uint32_t error = kSimOk;
  // Takes no size: the handle is all that SetEnd gets.
  if (Ready(&error)) error = OwnsFile(handle) ? m_device->m_files.SetEnd(handle) : kSimErrInvalidHandle;
  return Finish("CeSetEndOfFile", SimHex(handle), error == kSimOk, error);
}
