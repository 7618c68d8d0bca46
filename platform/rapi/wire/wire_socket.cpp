// The receive buffer of CWireSocket, and its line reader.

#include "platform/rapi/wire/wire_socket.h"

#include <cstring>

namespace {

// Size of one read-ahead, and the smallest request that ReceiveAll passes directly to ReceiveRaw.
constexpr size_t kChunk = 65536;

}  // namespace

CWireSocket::~CWireSocket() {
  Close();
}

CWireSocket::CWireSocket(CWireSocket&& other) noexcept
    : m_socket(other.m_socket),
      m_shutDown(other.m_shutDown.load()),
      m_ready(other.m_ready),
      m_wake(other.m_wake),
      m_pending(std::move(other.m_pending)) {
  // The source gives up its handles, so its destructor closes nothing that this object now owns.
  other.m_socket = -1;
  other.m_ready = other.m_wake = nullptr;
}

CWireSocket& CWireSocket::operator=(CWireSocket&& other) noexcept {
  if (this != &other) {
    // Close also clears m_shutDown and m_pending, so it has to run before those are taken over.
    Close();
    m_socket = other.m_socket;
    m_shutDown = other.m_shutDown.load();
    m_ready = other.m_ready;
    m_wake = other.m_wake;
    m_pending = std::move(other.m_pending);
    other.m_socket = -1;
    other.m_ready = other.m_wake = nullptr;
  }
  return *this;
}

int64_t CWireSocket::Receive(void* data, size_t size) {
  // The system is asked only when the buffer is empty, which keeps the bytes in order. If a 4-byte
  // length and its 10-byte body arrive together, the first call takes 4 and the next gets the
  // other 10 without a system call.
  if (m_pending.empty()) {
    m_pending.resize(kChunk);
    const int64_t n = ReceiveRaw(m_pending.data(), kChunk);
    // Cuts the buffer to what arrived; after a failure it is empty, so filler zeros are never
    // returned as data.
    m_pending.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (n <= 0) return n;
  }
  const size_t n = size < m_pending.size() ? size : m_pending.size();
  std::memcpy(data, m_pending.data(), n);
  m_pending.erase(0, n);
  return static_cast<int64_t>(n);
}

bool CWireSocket::ReceiveAll(void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    // Large blocks go straight to their place once the buffer is empty.
    const int64_t n = m_pending.empty() && size >= kChunk ? ReceiveRaw(p, size) : Receive(p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool CWireSocket::WaitReadable(uint32_t ms) {
  // The system's wait cannot see bytes already moved into m_pending, so they are checked first.
  return !m_pending.empty() || WaitReadableRaw(ms);
}

bool CWireLineReader::ReadLine(std::string* line, size_t maxLength) {
  while (true) {
    const size_t end = m_buffer.find('\n');
    if (end != std::string::npos) {
      *line = m_buffer.substr(0, end);
      // Whatever follows the newline stays for the next call, out of reach of a direct Receive on
      // the socket.
      m_buffer.erase(0, end + 1);
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return line->size() <= maxLength;
    }
    if (m_buffer.size() > maxLength) return false;
    char chunk[4096];
    const int64_t n = m_socket.Receive(chunk, sizeof(chunk));
    if (n <= 0) return false;
    m_buffer.append(chunk, static_cast<size_t>(n));
  }
}
