// The session calls of CWireSession: each one request and one answer.

#include <cstring>

#include "platform/rapi/wire/wire_client.h"

namespace {

// The answer of a failed call when the host is gone.
constexpr uint32_t kLost = kSimErrNotConnected;

}  // namespace

// The way to the host for every call below. It takes the last error off the front of the frame and
// gives the rest as the answer; false means there is no answer to decode.
bool CWireSession::Call(const CWireWriter& request, std::vector<uint8_t>* answer) {
  std::vector<uint8_t> frame;
  // A frame too short to hold the four bytes of the last error is treated like a lost connection.
  if (!m_connection->Call(request, &frame) || frame.size() < 4) {
    m_lastErrors.Set(kLost);
    return false;
  }
  CWireReader in(frame);
  // Set before the rest is decoded. If a method then finds its answer malformed, it returns its
  // failure value while the host's last error stays in place.
  m_lastErrors.Set(in.U32());
  // Skips the last error: a kOpSize frame of 12 bytes leaves 8, the two halves of the size.
  answer->assign(frame.begin() + 4, frame.end());
  return true;
}

// Tells two failures apart: no answer gives kSimHrNotConnected, an answer of the wrong length
// gives kSimHrFail.
uint32_t CWireSession::HrCall(EWireOp op) {
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(op), &answer)) return kSimHrNotConnected;
  CWireReader in(answer);
  const uint32_t hr = in.U32();
  return in.Done() ? hr : kSimHrFail;
}

uint32_t CWireSession::CeRapiInit() {
  return HrCall(kOpRapiInit);
}
uint32_t CWireSession::CeRapiUninit() {
  return HrCall(kOpRapiUninit);
}

uint32_t CWireSession::CeRegOpenKeyEx(uint32_t key, const char16_t* subKey, uint32_t* result) {
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(kOpRegOpen).U32(key).Text(subKey), &answer)) return kLost;
  CWireReader in(answer);
  const uint32_t status = in.U32();
  const uint32_t opened = in.U32();
  // Nothing is stored for the caller until the whole answer has proved to have the right length.
  // The other calls keep to the same order.
  if (!in.Done()) return kLost;
  // Stored whatever the status is; the host sends 0 when the call opened nothing and left the key
  // unset.
  if (result) *result = opened;
  return status;
}

uint32_t CWireSession::CeRegCreateKeyEx(uint32_t key, const char16_t* subKey, uint32_t* result,
                                        uint32_t* disposition) {
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(kOpRegCreate).U32(key).Text(subKey), &answer)) return kLost;
  CWireReader in(answer);
  const uint32_t status = in.U32();
  const uint32_t opened = in.U32();
  const uint32_t how = in.U32();
  if (!in.Done()) return kLost;
  if (result) *result = opened;
  // Unlike the key, the disposition is left as it was when the call fails.
  if (disposition && status == kSimOk) *disposition = how;
  return status;
}

uint32_t CWireSession::CeRegQueryValueEx(uint32_t key, const char16_t* name, uint32_t* type, uint8_t* data,
                                         uint32_t* size) {
  // Tells the host which pointers the caller gave, as the pointers themselves can't travel. Asking
  // for type and size without data gives 1 + 4 = 5.
  const uint8_t wants = (type ? 1 : 0) | (data ? 2 : 0) | (size ? 4 : 0);
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(kOpRegQuery).U32(key).Text(name).U8(wants).U32(size ? *size : 0), &answer)) {
    return kLost;
  }
  CWireReader in(answer);
  const uint32_t status = in.U32();
  const uint32_t valueType = in.U32();
  const uint32_t valueSize = in.U32();
  const std::string bytes = in.Bytes();
  // Refuses bytes that the caller has no place for: no buffer, no size, or more than *size. This
  // must come before *size is overwritten below, as it still holds the room in the buffer here.
  if (!in.Done() || (!bytes.empty() && (!data || !size || bytes.size() > *size))) return kLost;
  if (type && (status == kSimOk || status == kSimErrMoreData)) *type = valueType;
  // Also set when the buffer was too small, so that the caller can try again with enough room: for
  // a value of 4 bytes and room for 2, *size becomes 4 and no data is copied.
  if (size && (status == kSimOk || status == kSimErrMoreData)) *size = valueSize;
  if (data && !bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return status;
}

