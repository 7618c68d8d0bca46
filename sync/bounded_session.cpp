// A bounded session: every call handed to the session's thread and waited
// for within the limit.

#include "sync/bounded_session.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A text handed over: a copy of its own, and whether there was none.
class CHandedText {
 public:
  // Null and empty text stay distinct, so the session gets a null where the caller passed one. The
  // empty literal is there because a string cannot be built from a null pointer.
  explicit CHandedText(const char16_t* text) : m_null(text == nullptr), m_text(text ? text : u"") {}
  // The pointer lasts as long as this object. Each body captures the object by value and calls Get
  // on its own copy, so the text outlives the caller's.
  const char16_t* Get() const { return m_null ? nullptr : m_text.c_str(); }

 private:
  bool m_null;
  std::u16string m_text;
};

}  // namespace

// The lambda shares ownership of the held session, so a body that ends late still has it. It
// returns true whatever the device said: the answer tells only whether the call came back, and the
// device's result travels through what body captured. The held session must be set before the
// first call, as it is used without a check.
bool CBoundedSession::Call(std::function<void(IDeviceSession&)> body) {
  return m_series->Call([held = m_held, body = std::move(body)] {
    body(*held->session);
    return true;
  }) != ECallAnswer::NoAnswer;
}

template <typename R, typename F>
R CBoundedSession::Ask(R failed, F body) {
  // The result lives in storage shared with the body, because this frame may be gone when a call
  // given up on finally writes it.
  auto result = std::make_shared<R>(failed);
  // When no answer came, failed itself is returned and the shared result is left unread, since the
  // session's thread may still be writing it.
  if (!Call([result, body](IDeviceSession& session) mutable { *result = body(session); })) return failed;
  return *result;
}

uint32_t CBoundedSession::CeGetLastError() {
  // The last error is the session thread's, which made the calls.
  if (WasGivenUp()) return kDeviceErrTimeout;
  return Ask<uint32_t>(kDeviceErrTimeout, [](IDeviceSession& session) { return session.CeGetLastError(); });
}

long CBoundedSession::CeRegOpenKeyEx(uint32_t root, const char16_t* subKey, uintptr_t* key) {
  // Receives the key on the session's thread; the caller's own pointer is never handed over.
  auto opened = std::make_shared<uintptr_t>(0);
  const CHandedText path(subKey);
  const long result = Ask<long>(long(kDeviceErrTimeout), [=](IDeviceSession& session) {
    return session.CeRegOpenKeyEx(root, path.Get(), opened.get());
  });
  // The shared key is read only after success. Any other result, a timeout included, sets the
  // caller's key to 0.
  if (key) *key = result == 0 ? *opened : 0;
  return result;
}

long CBoundedSession::CeRegQueryValueEx(uintptr_t key, const char16_t* name, uint32_t* type, uint8_t* data,
                                        uint32_t* size) {
  struct SQuery {
    uint32_t type = 0;
    uint32_t size = 0;
    std::vector<uint8_t> data;
  };
  // One shared block holds all that the query gives back, so a late answer writes here and not
  // into the caller's variables.
  auto query = std::make_shared<SQuery>();
  // Without a size the room counts as 0, and no data bytes are copied back below.
  const uint32_t room = size ? *size : 0;
  query->size = room;
  // A room of none is still a buffer, as the caller's was.
  if (data) query->data.resize(std::max<uint32_t>(room, 1));
  const CHandedText value(name);
  const bool wantType = type != nullptr;
  const bool withData = data != nullptr;
  const bool withSize = size != nullptr;
  const long result = Ask<long>(long(kDeviceErrTimeout), [=](IDeviceSession& session) {
    return session.CeRegQueryValueEx(key, value.Get(), wantType ? &query->type : nullptr,
                                     withData ? query->data.data() : nullptr, withSize ? &query->size : nullptr);
  });
  // The thread may still be filling query, so the caller's type, data and size stay as they were.
  if (WasGivenUp()) return result;
  if (type) *type = query->type;
  // The value's bytes, as far as the room given holds them.
  if (data && room > 0) std::memcpy(data, query->data.data(), room);
  // Passed on after an error too, so a session that reports the size it needs for a larger value
  // is heard.
  if (size) *size = query->size;
  return result;
}

long CBoundedSession::CeRegDeleteValue(uintptr_t key, const char16_t* name) {
  const CHandedText value(name);
  return Ask<long>(long(kDeviceErrTimeout),
                   [=](IDeviceSession& session) { return session.CeRegDeleteValue(key, value.Get()); });
}

long CBoundedSession::CeRegCloseKey(uintptr_t key) {
  return Ask<long>(long(kDeviceErrTimeout), [=](IDeviceSession& session) { return session.CeRegCloseKey(key); });
}

