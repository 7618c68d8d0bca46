// Loopback TCP over POSIX sockets.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rapi/wire/wire_socket.h"

namespace {

int Fd(intptr_t socket) {
  return static_cast<int>(socket);
}

void SetNoDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

}  // namespace

bool CWireSocket::Listen(uint16_t* port) {
  Close();
  // SOCK_CLOEXEC keeps the descriptor from passing to a program started with exec.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The port is still 0 from the zeroed address, so bind picks a free one; getsockname then writes
  // it back into address.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return false;
  }
  m_socket = fd;
  *port = ntohs(address.sin_port);
  return true;
}

bool CWireSocket::Accept(CWireSocket* client) {
  while (true) {
    const int fd = accept4(Fd(m_socket), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      SetNoDelay(fd);
      // Drops the client's old socket together with its buffered bytes and shutdown flag, so none
      // of that state leaks into the new connection.
      client->Close();
      client->m_socket = fd;
      return true;
    }
    // An interrupted call, or a peer that gave up while still queued, does not end the listening;
    // other errors do.
    if (errno != EINTR && errno != ECONNABORTED) return false;
  }
}

bool CWireSocket::Connect(const std::string& address, uint16_t port) {
  Close();
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  // Only numeric addresses parse; a host name fails here, before there is a descriptor to close.
  if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) return false;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
    close(fd);
    return false;
  }
  SetNoDelay(fd);
  m_socket = fd;
  return true;
}

bool CWireSocket::SendAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE, which by
    // default ends the process. A send may take only part of the data, so the loop goes on with
    // the rest.
    const ssize_t n = send(Fd(m_socket), p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int64_t CWireSocket::ReceiveRaw(void* data, size_t size) {
  while (true) {
    const ssize_t n = recv(Fd(m_socket), data, size, 0);
    // Zero, the end of the stream, is passed on as it is; only an interrupted call is repeated.
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

bool CWireSocket::WaitReadableRaw(uint32_t ms) {
  pollfd entry{Fd(m_socket), POLLIN, 0};
  // A hang-up or socket error also counts as readable, and the receive that follows reports it.
  return poll(&entry, 1, static_cast<int>(ms)) > 0;
}

void CWireSocket::Shutdown() {
  m_shutDown = true;
  // The descriptor stays open until Close, so its number cannot be reused while another thread is
  // still in a call on it.
  if (m_socket != -1) shutdown(Fd(m_socket), SHUT_RDWR);
}

// Leaves the object as newly constructed, so Listen and Connect can reuse it and a second call has
// no effect.
void CWireSocket::Close() {
  if (m_socket != -1) close(Fd(m_socket));
  m_socket = -1;
  m_shutDown = false;
  m_pending.clear();
}
