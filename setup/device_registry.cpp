// Writing the device's registry values.

#include "setup/device_registry.h"

namespace {

const char16_t* RootName(uint32_t root) {
  switch (root) {
    case kDeviceClassesRoot:
      return u"HKCR";
    case kDeviceCurrentUser:
      return u"HKCU";
    case kDeviceLocalMachine:
      return u"HKLM";
    case kDeviceUsers:
      return u"HKU";
    default:
      // Null tells DescribeDeviceValues to leave the root out, so that line starts with the key
      // itself.
      return nullptr;
  }
}

}  // namespace

std::vector<CDeviceRegValue> WriteDeviceValues(const std::vector<CDeviceRegValue>& values,
                                               IDeviceRegistry& registry) {
  std::vector<CDeviceRegValue> refused;
  for (const CDeviceRegValue& value : values) {
    uintptr_t key = 0;
    if (!registry.CreateKey(value.root, value.key, key)) {
      // A refused key does not stop the run: the value is noted and the next one tried, without
      // CloseKey because no key was opened.
      refused.push_back(value);
      continue;
    }
    if (!registry.SetValue(key, value)) refused.push_back(value);
    // The key is closed whether or not SetValue succeeded, so one handle at most is open at a
    // time.
    registry.CloseKey(key);
  }
  return refused;
}

std::u16string DescribeDeviceValues(const std::vector<CDeviceRegValue>& values) {
  std::u16string text;
  for (const CDeviceRegValue& value : values) {
    // The break goes in front of each line but the first, so the text does not end in one.
    if (!text.empty()) text += u'\n';
    if (const char16_t* root = RootName(value.root)) text += std::u16string(root) + u'\\';
    text += value.key + u'\\' + value.valueName;
  }
  return text;
}