uint32_t CWireSession::CeRegSetValueEx(uint32_t key, const char16_t* name, uint32_t type, const uint8_t* data,
                                       uint32_t size) {
  std::vector<uint8_t> answer;
  CWireWriter request;
  // The size goes twice, as the length of the data and as a number. With null data only the number
  // tells the host what the caller passed, and with data the host refuses a request where the two
  // differ.
  request.U16(kOpRegSet)
      .U32(key)
      .Text(name)
      .U32(type)
      .U8(data ? 1 : 0)
      .Bytes(data, data ? size : 0)
      .U32(size);
  if (!Call(request, &answer)) return kLost;
  CWireReader in(answer);
  const uint32_t status = in.U32();
  return in.Done() ? status : kLost;
}

uint32_t CWireSession::CeRegDeleteValue(uint32_t key, const char16_t* name) {
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(kOpRegDelete).U32(key).Text(name), &answer)) return kLost;
  CWireReader in(answer);
  const uint32_t status = in.U32();
  return in.Done() ? status : kLost;
}

uint32_t CWireSession::CeRegCloseKey(uint32_t key) {
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(kOpRegClose).U32(key), &answer)) return kLost;
  CWireReader in(answer);
  const uint32_t status = in.U32();
  return in.Done() ? status : kLost;
}

uint32_t CWireSession::CeGetTempPath(uint32_t length, char16_t* buffer) {
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(kOpTempPath).U32(length).U8(buffer ? 1 : 0), &answer)) return 0;
  CWireReader in(answer);
  const uint32_t result = in.U32();
  const std::u16string path = in.Text();
  // The path needs one place more for its zero, so length 10 takes at most 9 characters. A longer
  // one is refused before the buffer is touched.
  if (!in.Done() || (buffer && path.size() >= length && !path.empty())) return 0;
  // An empty path means that nothing was copied on the host; the buffer stays as it was and only
  // the result speaks.
  if (buffer && !path.empty()) {
    path.copy(buffer, path.size());
    // copy() writes no terminator of its own.
    buffer[path.size()] = 0;
  }
  return result;
}

// For calls that take a path and answer one number, with kSimInvalidValue as the sign of failure.
uint32_t CWireSession::PathValueCall(EWireOp op, const char16_t* path) {
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(op).Text(path), &answer)) return kSimInvalidValue;
  CWireReader in(answer);
  const uint32_t value = in.U32();
  return in.Done() ? value : kSimInvalidValue;
}

uint32_t CWireSession::CeGetFileAttributes(const char16_t* path) {
  return PathValueCall(kOpAttributes, path);
}

uint32_t CWireSession::CeFindFirstFile(const char16_t* pattern, SSimFindData* data) {
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(kOpFindFirst).Text(pattern), &answer)) return kSimInvalidValue;
  CWireReader in(answer);
  const uint32_t handle = in.U32();
  // Decoded even when the handle is invalid, because the host always sends the entry and Done
  // would fail with it unread.
  const SSimFindData entry = ReadWireFindData(in);
  if (!in.Done()) return kSimInvalidValue;
  // Without a match the caller's data is left alone.
  if (data && handle != kSimInvalidValue) *data = entry;
  return handle;
}

bool CWireSession::CeFindNextFile(uint32_t handle, SSimFindData* data) {
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(kOpFindNext).U32(handle), &answer)) return false;
  CWireReader in(answer);
  const bool ok = in.U8() != 0;
  const SSimFindData entry = ReadWireFindData(in);
  if (!in.Done()) return false;
  // At the end of the search the caller keeps the entry of the call before.
  if (ok && data) *data = entry;
  return ok;
}