uint32_t CBoundedSession::CeGetTempPath(uint32_t length, char16_t* buffer) {
  // At least one element, so that a caller's buffer of length 0 still reaches the session as a
  // pointer that is not null.
  auto path = std::make_shared<std::vector<char16_t>>(std::max<uint32_t>(length, 1), u'\0');
  const bool withBuffer = buffer != nullptr;
  const uint32_t result = Ask<uint32_t>(
      0, [=](IDeviceSession& session) { return session.CeGetTempPath(length, withBuffer ? path->data() : nullptr); });
  // Bounded by length and not by result: should the session answer 300 for a buffer of 260, 260
  // characters are copied and 300 is returned.
  if (result > 0 && buffer && length > 0) std::memcpy(buffer, path->data(), size_t(length) * sizeof(char16_t));
  return result;
}

uint32_t CBoundedSession::CeGetFileAttributes(const char16_t* path) {
  const CHandedText file(path);
  // Giving up looks like a failed query here; CeGetLastError or WasGivenUp tells the two apart.
  return Ask<uint32_t>(kDeviceInvalidValue,
                       [=](IDeviceSession& session) { return session.CeGetFileAttributes(file.Get()); });
}

DeviceHandle CBoundedSession::CeFindFirstFile(const char16_t* pattern, SFileFindData* data) {
  auto found = std::make_shared<SFileFindData>();
  const CHandedText text(pattern);
  const DeviceHandle find = Ask<DeviceHandle>(
      kDeviceInvalidHandle, [=](IDeviceSession& session) { return session.CeFindFirstFile(text.Get(), found.get()); });
  // On failure the caller's data is untouched, and found is not read, as a call given up on may
  // still fill it.
  if (data && find != kDeviceInvalidHandle) *data = *found;
  return find;
}

bool CBoundedSession::CeFindNextFile(DeviceHandle find, SFileFindData* data) {
  auto found = std::make_shared<SFileFindData>();
  // False stands for the session's own false as well as for giving up. A caller listing a folder
  // must ask CeGetLastError before it takes the list as complete.
  const bool next =
      Ask<bool>(false, [=](IDeviceSession& session) { return session.CeFindNextFile(find, found.get()); });
  if (data && next) *data = *found;
  return next;
}

bool CBoundedSession::CeFindClose(DeviceHandle find) {
  return Ask<bool>(false, [=](IDeviceSession& session) { return session.CeFindClose(find); });
}

DeviceHandle CBoundedSession::CeCreateFile(const char16_t* path, uint32_t access, uint32_t share,
                                           uint32_t disposition, uint32_t attributes) {
  const CHandedText file(path);
  // Only the path needs a copy of its own; the other arguments are numbers captured by value.
  return Ask<DeviceHandle>(kDeviceInvalidHandle, [=](IDeviceSession& session) {
    return session.CeCreateFile(file.Get(), access, share, disposition, attributes);
  });
}

bool CBoundedSession::CeReadFile(DeviceHandle file, void* buffer, uint32_t count, uint32_t* done) {
  // Set first, so that a read given up on reports no bytes.
  if (done) *done = 0;
  struct SRead {
    std::vector<uint8_t> bytes;
    uint32_t done = 0;
  };
  auto read = std::make_shared<SRead>();
  read->bytes.resize(count);
  const bool ok = Ask<bool>(
      false, [=](IDeviceSession& session) { return session.CeReadFile(file, read->bytes.data(), count, &read->done); });
  // Checked apart from ok, because a read that answered with a failure still has its count and
  // bytes passed on below.
  if (WasGivenUp()) return false;
  // The count is passed on as the device gave it (the caller checks it);
  // never more than the room is copied.
  const uint32_t got = std::min(read->done, count);
  if (buffer && got > 0) std::memcpy(buffer, read->bytes.data(), got);
  if (done) *done = read->done;
  return ok;
}

bool CBoundedSession::CeWriteFile(DeviceHandle file, const void* data, uint32_t count, uint32_t* done) {
  if (done) *done = 0;
  auto bytes = std::make_shared<std::vector<uint8_t>>(count);
  // Copied before the call is handed over, so the caller may reuse its data as soon as this method
  // returns, even if the write is still under way.
  if (data && count > 0) std::memcpy(bytes->data(), data, count);
  auto written = std::make_shared<uint32_t>(0);
  const bool ok = Ask<bool>(
      false, [=](IDeviceSession& session) { return session.CeWriteFile(file, bytes->data(), count, written.get()); });
  if (done && !WasGivenUp()) *done = *written;  // as the device gave it
  return ok;
}

