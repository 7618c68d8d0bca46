#pragma once
// Known-device records in memory for the tests, with the order of writes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sync/known_device.h"

class CMemoryStore : public IKnownDeviceStore {
 public:
  std::map<std::u16string, SKnownDeviceValues> records;
  std::map<std::u16string, CDeviceInfo> identities;
  std::vector<std::string> writes;  // "settings" or "identity", in order
  int reads = 0;
  // When not empty, every write fails with this reason and stores nothing.
  std::u16string failWrites;

  bool ReadDevice(const CString& keyName, SKnownDeviceValues& out) override {
    ++reads;
    auto found = records.find(keyName.GetString());
    if (found == records.end()) return false;
    out = found->second;
    return true;
  }
  SKnownDeviceWrite WriteSettings(const CString& keyName, const SKnownDeviceValues& values) override {
    writes.push_back("settings");
    if (!failWrites.empty()) return Failed();
    records[keyName.GetString()] = values;
    return SKnownDeviceWrite();
  }
  SKnownDeviceWrite WriteIdentity(const CString& keyName, const CDeviceInfo& info) override {
    writes.push_back("identity");
    if (!failWrites.empty()) return Failed();
    identities[keyName.GetString()] = info;
    return SKnownDeviceWrite();
  }
  SKnownDeviceWrite Failed() const {
    SKnownDeviceWrite failed;
    failed.ok = false;
    failed.reason = failWrites.c_str();
    return failed;
  }
  void VisitLastSyncs(void (*visit)(uint64_t, void*), void* context) override {
    for (const auto& [name, values] : records) {
      if (values.hasLastSync) visit(values.lastSync, context);
    }
  }
};

// A stored record with a valid Status and the two folders.
inline SKnownDeviceValues StoredSettings(uint32_t status, const char16_t* remote, const char16_t* local) {
  SKnownDeviceValues values;
  values.hasStatus = true;
  values.status = status;
  values.remoteFolder = remote;
  values.localFolder = local;
  return values;
}
