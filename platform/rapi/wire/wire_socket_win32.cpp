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

constexpr uint32_t kFlagLookMs = 50;

// 1 when s is readable within ms, 0 when not, -1 on an error.
int Readable(SOCKET s, uint32_t ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval timeout{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
  const int result = select(0, &set, nullptr, nullptr, &timeout);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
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
  *port = ntohs(address.sin_port);
  return true;
}

bool CWireSocket::Accept(CWireSocket* client) {
  int ready = 0;
  while (!m_shutDown && (ready = Readable(Sock(m_socket), kFlagLookMs)) == 0) {
  }
  if (m_shutDown || ready < 0) return false;
  const SOCKET s = accept(Sock(m_socket), nullptr, nullptr);
  if (s == INVALID_SOCKET) return false;
  SetNoDelay(s);
  client->Close();
  client->m_socket = Wrap(s);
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
  return true;
}

bool CWireSocket::SendAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
    const int n = send(Sock(m_socket), p, chunk, 0);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int64_t CWireSocket::ReceiveRaw(void* data, size_t size) {
  int ready = 0;
  while (!m_shutDown && (ready = Readable(Sock(m_socket), kFlagLookMs)) == 0) {
  }
  if (m_shutDown || ready < 0) return -1;
  const int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
  const int n = recv(Sock(m_socket), static_cast<char*>(data), chunk, 0);
  return n == SOCKET_ERROR ? -1 : n;
}

bool CWireSocket::WaitReadableRaw(uint32_t ms) {
  return m_shutDown || Readable(Sock(m_socket), ms) != 0;
}

void CWireSocket::Shutdown() {
  m_shutDown = true;
  if (m_socket != -1) shutdown(Sock(m_socket), SD_BOTH);
}

void CWireSocket::Close() {
  if (m_socket != -1) closesocket(Sock(m_socket));
  m_socket = -1;
  m_shutDown = false;
  m_pending.clear();
}