uint32_t CBoundedSession::CeSetFilePointer(DeviceHandle file, int32_t distanceLow, int32_t* distanceHigh,
                                           uint32_t method) {
  // Goes both ways: it carries the caller's high half in and the new position's high half out.
  auto high = std::make_shared<int32_t>(distanceHigh ? *distanceHigh : 0);
  const bool withHigh = distanceHigh != nullptr;
  const uint32_t low = Ask<uint32_t>(kDeviceInvalidValue, [=](IDeviceSession& session) {
    // The null is kept because it changes the meaning: without a high half, distanceLow alone is
    // the signed distance, which is how a small step back from the end works.
    return session.CeSetFilePointer(file, distanceLow, withHigh ? high.get() : nullptr, method);
  });
  // Decided by WasGivenUp and not by low, since kDeviceInvalidValue can also be the low half of a
  // valid position.
  if (distanceHigh && !WasGivenUp()) *distanceHigh = *high;
  return low;
}

uint32_t CBoundedSession::CeGetFileSize(DeviceHandle file, uint32_t* sizeHigh) {
  auto high = std::make_shared<uint32_t>(0);
  const bool withHigh = sizeHigh != nullptr;
  const uint32_t low = Ask<uint32_t>(kDeviceInvalidValue, [=](IDeviceSession& session) {
    return session.CeGetFileSize(file, withHigh ? high.get() : nullptr);
  });
  // As with the file pointer, low alone cannot tell a failure, so the high half is copied whenever
  // the call was answered.
  if (sizeHigh && !WasGivenUp()) *sizeHigh = *high;
  return low;
}

bool CBoundedSession::CeGetFileTime(DeviceHandle file, uint64_t* creation, uint64_t* lastAccess,
                                    uint64_t* lastWrite) {
  // One slot each for creation, last access and last write. A time the caller did not ask for is
  // passed as null and its slot stays 0.
  auto times = std::make_shared<std::vector<uint64_t>>(3, 0);
  const bool c = creation != nullptr, a = lastAccess != nullptr, w = lastWrite != nullptr;
  const bool ok = Ask<bool>(false, [=](IDeviceSession& session) {
    uint64_t* t = times->data();
    return session.CeGetFileTime(file, c ? &t[0] : nullptr, a ? &t[1] : nullptr, w ? &t[2] : nullptr);
  });
  // Ok is true only when the call answered and succeeded, so past this line the slots are no
  // longer being written.
  if (!ok) return false;
  if (creation) *creation = (*times)[0];
  if (lastAccess) *lastAccess = (*times)[1];
  if (lastWrite) *lastWrite = (*times)[2];
  return true;
}

bool CBoundedSession::CeSetFileTime(DeviceHandle file, const uint64_t* creation, const uint64_t* lastAccess,
                                    const uint64_t* lastWrite) {
  const bool c = creation != nullptr, a = lastAccess != nullptr, w = lastWrite != nullptr;
  // The values are captured by copy, so the addresses taken in the body point into the body itself
  // and not into this frame. The 0 for a missing time never reaches the session, which gets a null
  // instead.
  const uint64_t t0 = c ? *creation : 0, t1 = a ? *lastAccess : 0, t2 = w ? *lastWrite : 0;
  return Ask<bool>(false, [=](IDeviceSession& session) {
    return session.CeSetFileTime(file, c ? &t0 : nullptr, a ? &t1 : nullptr, w ? &t2 : nullptr);
  });
}

bool CBoundedSession::CeSetEndOfFile(DeviceHandle file) {
  return Ask<bool>(false, [=](IDeviceSession& session) { return session.CeSetEndOfFile(file); });
}

bool CBoundedSession::CeCloseHandle(DeviceHandle handle) {
  // False after giving up leaves open whether the handle was closed, as the call may still end
  // later.
  return Ask<bool>(false, [=](IDeviceSession& session) { return session.CeCloseHandle(handle); });
}

bool CBoundedSession::CeDeleteFile(const char16_t* path) {
  const CHandedText file(path);
  // False does not prove that the file is still there: a delete given up on can take effect
  // afterwards.
  return Ask<bool>(false, [=](IDeviceSession& session) { return session.CeDeleteFile(file.Get()); });
}

bool CBoundedSession::CeCreateDirectory(const char16_t* path) {
  const CHandedText folder(path);
  return Ask<bool>(false, [=](IDeviceSession& session) { return session.CeCreateDirectory(folder.Get()); });
}

bool CBoundedSession::CeMoveFile(const char16_t* from, const char16_t* to) {
  const CHandedText source(from);
  const CHandedText target(to);
  // Both names are captured as copies, and as with a delete, a move given up on may still happen.
  return Ask<bool>(false, [=](IDeviceSession& session) { return session.CeMoveFile(source.Get(), target.Get()); });
}

bool CBoundedSession::CeCreateProcess(const char16_t* application, const char16_t* commandLine) {
  const CHandedText program(application);
  const CHandedText line(commandLine);
  // A null program or command line arrives as null, not as an empty text.
  return Ask<bool>(false,
                   [=](IDeviceSession& session) { return session.CeCreateProcess(program.Get(), line.Get()); });
}
