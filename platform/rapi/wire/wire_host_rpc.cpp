// The rapi frames of one connection: questions about devices, binding to a
// session, the notice stream, and every session call. A request that does
// not decode completely ends the connection.

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/rapi/sim/sim_device.h"
#include "platform/rapi/sim/sim_hub.h"
#include "platform/rapi/sim/sim_registry.h"
#include "platform/rapi/sim/sim_session.h"
#include "platform/rapi/wire/wire_host.h"
#include "platform/rapi/wire/wire_protocol.h"

namespace {

// Caps the buffer that TempPath allocates for a length named by the client: a request for 1000000
// characters is treated as 32768.
constexpr uint32_t kMaxTempPathRoom = 32768;
// The longest single wait in WaitAndBind, so that a cancel or a closed connection is noticed
// within a few tenths of a second.
constexpr uint32_t kPollMs = 100;

// A text argument that may be null.
class CText {
 public:
  // Text reports through m_null whether the client sent a null pointer, which the session must be
  // able to tell from an empty string.
  explicit CText(CWireReader& in) { m_text = in.Text(&m_null); }
  // The pointer is into m_text, so the CText must outlive the session call; the handlers keep it
  // as a local for that reason.
  const char16_t* Get() const { return m_null ? nullptr : m_text.c_str(); }

 private:
  std::u16string m_text;
  bool m_null = false;
};

// The notice stream's socket, closed for the observer before it goes.
struct SNoticeStream {
  // Guards the pointer below and also keeps two notices from being written to the socket at the
  // same time.
  std::mutex mutex;
  CWireSocket* socket = nullptr;
};

class CRapiServer {
 public:
  CRapiServer(CSimHub& hub, CWireSocket& socket, CWireSessionSlot& slot)
      : m_hub(hub), m_socket(socket), m_slot(slot) {}
  // The destructor's body runs before m_session is destroyed, so the slot has let go of the
  // session before it dies and a Cancel from Stop can't reach a dead one.
  ~CRapiServer() { m_slot.Bind(nullptr); }

  void Run() {
    std::vector<uint8_t> request;
    while (ReceiveWireFrame(m_socket, &request)) {
      CWireReader in(request);
      CWireWriter out;
      const uint16_t op = in.U16();
      // Advise takes over the whole connection, so Run ends when it returns. On a bound connection
      // this request goes to SessionCall, which has no handler for it and ends the connection.
      if (op == kOpAdvise && !m_session) return Advise(in);
      // Binding switches the set of requests for good: device questions are answered only before
      // it, session calls only after it.
      const bool served = m_session ? SessionCall(op, in, out) : DeviceCall(op, in, out);
      // A refused request gets no answer frame; returning lets Serve shut the socket down.
      if (!served || !SendWireFrame(m_socket, out)) return;
    }
  }

 private:
  // Takes ownership of the session and shows it to the slot. Call it only while unbound: replacing
  // a session would destroy the old one while the slot still points to it. A null session leaves
  // the connection unbound and gives false.
  bool Bind(std::unique_ptr<CSimSession> session) {
    m_session = std::move(session);
    m_slot.Bind(m_session.get());
    return m_session != nullptr;
  }

