// The device host's connections: accepting, the first line, the control
// commands. The rapi frames are served by wire_host_rpc.cpp.

#include "platform/rapi/wire/wire_host.h"

#include <random>

#include "platform/rapi/sim/sim_session.h"
#include "platform/rapi/wire/wire_protocol.h"

namespace {

// ReadFirstLine takes at most this many characters plus a newline; one more character without a
// newline makes it fail.
constexpr size_t kMaxFirstLine = 256;
constexpr size_t kMaxCommand = 64 * 1024;

std::string NewToken() {
  std::random_device random;
  static const char kDigits[] = "0123456789abcdef";
  std::string token;
  // Each digit carries four random bits, the index 0 to 15, so the 32 digits hold 128 bits.
  for (int i = 0; i < 32; ++i) token += kDigits[random() & 15];
  return token;
}

// The first line, up to its newline; what follows stays in the socket's
// buffer for the connection's kind.
bool ReadFirstLine(CWireSocket& socket, std::string* line) {
  line->clear();
  char c = 0;
  // One byte at a time, because a larger read could swallow the start of the first command or
  // frame.
  while (line->size() <= kMaxFirstLine && socket.ReceiveAll(&c, 1)) {
    if (c == '\n') return true;
    *line += c;
  }
  return false;
}

}  // namespace

void CWireSessionSlot::Bind(CSimSession* session) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_session = session;
  // Cancel can come before there is a session. The flag stays set, so a session bound later is
  // cancelled at once.
  if (m_cancelled && session) session->Cancel();
}

void CWireSessionSlot::Cancel() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_cancelled = true;
  // Called with the lock held: Bind(nullptr) has to wait for it, so the session can't be released
  // in the middle of this call.
  if (m_session) m_session->Cancel();
}

bool CWireSessionSlot::Cancelled() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_cancelled;
}

CWireHost::CWireHost(CSimHub& hub, std::u16string deviceRoot)
    : m_hub(hub), m_control(hub, std::move(deviceRoot)) {}

CWireHost::~CWireHost() {
  Stop();
}

bool CWireHost::Start(std::string* address) {
  if (!m_listener.Listen(&m_port)) return false;
  // Port and token are set before the accepting thread starts, as Serve later reads the token
  // without a lock.
  m_token = NewToken();
  *address = FormatWireAddress(SWireAddress{"127.0.0.1", m_port, m_token});
  m_acceptThread = std::thread([this] { AcceptLoop(); });
  return true;
}

void CWireHost::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Makes Stop harmless when Start never succeeded and when the destructor calls it a second
    // time.
    if (m_stopping || !m_acceptThread.joinable()) return;
    m_stopping = true;
  }
  // A connection of our own wakes the accepting thread, on every system.
  CWireSocket wake;
  wake.Connect("127.0.0.1", m_port);
  // Joined before the workers are collected, so that no new worker or connection can be added
  // after the swap below.
  m_acceptThread.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    for (SConnection* connection : m_active) {
      // The two calls end different waits: Cancel one inside the device, Shutdown one on the
      // socket.
      connection->slot.Cancel();
      connection->socket.Shutdown();
    }
    workers.swap(m_workers);
    m_work.notify_all();
  }
  // Joined without m_mutex, which each worker needs to take itself out of m_active and to leave
  // its loop.
  for (std::thread& worker : workers) worker.join();
  m_listener.Close();
}

void CWireHost::AcceptLoop() {
  while (true) {
    auto connection = std::make_unique<SConnection>();
    const bool accepted = m_listener.Accept(&connection->socket);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!accepted || m_stopping) return;
    m_queue.push_back(std::move(connection));
    if (m_idle > 0) {
      m_work.notify_one();
    } else {
      m_workers.emplace_back([this] { WorkerLoop(); });
    }
  }
}

void CWireHost::WorkerLoop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (true) {
    ++m_idle;
    m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
    --m_idle;
    if (m_stopping) return;
    std::unique_ptr<SConnection> connection = std::move(m_queue.front());
    m_queue.pop_front();
    m_active.push_back(connection.get());
    lock.unlock();
    Serve(connection.get());
    lock.lock();
    // Removed under the lock before the connection is destroyed at the end of this round, so Stop
    // finds only live pointers in m_active.
    m_active.remove(connection.get());
  }
}

void CWireHost::Serve(SConnection* connection) {
  CWireSocket& socket = connection->socket;
  std::string line;
  if (ReadFirstLine(socket, &line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool control = line == "control " + m_token;
    // Without the token there is no answer at all.
    if ((control || line == "rapi " + m_token) && socket.SendAll("ok\n", 3)) {
      if (control) {
        CWireLineReader reader(socket);
        ServeControl(socket, reader);
      } else {
        ServeWireRapi(m_hub, socket, connection->slot);
      }
    }
  }
  // The peer sees the end at once, not when the connection is reaped.
  socket.Shutdown();
}

void CWireHost::ServeControl(CWireSocket& socket, CWireLineReader& reader) {
  std::string command;
  while (reader.ReadLine(&command, kMaxCommand)) {
    std::vector<std::string> data;
    std::string error;
    const bool ok = m_control.Run(command, &data, &error);
    std::string reply;
    // The prefix keeps data apart from the closing line: items "a" and "b" give "| a", "| b",
    // "ok", and an item "ok" is sent as "| ok".
    for (const std::string& item : data) reply += "| " + item + "\n";
    reply += ok ? "ok\n" : "error " + error + "\n";
    if (!socket.SendAll(reply.data(), reply.size())) return;
  }
}
