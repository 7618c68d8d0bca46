/*
 * Keeps the simulated devices under a number and a key, and tracks which are connected, in the
 * order they connected. Add builds a device, runs its fixture and hooks its connection listener to
 * OnChange, which updates that order, wakes waiting threads and then tells the observers. The
 * maps, the order and the counters share one mutex, and one condition variable serves both kinds
 * of wait.
 */
#include "platform/rapi/sim/sim_hub.h"

#include <algorithm>
#include <chrono>

#include "platform/rapi/sim/sim_device.h"
#include "platform/rapi/sim/sim_script.h"

CSimHub::~CSimHub() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The listeners hold a plain pointer to this hub, while a device can live on through a
  // shared_ptr handed out by Device or Find.
  for (auto& [id, entry] : m_devices) entry.second->SetConnectionListener(nullptr);
}

uint32_t CSimHub::Add(const std::string& key, const std::u16string& folder, std::string_view fixture,
                      bool connected, std::string* error) {
  uint32_t existing = 0;
  // Find locks m_mutex itself, and a std::mutex cannot be locked twice by one thread, so Add takes
  // the lock later.
  if (key.empty() || Find(key, &existing)) {
    *error = "the device key '" + key + "' is taken";
    return 0;
  }
  std::shared_ptr<CSimDevice> device = CSimDevice::Create(folder, error);
  if (!device || !RunSimScript(*device, fixture, error)) return 0;
  if (!connected) device->Disconnect();
  std::lock_guard<std::mutex> lock(m_mutex);
  const uint32_t id = m_nextId++;
  // Set after the fixture and Disconnect have run, so connection changes made by them do not reach
  // OnChange.
  device->SetConnectionListener([this, id](bool isConnected) { OnChange(id, isConnected); });
  m_devices[id] = {key, device};
  if (connected) m_order.push_back(id);
  m_changed.notify_all();
  return id;
}

std::shared_ptr<CSimDevice> CSimHub::Device(uint32_t id) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_devices.find(id);
  return it == m_devices.end() ? nullptr : it->second.second;
}

std::shared_ptr<CSimDevice> CSimHub::Find(const std::string& key, uint32_t* id) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& [number, entry] : m_devices) {
    if (entry.first == key) {
      *id = number;
      return entry.second;
    }
  }
  return nullptr;
}

std::vector<std::pair<uint32_t, std::string>> CSimHub::Devices() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::pair<uint32_t, std::string>> devices;
  for (const auto& [number, entry] : m_devices) devices.emplace_back(number, entry.first);
  return devices;
}

std::vector<uint32_t> CSimHub::Connected() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_order;
}

uint32_t CSimHub::WaitConnected(uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_order.empty(); });
  // The front is the device connected longest; 0 means that the time ran out with none connected.
  return m_order.empty() ? 0 : m_order.front();
}

void CSimHub::AddInitWaiter(int delta) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_initWaiters += delta;
  m_changed.notify_all();
}

bool CSimHub::WaitInitWaiters(int count, uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_initWaiters >= count; });
}

int CSimHub::Subscribe(std::function<void(uint32_t, bool)> observer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const int token = m_nextToken++;
  m_observers[token] = std::move(observer);
  return token;
}

void CSimHub::Unsubscribe(int token) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_observers.erase(token);
}

void CSimHub::OnChange(uint32_t id, bool connected) {
  std::vector<std::function<void(uint32_t, bool)>> observers;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removing first prevents duplicates and sends a reconnected device to the back: with 1, 2 in
    // the list, a new connect of 1 gives 2, 1.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), id), m_order.end());
    if (connected) m_order.push_back(id);
    for (const auto& [token, observer] : m_observers) observers.push_back(observer);
    m_changed.notify_all();
  }
  // Runs on copies with the mutex released, so an observer may call back into the hub, even to
  // unsubscribe itself, without a deadlock on m_mutex.
  for (const auto& observer : observers) observer(id, connected);
}
