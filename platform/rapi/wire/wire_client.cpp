// Connections, questions about devices, the flat init and the notice listener.

#include "platform/rapi/wire/wire_client.h"

namespace {

// The greeting's answer.
bool ReadOk(CWireSocket& socket) {
  // Exactly three bytes are read, so nothing of a frame that follows is taken. Any other answer,
  // or an end before the third byte, counts as refused.
  char answer[3];
  return socket.ReceiveAll(answer, 3) && answer[0] == 'o' && answer[1] == 'k' && answer[2] == '\n';
}

}  // namespace

// Frames may be sent only after the greeting with the token has been answered, so a connection is
// handed out only then. On any failure the half-made one is destroyed and null returned.
std::unique_ptr<CWireConnection> CWireConnection::Open(const SWireAddress& address) {
  auto connection = std::make_unique<CWireConnection>();
  const std::string hello = "rapi " + address.token + "\n";
  if (!connection->m_socket.Connect(address.host, address.port) ||
      !connection->m_socket.SendAll(hello.data(), hello.size()) || !ReadOk(connection->m_socket)) {
    return nullptr;
  }
  return connection;
}

// The lock covers both the sending and the receiving, because the answer is simply the next frame
// to arrive: two threads interleaving here could take each other's answers.
bool CWireConnection::Call(const CWireWriter& request, std::vector<uint8_t>* answer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return SendWireFrame(m_socket, request) && ReceiveWireFrame(m_socket, answer);
}

// Takes no lock, so it must not run beside Call on the same connection, or the two would compete
// for frames. The listener calls it only after its one Call has returned.
bool CWireConnection::Receive(std::vector<uint8_t>* frame) {
  return ReceiveWireFrame(m_socket, frame);
}

bool CWireClient::Ask(const CWireWriter& request, std::vector<uint8_t>* answer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A kept connection that failed (the host was restarted) is made once anew.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // After a restart of the host the first attempt fails on the old connection and drops it, and
    // the second opens a new one and asks again. A request can therefore be sent twice. If no
    // connection can be opened there is no second attempt.
    if (!m_questions) m_questions = CWireConnection::Open(m_address);
    if (!m_questions) return false;
    if (m_questions->Call(request, answer)) return true;
    m_questions.reset();
  }
  return false;
}

std::vector<uint32_t> CWireClient::Enum() {
  std::vector<uint8_t> answer;
  std::vector<uint32_t> ids;
  if (!Ask(CWireWriter().U16(kOpEnum), &answer)) return ids;
  CWireReader in(answer);
  const uint32_t count = in.U32();
  // The count comes from the frame, so the loop also stops at the first failed read and a count
  // larger than the data cannot keep it going.
  for (uint32_t i = 0; i < count && in.Ok(); ++i) ids.push_back(in.U32());
  // A frame that does not match its count gives no ids rather than some of them.
  if (!in.Done()) ids.clear();
  return ids;
}

// A failed question also gives 0, so a caller cannot tell an unreachable host from a device that
// is not connected.
int32_t CWireClient::Status(uint32_t id) {
  std::vector<uint8_t> answer;
  if (!Ask(CWireWriter().U16(kOpStatus).U32(id), &answer)) return 0;
  CWireReader in(answer);
  const int32_t status = static_cast<int32_t>(in.U32());
  return in.Done() ? status : 0;
}

bool CWireClient::Info(uint32_t id, SSimFacts* facts) {
  std::vector<uint8_t> answer;
  if (!Ask(CWireWriter().U16(kOpInfo).U32(id), &answer)) return false;
  CWireReader in(answer);
  if (in.U8() != 1) return false;
  // Read into a local first, so the caller's facts stay untouched when the frame turns out
  // malformed.
  SSimFacts read;
  read.id = in.Guid();
  read.osMajor = in.U32();
  read.osMinor = in.U32();
  read.name = in.Text();
  read.platform = in.Text();
  if (!in.Done()) return false;
  *facts = read;
  return true;
}

// Each session gets a connection of its own, not the shared one for questions, so a call that
// waits on the device holds up neither the questions nor other sessions. The session then owns the
// connection.
std::unique_ptr<CWireSession> CWireClient::OpenSession(uint32_t id) {
  std::unique_ptr<CWireConnection> connection = CWireConnection::Open(m_address);
  std::vector<uint8_t> answer;
  if (!connection || !connection->Call(CWireWriter().U16(kOpSession).U32(id), &answer)) return nullptr;
  CWireReader in(answer);
  if (in.U8() != 1 || !in.Done()) return nullptr;
  return std::make_unique<CWireSession>(std::move(connection));
}