// The counterpart of the host's HandleFlag. A lost connection, a malformed answer and a refusal by
// the device all give false; the last error tells more.
bool CWireSession::FlagCall(EWireOp op, uint32_t handle) {
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(op).U32(handle), &answer)) return false;
  CWireReader in(answer);
  const bool ok = in.U8() != 0;
  return in.Done() && ok;
}

bool CWireSession::CeFindClose(uint32_t handle) {
  return FlagCall(kOpFindClose, handle);
}
bool CWireSession::CeCloseHandle(uint32_t handle) {
  return FlagCall(kOpCloseHandle, handle);
}
bool CWireSession::CeSetEndOfFile(uint32_t handle) {
  return FlagCall(kOpSetEnd, handle);
}

bool CWireSession::PathFlagCall(EWireOp op, const char16_t* path, const char16_t* second) {
  std::vector<uint8_t> answer;
  CWireWriter request;
  request.U16(op).Text(path);
  // Only a move carries a second path. The host ends the connection on a request with bytes left
  // over, so the other operations must not send one.
  if (op == kOpMove) request.Text(second);
  if (!Call(request, &answer)) return false;
  CWireReader in(answer);
  const bool ok = in.U8() != 0;
  return in.Done() && ok;
}

bool CWireSession::CeDeleteFile(const char16_t* path) {
  return PathFlagCall(kOpDelete, path, nullptr);
}
bool CWireSession::CeCreateDirectory(const char16_t* path) {
  return PathFlagCall(kOpCreateDirectory, path, nullptr);
}
bool CWireSession::CeMoveFile(const char16_t* from, const char16_t* to) {
  return PathFlagCall(kOpMove, from, to);
}

uint32_t CWireSession::CeCreateFile(const char16_t* path, uint32_t access, uint32_t share,
                                    uint32_t disposition, uint32_t attributes) {
  std::vector<uint8_t> answer;
  CWireWriter request;
  // The order must match the reads in the host's OpenFile; four of the fields have the same type,
  // so a swap would go unnoticed.
  request.U16(kOpCreateFile).Text(path).U32(access).U32(share).U32(disposition).U32(attributes);
  if (!Call(request, &answer)) return kSimInvalidValue;
  CWireReader in(answer);
  const uint32_t handle = in.U32();
  return in.Done() ? handle : kSimInvalidValue;
}

bool CWireSession::CeReadFile(uint32_t handle, void* buffer, uint32_t count, uint32_t* done) {
  // Cleared first, so that every early return below reports 0 bytes.
  if (done) *done = 0;
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(kOpRead).U32(handle).U32(count).U8(buffer ? 1 : 0), &answer)) return false;
  CWireReader in(answer);
  const bool ok = in.U8() != 0;
  const std::string bytes = in.Bytes();
  // Checked before the copy: the buffer has room for count bytes and no more, and without a buffer
  // there must be no data.
  if (!in.Done() || bytes.size() > count || (!buffer && !bytes.empty())) return false;
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  // May be less than count on a successful read, also because the host caps a single read.
  if (done) *done = static_cast<uint32_t>(bytes.size());
  return ok;
}

bool CWireSession::CeWriteFile(uint32_t handle, const void* data, uint32_t count, uint32_t* done) {
  if (done) *done = 0;
  std::vector<uint8_t> answer;
  CWireWriter request;
  // For null data the bytes are empty but count is still sent, so that the device sees the same
  // arguments as the caller gave.
  request.U16(kOpWrite).U32(handle).U8(data ? 1 : 0).Bytes(data, data ? count : 0).U32(count);
  if (!Call(request, &answer)) return false;
  CWireReader in(answer);
  const bool ok = in.U8() != 0;
  const uint32_t written = in.U32();
  if (!in.Done()) return false;
  // Stored even when the call failed, as the host reports its count in both cases.
  if (done) *done = written;
  return ok;
}

