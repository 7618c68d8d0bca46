#pragma once
// The sync engine as the settings dialog sees it, for the tests: a lock, the
// current record (set by the test), the state, and the thread messages the
// dialog posted.

#include <cstdint>
#include <vector>

#include "foundation/sys/sync.h"
#include "sync/device_settings.h"
#include "sync/known_device.h"

class CTestSettingsHost : public ISyncSettingsHost {
 public:
  explicit CTestSettingsHost(IKnownDeviceStore& store) : m_store(store) {}

  CJyxLock& GetSettingsLock() override { return lock; }
  CKnownDevice* GetCurrentKnownDevice() override { return current; }
  IKnownDeviceStore& GetKnownDeviceStore() override { return m_store; }
  int GetSyncState() override { return state; }
  void PostSyncMessage(uint32_t message) override { posted.push_back(message); }

  CJyxLock lock;
  CKnownDevice* current = nullptr;
  int state = 9;
  std::vector<uint32_t> posted;

 private:
  IKnownDeviceStore& m_store;
};