  bool DeviceCall(uint16_t op, CWireReader& in, CWireWriter& out);
  bool FlatInit(CWireWriter& out);
  bool WaitAndBind(CWireWriter& out);
  void Advise(CWireReader& in);
  bool SessionCall(uint16_t op, CWireReader& in, CWireWriter& out);
  bool RapiInit(CWireReader& in, CWireWriter& out);
  bool RapiUninit(CWireReader& in, CWireWriter& out);
  bool RegOpen(CWireReader& in, CWireWriter& out);
  bool RegCreate(CWireReader& in, CWireWriter& out);
  bool RegQuery(CWireReader& in, CWireWriter& out);
  bool RegSet(CWireReader& in, CWireWriter& out);
  bool RegDelete(CWireReader& in, CWireWriter& out);
  bool RegClose(CWireReader& in, CWireWriter& out);
  bool TempPath(CWireReader& in, CWireWriter& out);
  bool Attributes(CWireReader& in, CWireWriter& out);
  bool FindFirst(CWireReader& in, CWireWriter& out);
  bool FindNext(CWireReader& in, CWireWriter& out);
  bool FindClose(CWireReader& in, CWireWriter& out);
  bool OpenFile(CWireReader& in, CWireWriter& out);
  bool Read(CWireReader& in, CWireWriter& out);
  bool Write(CWireReader& in, CWireWriter& out);
  bool Seek(CWireReader& in, CWireWriter& out);
  bool Size(CWireReader& in, CWireWriter& out);
  bool GetTimes(CWireReader& in, CWireWriter& out);
  bool SetTimes(CWireReader& in, CWireWriter& out);
  bool CloseHandle(CWireReader& in, CWireWriter& out);
  bool SetEnd(CWireReader& in, CWireWriter& out);
  bool Delete(CWireReader& in, CWireWriter& out);
  bool MakeDirectory(CWireReader& in, CWireWriter& out);
  bool Move(CWireReader& in, CWireWriter& out);
  bool StartProcess(CWireReader& in, CWireWriter& out);
  bool Metrics(CWireReader& in, CWireWriter& out);
  // A call that takes one handle, or one path, and answers a flag.
  bool HandleFlag(CWireReader& in, CWireWriter& out, bool (CSimSession::*call)(uint32_t));
  bool PathFlag(CWireReader& in, CWireWriter& out, bool (CSimSession::*call)(const char16_t*));

