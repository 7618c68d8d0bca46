#pragma once
// The device host: serves a hub of simulated devices on the control channel
// (wire_protocol.h) to any process on this machine that knows the address,
// its token included. Tests run a host in their own process; the program
// qor_rapi_device (host/) runs one for tools and for the programs under
// Wine.
//
// Threads: one thread accepts connections; a pool serves them, one thread
// per connection at a time, and a thread that is done waits for the next
// connection (making a thread costs Wine far more than a connection does).
// Stop (or the destructor) ends every connection and joins every thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rapi/wire/wire_control.h"
#include "platform/rapi/wire/wire_socket.h"

class CSimHub;
class CSimSession;

// The session a rapi connection is bound to, so that Stop can end a call
// that waits inside the device.
class CWireSessionSlot {
 public:
  void Bind(CSimSession* session);
  void Cancel();
  bool Cancelled() const;

 private:
  mutable std::mutex m_mutex;
  CSimSession* m_session = nullptr;
  bool m_cancelled = false;
};

class CWireHost {
 public:
  // Devices added by the control command "add" live in deviceRoot\KEY.
  CWireHost(CSimHub& hub, std::u16string deviceRoot);
  ~CWireHost();
  CWireHost(const CWireHost&) = delete;
  CWireHost& operator=(const CWireHost&) = delete;

  // Listens on loopback with a new random token; *address gets the text for
  // QOR_RAPI_CONTROL. False when no socket could be had.
  bool Start(std::string* address);
  void Stop();
  // The control commands, also for the host's own process.
  CWireControl& Control() { return m_control; }

 private:
  struct SConnection {
    CWireSocket socket;
    CWireSessionSlot slot;
  };

  void AcceptLoop();
  void WorkerLoop();
  void Serve(SConnection* connection);
  void ServeControl(CWireSocket& socket, CWireLineReader& reader);

  CSimHub& m_hub;
  CWireControl m_control;
  CWireSocket m_listener;
  uint16_t m_port = 0;
  std::string m_token;
  std::thread m_acceptThread;
  std::mutex m_mutex;
  std::condition_variable m_work;
  bool m_stopping = false;
  std::deque<std::unique_ptr<SConnection>> m_queue;  // accepted, not yet served
  std::list<SConnection*> m_active;                  // being served
  std::vector<std::thread> m_workers;
  int m_idle = 0;
};

// Serves one rapi connection (wire_host_rpc.cpp) until it ends.
void ServeWireRapi(CSimHub& hub, CWireSocket& socket, CWireSessionSlot& slot);
