#pragma once
// The client side of the control channel: what the COM server and RAPI.dll
// use to reach the simulated devices of a device host.
//
// Every object opens its own connection; nothing is shared between them. A
// lost host makes every call fail as a lost device does (sessions with
// kSimErrNotConnected, questions with "no device").

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rapi/sim/sim_session_api.h"
#include "platform/rapi/wire/wire_codec.h"
#include "platform/rapi/wire/wire_protocol.h"

// One rapi connection. Call serialises its callers.
class CWireConnection {
 public:
  // Connects and greets with the token; null when the host is not there or
  // does not answer.
  static std::unique_ptr<CWireConnection> Open(const SWireAddress& address);
  // Sends a request and receives its answer; false when the connection failed.
  bool Call(const CWireWriter& request, std::vector<uint8_t>* answer);
  // Receives the next frame that the host sends by itself (notices).
  bool Receive(std::vector<uint8_t>* frame);
  // From any thread: a Call or Receive that waits returns false, and so does
  // every later one.
  void Cancel() { m_socket.Shutdown(); }

 private:
  std::mutex m_mutex;
  CWireSocket m_socket;
};

// A session of a device host's device.
class CWireSession : public ISimSession {
 public:
  explicit CWireSession(std::unique_ptr<CWireConnection> connection) : m_connection(std::move(connection)) {}
  // Ends a call that waits in another thread (the session is unusable after).
  // The session must outlive the call that cancels it.
  void Cancel() { m_connection->Cancel(); }
  // The flat CeRapiInit on an unbound session (CWireClient::OpenFlatSession):
  // waits until a device is connected, then binds to an initialised session
  // of it. The HRESULT; kSimHrFail when cancelled or the host went away.
  uint32_t WaitFlatInit();

  uint32_t CeRapiInit() override;
  uint32_t CeRapiUninit() override;
  uint32_t CeGetLastError() const override { return m_lastErrors.Get(); }
  uint32_t CeRegOpenKeyEx(uint32_t key, const char16_t* subKey, uint32_t* result) override;
  uint32_t CeRegCreateKeyEx(uint32_t key, const char16_t* subKey, uint32_t* result,
                            uint32_t* disposition) override;
  uint32_t CeRegQueryValueEx(uint32_t key, const char16_t* name, uint32_t* type, uint8_t* data,
                             uint32_t* size) override;
  uint32_t CeRegSetValueEx(uint32_t key, const char16_t* name, uint32_t type, const uint8_t* data,
                           uint32_t size) override;
  uint32_t CeRegDeleteValue(uint32_t key, const char16_t* name) override;
  uint32_t CeRegCloseKey(uint32_t key) override;
  uint32_t CeGetTempPath(uint32_t length, char16_t* buffer) override;
  uint32_t CeGetFileAttributes(const char16_t* path) override;
  uint32_t CeFindFirstFile(const char16_t* pattern, SSimFindData* data) override;
  bool CeFindNextFile(uint32_t handle, SSimFindData* data) override;
  bool CeFindClose(uint32_t handle) override;
  uint32_t CeCreateFile(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition,
                        uint32_t attributes) override;
  bool CeReadFile(uint32_t handle, void* buffer, uint32_t count, uint32_t* done) override;
  bool CeWriteFile(uint32_t handle, const void* data, uint32_t count, uint32_t* done) override;
  uint32_t CeSetFilePointer(uint32_t handle, int32_t distanceLow, int32_t* distanceHigh,
                            uint32_t method) override;
  uint32_t CeGetFileSize(uint32_t handle, uint32_t* sizeHigh) override;
  bool CeGetFileTime(uint32_t handle, uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite) override;
  bool CeSetFileTime(uint32_t handle, const uint64_t* creation, const uint64_t* lastAccess,
                     const uint64_t* lastWrite) override;
  bool CeCloseHandle(uint32_t handle) override;
  bool CeSetEndOfFile(uint32_t handle) override;
  bool CeDeleteFile(const char16_t* path) override;
  bool CeCreateDirectory(const char16_t* path) override;
  bool CeMoveFile(const char16_t* from, const char16_t* to) override;
  bool CeCreateProcess(const char16_t* application, const char16_t* commandLine,
                       SSimProcessInfo* info) override;
  int32_t CeGetSystemMetrics(int32_t index) override;

 private:
  // Sends the request; *answer reads what follows the last error, which is
  // stored for the calling thread. False (last error kSimErrNotConnected)
  // when the host could not be reached or the answer was short.
  bool Call(const CWireWriter& request, std::vector<uint8_t>* answer);
  uint32_t HrCall(EWireOp op);
  uint32_t PathValueCall(EWireOp op, const char16_t* path);
  bool FlagCall(EWireOp op, uint32_t handle);
  bool PathFlagCall(EWireOp op, const char16_t* path, const char16_t* second);

  std::unique_ptr<CWireConnection> m_connection;
  CSimThreadErrors m_lastErrors;
};

// Questions about a host's devices, and the sessions with them. The
// questions share one connection, kept while it works.
class CWireClient {
 public:
  explicit CWireClient(SWireAddress address) : m_address(std::move(address)) {}
  CWireClient(const CWireClient&) = delete;
  CWireClient& operator=(const CWireClient&) = delete;

  // The connected devices, first connected first; empty without a host.
  std::vector<uint32_t> Enum();
  // GetConnectionStatus of device id: 0 without a host or device.
  int32_t Status(uint32_t id);
  bool Info(uint32_t id, SSimFacts* facts);
  // A new session of device id (not yet initialised), or null.
  std::unique_ptr<CWireSession> OpenSession(uint32_t id);
  // What the flat CeRapiInitEx should do now; kFlatProceed without a host.
  EWireFlatMode FlatInitMode();
  // An unbound session for the flat CeRapiInit (CWireSession::WaitFlatInit),
  // or null without a host.
  std::unique_ptr<CWireSession> OpenFlatSession();

 private:
  bool Ask(const CWireWriter& request, std::vector<uint8_t>* answer);

  SWireAddress m_address;
  std::mutex m_mutex;
  std::unique_ptr<CWireConnection> m_questions;
};

// The connection and disconnection notices of a host, heard on a thread of
// the listener's own.
class CWireListener {
 public:
  ~CWireListener() { Stop(); }
  // False when the host could not be reached.
  bool Start(const SWireAddress& address, std::function<void(uint32_t id, bool connected)> observer);
  // Ends the thread; no observer call runs after it returns.
  void Stop();

 private:
  std::unique_ptr<CWireConnection> m_connection;
  std::thread m_thread;
};

// The text side of the control channel: one command at a time, each
// answered once it has taken effect (wire_control.h).
class CWireControlClient {
 public:
  // Connects and greets; false when the host is not there or refuses.
  bool Open(const SWireAddress& address);
  // Sends one command: true for "ok" with *data the lines before it; false
  // with the host's message, or "no answer" when the connection failed.
  bool Run(const std::string& command, std::vector<std::string>* data, std::string* error);

 private:
  CWireSocket m_socket;
  std::unique_ptr<CWireLineReader> m_reader;
};