EWireFlatMode CWireClient::FlatInitMode() {
  std::vector<uint8_t> answer;
  if (!Ask(CWireWriter().U16(kOpFlatInitMode), &answer)) return kFlatProceed;
  CWireReader in(answer);
  const uint8_t mode = in.U8();
  // The range is checked before the cast, so a byte above kFlatSilent becomes kFlatProceed, as a
  // failed question does.
  return in.Done() && mode <= kFlatSilent ? static_cast<EWireFlatMode>(mode) : kFlatProceed;
}

// Sends no request yet. The caller thus holds the session before the wait begins and can cancel it
// from another thread while WaitFlatInit blocks.
std::unique_ptr<CWireSession> CWireClient::OpenFlatSession() {
  std::unique_ptr<CWireConnection> connection = CWireConnection::Open(m_address);
  return connection ? std::make_unique<CWireSession>(std::move(connection)) : nullptr;
}

// Blocks until the host answers. A cancelled or lost connection and a malformed answer all come
// back as kSimHrFail.
uint32_t CWireSession::WaitFlatInit() {
  std::vector<uint8_t> answer;
  if (!m_connection->Call(CWireWriter().U16(kOpFlatInit), &answer)) return kSimHrFail;
  CWireReader in(answer);
  const uint32_t hr = in.U32();
  return in.Done() ? hr : kSimHrFail;
}

bool CWireListener::Start(const SWireAddress& address, std::function<void(uint32_t, bool)> observer) {
  // Ends an earlier listening first: assigning to a thread that is still joinable would end the
  // program.
  Stop();
  m_connection = CWireConnection::Open(address);
  std::vector<uint8_t> answer;
  if (!m_connection || !m_connection->Call(CWireWriter().U16(kOpAdvise), &answer)) {
    m_connection.reset();
    return false;
  }
  // The thread uses a plain pointer, which stays valid because Stop joins the thread before it
  // frees the connection.
  CWireConnection* connection = m_connection.get();
  m_thread = std::thread([connection, observer] {
    std::vector<uint8_t> frame;
    while (connection->Receive(&frame)) {
      CWireReader in(frame);
      const bool connected = in.U8() != 0;
      const uint32_t id = in.U32();
      // A malformed notice ends the listening for good; the observer hears nothing more until
      // Start is called again.
      if (!in.Done()) return;
      observer(id, connected);
    }
  });
  return true;
}

// The order is needed: cancelling makes the blocked Receive fail, which ends the thread's loop,
// and only then can the join return and the connection go. Must not be called from the observer,
// as the thread would join itself. Calling it twice or before Start does nothing.
void CWireListener::Stop() {
  if (m_connection) m_connection->Cancel();
  if (m_thread.joinable()) m_thread.join();
  m_connection.reset();
}

bool CWireControlClient::Open(const SWireAddress& address) {
  const std::string hello = "control " + address.token + "\n";
  m_reader = std::make_unique<CWireLineReader>(m_socket);
  std::string answer;
  return m_socket.Connect(address.host, address.port) && m_socket.SendAll(hello.data(), hello.size()) &&
         m_reader->ReadLine(&answer, 16) && answer == "ok";
}

// The answer is any number of lines starting with "| ", then "ok" or "error " with a message.
// After a failure data may hold the lines that came before it.
bool CWireControlClient::Run(const std::string& command, std::vector<std::string>* data, std::string* error) {
  data->clear();
  const std::string line = command + "\n";
  // A line break inside the command would make it two commands, and the second answer would be
  // taken for that of the next Run.
  if (!m_reader || command.find('\n') != std::string::npos || !m_socket.SendAll(line.data(), line.size())) {
    *error = "no answer";
    return false;
  }
  std::string answer;
  while (m_reader->ReadLine(&answer, 1 << 20)) {
    // The prefix keeps data apart from the closing line: a data line "ok" arrives as "| ok" and
    // does not end the answer.
    if (answer.rfind("| ", 0) == 0) {
      data->push_back(answer.substr(2));
    } else if (answer == "ok") {
      return true;
    } else if (answer.rfind("error ", 0) == 0) {
      *error = answer.substr(6);
      return false;
    }
  }
  *error = "no answer";
  return false;
}
