// Loopback TCP over Winsock.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

#include "platform/rapi/wire/wire_socket.h"

namespace {

SOCKET Sock(intptr_t socket) {
  return static_cast<SOCKET>(socket);
}

// Winsock is started once per process and left running: the sockets of the
// stand-in may be used until the process ends.
void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

void SetNoDelay(SOCKET s) {
  const BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on));
}

intptr_t Wrap(SOCKET s) {
  return s == INVALID_SOCKET ? -1 : static_cast<intptr_t>(s);
}

// The two events of a socket (see the header), made when it opens.
void MakeEvents(void** ready, void** wake) {
  if (!*ready) *ready = WSACreateEvent();
  if (!*wake) *wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

void CloseEvents(void** ready, void** wake) {
  if (*ready) WSACloseEvent(*ready);
  if (*wake) CloseHandle(*wake);
  *ready = *wake = nullptr;
}

// Waits up to ms (INFINITE: without end) until one of the network events of
// mask is recorded on s (also one that came before the wait) or wake is
// set; false only when ms passed: on an error the receive or accept that
// follows fails with it.
bool WaitForSocket(SOCKET s, void* ready, void* wake, long mask, DWORD ms) {
  if (!ready || !wake || WSAEventSelect(s, ready, mask) != 0) return true;
  const HANDLE events[2] = {ready, wake};
  const DWORD woke = WaitForMultipleObjects(2, events, FALSE, ms);
  // The socket blocks again for the receive or accept that follows.
  WSAEventSelect(s, nullptr, 0);
  u_long blocking = 0;
  ioctlsocket(s, FIONBIO, &blocking);
  WSAResetEvent(ready);
  return woke != WAIT_TIMEOUT;
}

}  // namespace

bool CWireSocket::Listen(uint16_t* port) {
  Close();
  StartWinsock();
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(s, 64) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    closesocket(s);
    return false;
  }
  m_socket = Wrap(s);
  MakeEvents(&m_ready, &m_wake);
  *port = ntohs(address.sin_port);
  return true;
}

bool CWireSocket::Accept(CWireSocket* client) {
  const bool ready = !m_shutDown && WaitForSocket(Sock(m_socket), m_ready, m_wake, FD_ACCEPT, INFINITE);
  if (!ready || m_shutDown) return false;
  const SOCKET s = accept(Sock(m_socket), nullptr, nullptr);
  if (s == INVALID_SOCKET) return false;
  SetNoDelay(s);
  client->Close();
  client->m_socket = Wrap(s);
  MakeEvents(&client->m_ready, &client->m_wake);
  return true;
}

bool CWireSocket::Connect(const std::string& address, uint16_t port) {
  Close();
  StartWinsock();
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) return false;
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return false;
  if (connect(s, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
    closesocket(s);
    return false;
  }
  SetNoDelay(s);
  m_socket = Wrap(s);
  MakeEvents(&m_ready, &m_wake);
  return true;
}

bool CWireSocket::SendAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
    const int n = send(Sock(m_socket), p, chunk, 0);
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK && !m_shutDown) {
      // A receive waiting on another thread leaves the socket non-blocking
      // meanwhile: a full send buffer is waited for as a blocking send
      // would (a look that leaves that receive's wait in place).
      fd_set set;
      FD_ZERO(&set);
      FD_SET(Sock(m_socket), &set);
      timeval look{1, 0};
      if (select(0, nullptr, &set, nullptr, &look) < 0) return false;
      continue;
    }
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int64_t CWireSocket::ReceiveRaw(void* data, size_t size) {
  // A shutdown from another thread ends the wait.
  const bool ready =
      !m_shutDown && WaitForSocket(Sock(m_socket), m_ready, m_wake, FD_READ | FD_CLOSE, INFINITE);
  if (!ready || m_shutDown) return -1;
  const int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
  const int n = recv(Sock(m_socket), static_cast<char*>(data), chunk, 0);
  return n == SOCKET_ERROR ? -1 : n;
}

bool CWireSocket::WaitReadableRaw(uint32_t ms) {
  return m_shutDown || WaitForSocket(Sock(m_socket), m_ready, m_wake, FD_READ | FD_CLOSE, ms);
}

void CWireSocket::Shutdown() {
  m_shutDown = true;
  if (m_wake) SetEvent(m_wake);
  if (m_socket != -1) shutdown(Sock(m_socket), SD_BOTH);
}

void CWireSocket::Close() {
  if (m_socket != -1) closesocket(Sock(m_socket));
  m_socket = -1;
  CloseEvents(&m_ready, &m_wake);
  m_shutDown = false;
  m_pending.clear();
}