uint32_t CWireSession::CeSetFilePointer(uint32_t handle, int32_t distanceLow, int32_t* distanceHigh,
                                        uint32_t method) {
  std::vector<uint8_t> answer;
  CWireWriter request;
  request.U16(kOpSeek).U32(handle).U32(static_cast<uint32_t>(distanceLow)).U8(distanceHigh ? 1 : 0);
  // A missing high part is sent as 0 to keep the form of the request; the flag before it tells the
  // host to pass null.
  request.U32(distanceHigh ? static_cast<uint32_t>(*distanceHigh) : 0).U32(method);
  if (!Call(request, &answer)) return kSimInvalidValue;
  CWireReader in(answer);
  const uint32_t low = in.U32();
  const uint32_t high = in.U32();
  if (!in.Done()) return kSimInvalidValue;
  // Written back whenever the answer is complete, without regard to whether the seek worked.
  if (distanceHigh) *distanceHigh = static_cast<int32_t>(high);
  return low;
}

uint32_t CWireSession::CeGetFileSize(uint32_t handle, uint32_t* sizeHigh) {
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(kOpSize).U32(handle), &answer)) return kSimInvalidValue;
  CWireReader in(answer);
  const uint32_t low = in.U32();
  const uint32_t high = in.U32();
  if (!in.Done()) return kSimInvalidValue;
  if (sizeHigh) *sizeHigh = high;
  return low;
}

bool CWireSession::CeGetFileTime(uint32_t handle, uint64_t* creation, uint64_t* lastAccess,
                                 uint64_t* lastWrite) {
  // The bits the host's GetTimes tests: creation and lastWrite without lastAccess give 1 + 4 = 5.
  const uint8_t mask = (creation ? 1 : 0) | (lastAccess ? 2 : 0) | (lastWrite ? 4 : 0);
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(kOpGetTimes).U32(handle).U8(mask), &answer)) return false;
  CWireReader in(answer);
  const bool ok = in.U8() != 0;
  const uint64_t c = in.U64(), a = in.U64(), w = in.U64();
  if (!in.Done()) return false;
  // The times are handed over only on success, and only where the caller asked, so a failed call
  // changes nothing.
  if (ok && creation) *creation = c;
  if (ok && lastAccess) *lastAccess = a;
  if (ok && lastWrite) *lastWrite = w;
  return ok;
}

bool CWireSession::CeSetFileTime(uint32_t handle, const uint64_t* creation, const uint64_t* lastAccess,
                                 const uint64_t* lastWrite) {
  const uint8_t mask = (creation ? 1 : 0) | (lastAccess ? 2 : 0) | (lastWrite ? 4 : 0);
  std::vector<uint8_t> answer;
  CWireWriter request;
  request.U16(kOpSetTimes).U32(handle).U8(mask);
  // A null time is sent as 0 to fill its place. The mask keeps the host from taking that 0 for a
  // time to set.
  request.U64(creation ? *creation : 0).U64(lastAccess ? *lastAccess : 0).U64(lastWrite ? *lastWrite : 0);
  if (!Call(request, &answer)) return false;
  CWireReader in(answer);
  const bool ok = in.U8() != 0;
  return in.Done() && ok;
}

bool CWireSession::CeCreateProcess(const char16_t* application, const char16_t* commandLine,
                                   SSimProcessInfo* info) {
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(kOpCreateProcess).Text(application).Text(commandLine), &answer)) return false;
  CWireReader in(answer);
  const bool ok = in.U8() != 0;
  SSimProcessInfo read;
  // Read one by one in the order in which the host's StartProcess writes them.
  read.process = in.U32();
  read.thread = in.U32();
  read.processId = in.U32();
  read.threadId = in.U32();
  if (!in.Done()) return false;
  // Info is filled only for a process that was started; otherwise it keeps its old content.
  if (ok && info) *info = read;
  return ok;
}

int32_t CWireSession::CeGetSystemMetrics(int32_t index) {
  std::vector<uint8_t> answer;
  if (!Call(CWireWriter().U16(kOpMetrics).U32(static_cast<uint32_t>(index)), &answer)) return 0;
  CWireReader in(answer);
  const int32_t value = static_cast<int32_t>(in.U32());
  // A failure gives 0, which could be a metric's value as well; after a lost connection the last
  // error is kLost.
  return in.Done() ? value : 0;
}
