#pragma once
// Loopback TCP for the control channel of the simulated devices: the one
// place of the stand-in that needs the network (wire_socket_posix.cpp and
// wire_socket_win32.cpp). Sockets have TCP_NODELAY set, since every exchange
// is one small request and its answer.
//
// Threads: one thread sends and one receives on a socket at a time (a
// notice stream sends while its end is waited for); Shutdown may come from
// any thread and ends a receive or accept that is waiting there.
// On Windows, where a shutdown does not wake a waiting receive, a thread
// waits for the socket's network events or an event that Shutdown sets:
// kernel events only, with no poll of the socket pending meanwhile. Under
// Wine a process that ends itself can hang for good when a poll of a thread
// it kills is completing, and a program whose device hangs ends itself with
// such a thread waiting here.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class CWireSocket {
 public:
  CWireSocket() = default;
  ~CWireSocket();
  CWireSocket(const CWireSocket&) = delete;
  CWireSocket& operator=(const CWireSocket&) = delete;
  CWireSocket(CWireSocket&& other) noexcept;
  CWireSocket& operator=(CWireSocket&& other) noexcept;

  // Listens on 127.0.0.1 at a port the system chooses; *port gets it.
  bool Listen(uint16_t* port);
  // Waits for the next connection; false once the socket was shut down.
  bool Accept(CWireSocket* client);
  // Connects to 127.0.0.1 (or another numeric IPv4 address) at port.
  bool Connect(const std::string& address, uint16_t port);
  bool SendAll(const void* data, size_t size);
  // Receives exactly size bytes; false at the end of the stream or on an error.
  bool ReceiveAll(void* data, size_t size);
  // Receives up to size bytes (from the buffer first): the count, 0 at the
  // end of the stream, -1 on an error.
  int64_t Receive(void* data, size_t size);
  // Waits up to ms for something to read (or the end of the stream).
  bool WaitReadable(uint32_t ms);
  // Ends both directions; a receive waiting in another thread returns.
  void Shutdown();
  void Close();
  bool IsOpen() const { return m_socket != -1; }

 private:
  // The system's receive (wire_socket_posix.cpp, wire_socket_win32.cpp).
  int64_t ReceiveRaw(void* data, size_t size);
  bool WaitReadableRaw(uint32_t ms);

  intptr_t m_socket = -1;
  std::atomic<bool> m_shutDown{false};
  // Windows: the socket's network events while a thread waits for them, and
  // the event Shutdown sets; made with the socket, closed with it.
  void* m_ready = nullptr;
  void* m_wake = nullptr;
  // Bytes received ahead: a small frame and its length come in one receive.
  std::string m_pending;
};

// Reads lines from a socket through a buffer.
class CWireLineReader {
 public:
  explicit CWireLineReader(CWireSocket& socket) : m_socket(socket) {}
  // The next line without its "\n" (and "\r"); false at the end of the
  // stream or for a line longer than maxLength.
  bool ReadLine(std::string* line, size_t maxLength);

 private:
  CWireSocket& m_socket;
  std::string m_buffer;
};