  CSimHub& m_hub;
  CWireSocket& m_socket;
  CWireSessionSlot& m_slot;
  std::unique_ptr<CSimSession> m_session;
};

bool CRapiServer::DeviceCall(uint16_t op, CWireReader& in, CWireWriter& out) {
  if (op == kOpEnum) {
    const std::vector<uint32_t> ids = m_hub.Connected();
    out.U32(static_cast<uint32_t>(ids.size()));
    for (uint32_t id : ids) out.U32(id);
    // Checking after the answer is built does no harm, since Run drops the answer when this is
    // false.
    return in.Done();
  }
  if (op == kOpFlatInitMode) {
    uint8_t mode = kFlatProceed;
    const std::vector<uint32_t> ids = m_hub.Connected();
    // With no device connected, or one that the hub no longer finds, the mode stays kFlatProceed.
    if (std::shared_ptr<CSimDevice> first = ids.empty() ? nullptr : m_hub.Device(ids.front())) {
      // The failing fault goes first; the silent one is asked for only when the first is not
      // there.
      if (first->TakeFault(ESimFault::InitExFail))
        mode = kFlatFail;
      else if (first->TakeFault(ESimFault::InitExSilent))
        mode = kFlatSilent;
    }
    out.U8(mode);
    return in.Done();
  }
  // Handled before the id is read below, because this request carries no device id.
  if (op == kOpFlatInit) return in.Done() && FlatInit(out);
  const uint32_t id = in.U32();
  if (!in.Done()) return false;
  // An id the hub doesn't know leaves device null. That is a valid question with an answer of 0,
  // not a reason to end the connection.
  std::shared_ptr<CSimDevice> device = m_hub.Device(id);
  SSimFacts facts;
  switch (op) {
    case kOpStatus:
      out.U32(device ? static_cast<uint32_t>(device->ConnectionStatus()) : 0);
      return true;
    case kOpInfo:
      if (!device || !device->DeviceInfo(&facts)) {
        // A failed answer is this single byte; the client must not expect the fields after it.
        out.U8(0);
        return true;
      }
      out.U8(1).Guid(facts.id).U32(facts.osMajor).U32(facts.osMinor).Text(facts.name).Text(facts.platform);
      return true;
    case kOpSession:
      // When no session comes of it the answer is 0 and the connection stays unbound, so the
      // client may ask again.
      out.U8(device && Bind(device->CreateSession()) ? 1 : 0);
      return true;
    default:
      return false;
  }
}

// Keeps the hub's count of waiting inits balanced: WaitAndBind has several ways out, and each of
// them passes through the decrement here.
bool CRapiServer::FlatInit(CWireWriter& out) {
  m_hub.AddInitWaiter(1);
  const bool bound = WaitAndBind(out);
  m_hub.AddInitWaiter(-1);
  return bound;
}

bool CRapiServer::WaitAndBind(CWireWriter& out) {
  // Waits for a device, watching the socket: the client ends a waiting
  // CeRapiInit by closing its connection.
  while (!m_slot.Cancelled()) {
    // Waits in the hub for at most kPollMs, then looks the id up; device is null when none is
    // there yet.
    std::shared_ptr<CSimDevice> device = m_hub.Device(m_hub.WaitConnected(kPollMs));
    if (device && device->TakeFault(ESimFault::InitHang)) {
      // The hanging init gives no answer. It lasts until Stop cancels the slot or the socket
      // becomes readable, which a closing client also causes, and then the connection ends.
      while (!m_slot.Cancelled() && !m_socket.WaitReadable(kPollMs)) {
      }
      return false;
    }
    if (device && Bind(device->CreateSession())) {
      // Sent without a leading last error, unlike the session calls, as this answer doesn't pass
      // through SessionCall.
      out.U32(m_session->CeRapiInit());
      return true;
    }
    // With no device the hub's wait above already paces the loop, so the socket is only glanced
    // at. With a device that gave no session, this wait keeps the loop from spinning.
    if (m_socket.WaitReadable(device ? kPollMs : 0)) return false;
  }
  return false;
}

void CRapiServer::Advise(CWireReader& in) {
  if (!in.Done()) return;
  // Shared, because the observer holds its own reference: a notice still running while Advise
  // returns finds the mutex and the pointer alive.
  auto stream = std::make_shared<SNoticeStream>();
  stream->socket = &m_socket;
  CWireWriter ok;
  ok.U8(1);
  // The answer is sent under the stream's lock, so that no notice comes first.
  std::unique_lock<std::mutex> lock(stream->mutex);
  // The stream's mutex is held here, so the observer must not be called on this thread from inside
  // Subscribe; it would lock the same mutex twice.
  const int token = m_hub.Subscribe([stream](uint32_t id, bool connected) {
    std::lock_guard<std::mutex> guard(stream->mutex);
    CWireWriter notice;
    notice.U8(connected ? 1 : 0).U32(id);
    // Null once Advise is finishing; a late notice is then dropped instead of using a socket that
    // may be gone.
    if (stream->socket) SendWireFrame(*stream->socket, notice);
  });
  const bool sent = SendWireFrame(m_socket, ok);
  lock.unlock();
  char byte = 0;
  // Bytes from the client mean nothing here and are thrown away. The read serves to notice the
  // end, whether the client closes or Stop shuts the socket down. If the answer couldn't be sent,
  // the loop is skipped.
  while (sent && m_socket.ReceiveAll(&byte, 1)) {
  }
  // Called without the stream's mutex, so that an observer waiting for it can finish.
  m_hub.Unsubscribe(token);
  // Waits for a notice that is being sent before the pointer is cleared.
  std::lock_guard<std::mutex> guard(stream->mutex);
  stream->socket = nullptr;
}

// The session calls: each decodes its arguments, refuses a request with
// more or fewer bytes, and writes what the call gave.
bool CRapiServer::SessionCall(uint16_t op, CWireReader& in, CWireWriter& out) {
  using Handler = bool (CRapiServer::*)(CWireReader&, CWireWriter&);
  // One row for each session call. A new call needs its EWireOp, a handler and a row here; without
  // the row the request ends the connection.
  static const struct {
    uint16_t op;
    Handler handler;
  } kHandlers[] = {
      {kOpRapiInit, &CRapiServer::RapiInit},
      {kOpRapiUninit, &CRapiServer::RapiUninit},
      {kOpRegOpen, &CRapiServer::RegOpen},
      {kOpRegCreate, &CRapiServer::RegCreate},
      {kOpRegQuery, &CRapiServer::RegQuery},
      {kOpRegSet, &CRapiServer::RegSet},
      {kOpRegDelete, &CRapiServer::RegDelete},
      {kOpRegClose, &CRapiServer::RegClose},
      {kOpTempPath, &CRapiServer::TempPath},
      {kOpAttributes, &CRapiServer::Attributes},
      {kOpFindFirst, &CRapiServer::FindFirst},
      {kOpFindNext, &CRapiServer::FindNext},
      {kOpFindClose, &CRapiServer::FindClose},
      {kOpCreateFile, &CRapiServer::OpenFile},
      {kOpRead, &CRapiServer::Read},
      {kOpWrite, &CRapiServer::Write},
      {kOpSeek, &CRapiServer::Seek},
      {kOpSize, &CRapiServer::Size},
      {kOpGetTimes, &CRapiServer::GetTimes},
      {kOpSetTimes, &CRapiServer::SetTimes},
      {kOpCloseHandle, &CRapiServer::CloseHandle},
      {kOpSetEnd, &CRapiServer::SetEnd},
      {kOpDelete, &CRapiServer::Delete},
      {kOpCreateDirectory, &CRapiServer::MakeDirectory},
      {kOpMove, &CRapiServer::Move},
      {kOpCreateProcess, &CRapiServer::StartProcess},
      {kOpMetrics, &CRapiServer::Metrics},
  };
  for (const auto& entry : kHandlers) {
    if (entry.op != op) continue;
    // The handler writes to a writer of its own, since the last error has to stand first but is
    // known only after the call. For kOpSize the frame becomes last error, low, high.
    CWireWriter result;
    if (!(this->*entry.handler)(in, result)) return false;
    // The last error comes first, read on this thread right after the call.
    out.U32(m_session->CeGetLastError());
    for (uint8_t byte : result.Data()) out.U8(byte);
    return true;
  }
  // Reached for unknown numbers and for the unbound requests, such as kOpEnum, on a bound
  // connection.
  return false;
}

bool CRapiServer::RapiInit(CWireReader& in, CWireWriter& out) {
  if (!in.Done()) return false;
  out.U32(m_session->CeRapiInit());
  return true;
}

bool CRapiServer::RapiUninit(CWireReader& in, CWireWriter& out) {
  if (!in.Done()) return false;
  out.U32(m_session->CeRapiUninit());
  return true;
}

bool CRapiServer::RegOpen(CWireReader& in, CWireWriter& out) {
  const uint32_t key = in.U32();
  const CText subKey(in);
  if (!in.Done()) return false;
  uint32_t opened = 0;
  // The chain relies on C++17 order: the first U32, with the session call in it, is finished
  // before opened is read for the second. It stays 0 if the call doesn't set it.
  out.U32(m_session->CeRegOpenKeyEx(key, subKey.Get(), &opened)).U32(opened);
  return true;
}

bool CRapiServer::RegCreate(CWireReader& in, CWireWriter& out) {
  const uint32_t key = in.U32();
  const CText subKey(in);
  if (!in.Done()) return false;
  uint32_t opened = 0, disposition = 0;
  // As in RegOpen, opened and disposition are read only after the call has filled them.
  out.U32(m_session->CeRegCreateKeyEx(key, subKey.Get(), &opened, &disposition)).U32(opened).U32(disposition);
  return true;
}

bool CRapiServer::RegQuery(CWireReader& in, CWireWriter& out) {
  const uint32_t key = in.U32();
  const CText name(in);
  const uint8_t wants = in.U8();  // 1 type, 2 data, 4 size
  uint32_t size = in.U32();
  if (!in.Done()) return false;
  const bool withData = (wants & 2) != 0;
  // Limits what the client can make the host allocate. Without a data buffer the size is passed on
  // as it came.
  if (withData) size = std::min(size, kSimMaxRegistryValue);
  // At least one byte, so that a buffer given stays told apart from none.
  std::vector<uint8_t> data(withData ? std::max<uint32_t>(1, size) : 0);
  uint32_t type = 0;
  const uint32_t status =
      m_session->CeRegQueryValueEx(key, name.Get(), (wants & 1) ? &type : nullptr,
                                   withData ? data.data() : nullptr, (wants & 4) ? &size : nullptr);
  // Bytes go out only on success. With room 10 and a value of 4 bytes, size becomes 4 and 4 bytes
  // are sent; with any other status the data is empty, but type and size still go out.
  const uint32_t copied = status == kSimOk && withData ? size : 0;
  out.U32(status).U32(type).U32(size).Bytes(data.data(), copied);
  return true;
}

bool CRapiServer::RegSet(CWireReader& in, CWireWriter& out) {
  const uint32_t key = in.U32();
  const CText name(in);
  const uint32_t type = in.U32();
  const bool hasData = in.U8() != 0;
  const std::string data = in.Bytes();
  const uint32_t size = in.U32();
  // The session reads size bytes from the pointer, so with data both lengths must agree. Without
  // data the size may be any number and is passed on beside a null pointer.
  if (!in.Done() || (hasData && data.size() != size)) return false;
  // Data that is present but empty still gives a non-null pointer, so the session can tell an
  // empty value from none.
  const auto* bytes = hasData ? reinterpret_cast<const uint8_t*>(data.data()) : nullptr;
  out.U32(m_session->CeRegSetValueEx(key, name.Get(), type, bytes, size));
  return true;
}

bool CRapiServer::RegDelete(CWireReader& in, CWireWriter& out) {
  const uint32_t key = in.U32();
  const CText name(in);
  if (!in.Done()) return false;
  out.U32(m_session->CeRegDeleteValue(key, name.Get()));
  return true;
}

bool CRapiServer::RegClose(CWireReader& in, CWireWriter& out) {
  const uint32_t key = in.U32();
  if (!in.Done()) return false;
  out.U32(m_session->CeRegCloseKey(key));
  return true;
}

bool CRapiServer::TempPath(CWireReader& in, CWireWriter& out) {
  // The capped length is also the one the session sees and the one the result is compared with
  // below.
  const uint32_t length = std::min(in.U32(), kMaxTempPathRoom);
  const bool hasBuffer = in.U8() != 0;
  if (!in.Done()) return false;
  // One character more than the session is told of, all zero, so the text is terminated whatever
  // the call writes within its length, even for length 0.
  std::u16string buffer(length + 1, u'\0');
  const uint32_t result = m_session->CeGetTempPath(length, hasBuffer ? buffer.data() : nullptr);
  // A result of length or more means that the path did not fit. For length 10, a result of 5 sends
  // the path, while 0 or 12 sends empty text; the result itself goes out in each case.
  const bool copied = hasBuffer && result > 0 && result < length;
  out.U32(result).Text(copied ? buffer.c_str() : u"");
  return true;
}

bool CRapiServer::Attributes(CWireReader& in, CWireWriter& out) {
  const CText path(in);
  if (!in.Done()) return false;
  out.U32(m_session->CeGetFileAttributes(path.Get()));
  return true;
}

bool CRapiServer::FindFirst(CWireReader& in, CWireWriter& out) {
  const CText pattern(in);
  if (!in.Done()) return false;
  SSimFindData data;
  out.U32(m_session->CeFindFirstFile(pattern.Get(), &data));
  // Written even when nothing was found, so that the answer has one fixed form; the client decides
  // by the handle whether to use it.
  WriteWireFindData(out, data);
  return true;
}

bool CRapiServer::FindNext(CWireReader& in, CWireWriter& out) {
  const uint32_t handle = in.U32();
  if (!in.Done()) return false;
  SSimFindData data;
  out.U8(m_session->CeFindNextFile(handle, &data));
  // Goes out after a false flag too, since the client decodes the entry before it looks at the
  // flag.
  WriteWireFindData(out, data);
  return true;
}

bool CRapiServer::OpenFile(CWireReader& in, CWireWriter& out) {
  const CText path(in);
  // Declarators are evaluated from left to right, so these reads follow the order on the wire. As
  // arguments of one call their order would not be fixed.
  const uint32_t access = in.U32(), share = in.U32(), disposition = in.U32(), attributes = in.U32();
  if (!in.Done()) return false;
  out.U32(m_session->CeCreateFile(path.Get(), access, share, disposition, attributes));
  return true;
}

bool CRapiServer::Read(CWireReader& in, CWireWriter& out) {
  const uint32_t handle = in.U32();
  // Caps the allocation and the read itself: a larger count is answered with at most
  // kSimMaxContentSize bytes.
  const uint32_t count = std::min<uint32_t>(in.U32(), static_cast<uint32_t>(kSimMaxContentSize));
  const bool hasBuffer = in.U8() != 0;
  if (!in.Done()) return false;
  // At least one byte, as data() of an empty vector may be null and a read of 0 bytes into a real
  // buffer would look like one without a buffer.
  std::vector<uint8_t> buffer(hasBuffer ? std::max<uint32_t>(1, count) : 0);
  uint32_t done = 0;
  const bool ok = m_session->CeReadFile(handle, hasBuffer ? buffer.data() : nullptr, count, &done);
  // The byte count isn't sent as a field of its own; the client takes it from the length of the
  // data.
  out.U8(ok).Bytes(buffer.data(), done);
  return true;
}

bool CRapiServer::Write(CWireReader& in, CWireWriter& out) {
  const uint32_t handle = in.U32();
  const bool hasData = in.U8() != 0;
  const std::string data = in.Bytes();
  const uint32_t count = in.U32();
  // The session is told count, not the length of the data, so a larger count would make it read
  // past the end. Without data any count is passed on with a null pointer.
  if (!in.Done() || (hasData && data.size() != count)) return false;
  uint32_t done = 0;
  const bool ok = m_session->CeWriteFile(handle, hasData ? data.data() : nullptr, count, &done);
  out.U8(ok).U32(done);
  return true;
}

bool CRapiServer::Seek(CWireReader& in, CWireWriter& out) {
  const uint32_t handle = in.U32();
  // Signed distances travel as their unsigned bit pattern: -1 arrives as 4294967295 and is turned
  // back here.
  const int32_t low = static_cast<int32_t>(in.U32());
  const bool hasHigh = in.U8() != 0;
  // Always on the wire, also when the caller gave no high part, so that method stays at the same
  // place. In that case the value goes back unchanged.
  int32_t high = static_cast<int32_t>(in.U32());
  const uint32_t method = in.U32();
  if (!in.Done()) return false;
  const uint32_t result = m_session->CeSetFilePointer(handle, low, hasHigh ? &high : nullptr, method);
  out.U32(result).U32(static_cast<uint32_t>(high));
  return true;
}

bool CRapiServer::Size(CWireReader& in, CWireWriter& out) {
  const uint32_t handle = in.U32();
  if (!in.Done()) return false;
  uint32_t high = 0;
  const uint32_t low = m_session->CeGetFileSize(handle, &high);
  // The size is split into two halves: 5368709120 bytes are high 1 and low 1073741824.
  out.U32(low).U32(high);
  return true;
}

bool CRapiServer::GetTimes(CWireReader& in, CWireWriter& out) {
  const uint32_t handle = in.U32();
  const uint8_t mask = in.U8();  // 1 creation, 2 access, 4 write
  if (!in.Done()) return false;
  uint64_t c = 0, a = 0, w = 0;
  // A time that wasn't asked for is passed as null and stays 0 in the answer. Mask 5 asks for
  // creation and write, so the access field is 0.
  const bool ok = m_session->CeGetFileTime(handle, (mask & 1) ? &c : nullptr, (mask & 2) ? &a : nullptr,
                                           (mask & 4) ? &w : nullptr);
  out.U8(ok).U64(c).U64(a).U64(w);
  return true;
}

bool CRapiServer::SetTimes(CWireReader& in, CWireWriter& out) {
  const uint32_t handle = in.U32();
  const uint8_t mask = in.U8();
  // All three are read whatever the mask says; only those with their bit set reach the session,
  // the others as null.
  const uint64_t c = in.U64(), a = in.U64(), w = in.U64();
  if (!in.Done()) return false;
  out.U8(m_session->CeSetFileTime(handle, (mask & 1) ? &c : nullptr, (mask & 2) ? &a : nullptr,
                                  (mask & 4) ? &w : nullptr));
  return true;
}

// The shared body of FindClose, CloseHandle and SetEnd, which differ only in the session method
// passed in. That method must take just a handle and return a bool.
bool CRapiServer::HandleFlag(CWireReader& in, CWireWriter& out, bool (CSimSession::*call)(uint32_t)) {
  const uint32_t handle = in.U32();
  if (!in.Done()) return false;
  // The get() is needed because unique_ptr has no ->* operator.
  out.U8((m_session.get()->*call)(handle));
  return true;
}

bool CRapiServer::FindClose(CWireReader& in, CWireWriter& out) {
  return HandleFlag(in, out, &CSimSession::CeFindClose);
}
bool CRapiServer::CloseHandle(CWireReader& in, CWireWriter& out) {
  return HandleFlag(in, out, &CSimSession::CeCloseHandle);
}
bool CRapiServer::SetEnd(CWireReader& in, CWireWriter& out) {
  return HandleFlag(in, out, &CSimSession::CeSetEndOfFile);
}

// The same for Delete and MakeDirectory, with a path that may be null. Move has two paths and so
// decodes for itself.
bool CRapiServer::PathFlag(CWireReader& in, CWireWriter& out, bool (CSimSession::*call)(const char16_t*)) {
  const CText path(in);
  if (!in.Done()) return false;
  out.U8((m_session.get()->*call)(path.Get()));
  return true;
}

bool CRapiServer::Delete(CWireReader& in, CWireWriter& out) {
  return PathFlag(in, out, &CSimSession::CeDeleteFile);
}
bool CRapiServer::MakeDirectory(CWireReader& in, CWireWriter& out) {
  return PathFlag(in, out, &CSimSession::CeCreateDirectory);
}

bool CRapiServer::Move(CWireReader& in, CWireWriter& out) {
  // Two statements, so that the source is surely read before the target.
  const CText from(in);
  const CText to(in);
  if (!in.Done()) return false;
  out.U8(m_session->CeMoveFile(from.Get(), to.Get()));
  return true;
}

bool CRapiServer::StartProcess(CWireReader& in, CWireWriter& out) {
  const CText application(in);
  const CText commandLine(in);
  if (!in.Done()) return false;
  SSimProcessInfo info;
  out.U8(m_session->CeCreateProcess(application.Get(), commandLine.Get(), &info));
  // The four numbers follow a failure too; the client reads them all but hands them on only when
  // the flag is set.
  out.U32(info.process).U32(info.thread).U32(info.processId).U32(info.threadId);
  return true;
}

bool CRapiServer::Metrics(CWireReader& in, CWireWriter& out) {
  // The index is signed for the session, so a negative one survives the trip as its bit pattern.
  const int32_t index = static_cast<int32_t>(in.U32());
  if (!in.Done()) return false;
  out.U32(static_cast<uint32_t>(m_session->CeGetSystemMetrics(index)));
  return true;
}

}  // namespace

void ServeWireRapi(CSimHub& hub, CWireSocket& socket, CWireSessionSlot& slot) {
  // The server lives only for this call. Its destructor unbinds the slot before control returns to
  // Serve, whose connection owns that slot.
  CRapiServer server(hub, socket, slot);
  server.Run();
}
