#pragma once
// The simulated devices of one desktop: each with a short key ("dev1") and
// a number that the Remote API objects name it by, in the order they
// connected. Observers hear every connection and disconnection.
//
// Threads: every call may come from any thread. Observers are called on the
// thread that changed the connection, outside the hub's lock; they must not
// subscribe or unsubscribe from there.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CSimDevice;

class CSimHub {
 public:
  CSimHub() = default;
  ~CSimHub();
  CSimHub(const CSimHub&) = delete;
  CSimHub& operator=(const CSimHub&) = delete;

  // Makes a device in folder (new or empty) from a fixture, connected or not.
  // Its number (from 1), or 0 with a message for a key already used, a bad
  // folder or a fixture line that fails.
  uint32_t Add(const std::string& key, const std::u16string& folder, std::string_view fixture, bool connected,
               std::string* error);

  std::shared_ptr<CSimDevice> Device(uint32_t id) const;
  // The device of a key, or null; *id gets its number.
  std::shared_ptr<CSimDevice> Find(const std::string& key, uint32_t* id) const;
  // Every device's number and key, in the order they were added.
  std::vector<std::pair<uint32_t, std::string>> Devices() const;
  // The connected devices, the earliest connected first.
  std::vector<uint32_t> Connected() const;
  // Waits up to timeoutMs for a connected device; its number, or 0.
  uint32_t WaitConnected(uint32_t timeoutMs) const;

  // The flat CeRapiInit calls that wait for a device: the host counts them,
  // so that a test knows when one waits.
  void AddInitWaiter(int delta);
  // Waits up to timeoutMs until at least count calls wait.
  bool WaitInitWaiters(int count, uint32_t timeoutMs) const;

  int Subscribe(std::function<void(uint32_t id, bool connected)> observer);
  void Unsubscribe(int token);

 private:
  void OnChange(uint32_t id, bool connected);

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::map<uint32_t, std::pair<std::string, std::shared_ptr<CSimDevice>>> m_devices;
  std::vector<uint32_t> m_order;  // connected devices, earliest first
  std::map<int, std::function<void(uint32_t, bool)>> m_observers;
  int m_initWaiters = 0;
  uint32_t m_nextId = 1;
  int m_nextToken = 1;
};
