#pragma once
// The simulated device of the tray program's targets: made for one input in
// the process's scratch folder and removed with everything on it after the
// input, with the device holder the device link takes it from; and the check
// that the doubles of sync/tests saw nothing wrong.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/sys/temp.h"
#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_parts.h"
#include "sync/tests/sim_link.h"

namespace fuzz {

class CScratchDevice {
 public:
  // prefix names the target's scratch folder (ScratchFolder).
  explicit CScratchDevice(const char* prefix) {
    const std::string& scratch = ScratchFolder(prefix);
    m_host = std::u16string(scratch.begin(), scratch.end()) + u"/device";
    std::string error;
    m_source.device = CSimDevice::Create(m_host, &error);
    Require(m_source.device != nullptr, "the simulated device starts");
  }
  ~CScratchDevice() {
    m_source.device.reset();
    JyxRemoveTree(m_host.c_str());
  }
  CScratchDevice(const CScratchDevice&) = delete;
  CScratchDevice& operator=(const CScratchDevice&) = delete;

  CSimDevice& Device() { return *m_source.device; }
  // The holder of the device, as the device link takes it.
  CSimDeviceSource& Source() { return m_source; }

 private:
  CSimDeviceSource m_source;
  std::u16string m_host;
};

// The doubles report through GoogleTest's assertions; outside a test those
// land in the ad hoc result, which must stay clean.
inline void RequireNoDoubleFailure() {
  Require(!testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed(),
          "the test doubles saw no failure");
}

// The components of a device folder below the root ("\a\b" gives a, b;
// "" and "\" none), as CSimDevice's fixture calls take them.
inline std::vector<std::u16string> DeviceFolderParts(const std::u16string& folder) {
  std::vector<std::u16string> parts;
  size_t start = 1;
  while (start < folder.size()) {
    size_t end = folder.find(u'\\', start);
    if (end == std::u16string::npos) end = folder.size();
    parts.push_back(folder.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace fuzz
