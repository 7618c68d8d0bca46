// The device's registry values: each written under its own key, the ones
// the device refuses (their key or the value) kept in order for the user,
// every opened key closed, and how they are named.

#include "setup/device_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Builds registry values, sends them through the writer to a fake device and compares what was
// refused with what was set. The fake hands out a handle for each key it creates, checks that
// values arrive under an open one, and drops the handle on closing. A last test covers the text
// that lists refused values for the user.
CDeviceRegValue Value(uint32_t root, std::u16string key, std::u16string name) {
  CDeviceRegValue value;
  value.root = root;
  value.key = std::move(key);
  value.valueName = std::move(name);
  return value;
}

// A device that refuses the keys and value names it is given, and records
// what was set and which keys are still open.
class CFakeDeviceRegistry : public IDeviceRegistry {
 public:
  std::set<std::u16string> refusedKeys;
  std::set<std::u16string> refusedValues;
  std::vector<std::u16string> set;
  std::set<uintptr_t> open;

  // Root 0 is refused here whatever the key. Handles count up from 1 and are not reused, so handle
  // - 1 is the index of the key's name in m_keys.
  bool CreateKey(uint32_t root, const std::u16string& key, uintptr_t& handle) override {
    if (root == 0 || refusedKeys.count(key)) return false;
    handle = ++m_last;
    open.insert(handle);
    m_keys.push_back(key);
    return true;
  }
  // The record is made only after the refusal check, so set holds accepted values alone, in the
  // order they came.
  bool SetValue(uintptr_t handle, const CDeviceRegValue& value) override {
    EXPECT_TRUE(open.count(handle)) << "a value set under a key that is not open";
    if (refusedValues.count(value.valueName)) return false;
    set.push_back(m_keys[handle - 1] + u"\\" + value.valueName);
    return true;
  }
  // Erasing must remove exactly one handle: closing a key twice, or one that was not opened, fails
  // the test.
  void CloseKey(uintptr_t handle) override { EXPECT_EQ(open.erase(handle), 1u); }

 private:
  uintptr_t m_last = 0;
  std::vector<std::u16string> m_keys;
};

std::vector<std::u16string> Names(const std::vector<CDeviceRegValue>& values) {
  std::vector<std::u16string> names;
  for (const CDeviceRegValue& value : values) names.push_back(value.valueName);
  return names;
}

TEST(SetupDeviceRegistry, TheValuesTheDeviceRefusesAreKeptInOrderAndTheOthersWritten) {
  // The second value has root 0, so it is refused in both cases. The others depend on the refusals
  // each case sets up.
  const std::vector<CDeviceRegValue> values = {
      Value(kDeviceLocalMachine, u"Software\\A", u"One"), Value(0, u"Software\\A", u"UnknownRoot"),
      Value(kDeviceCurrentUser, u"Software\\Locked", u"KeyRefused"),
      Value(kDeviceLocalMachine, u"Software\\A", u"ValueRefused"), Value(kDeviceUsers, u"S-1\\B", u"Two")};
  const struct {
    const char* name;
    std::set<std::u16string> keys;
    std::set<std::u16string> names;
    std::vector<std::u16string> refused;
    std::vector<std::u16string> set;
  } cases[] = {
      {"the unknown root only",
       {},
       {},
       {u"UnknownRoot"},
       {u"Software\\A\\One", u"Software\\Locked\\KeyRefused", u"Software\\A\\ValueRefused", u"S-1\\B\\Two"}},
      {"a key and a value refused",
       {u"Software\\Locked"},
       {u"ValueRefused"},
       {u"UnknownRoot", u"KeyRefused", u"ValueRefused"},
       {u"Software\\A\\One", u"S-1\\B\\Two"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh device for each case keeps handles and records of the one before out of the checks.
    CFakeDeviceRegistry device;
    device.refusedKeys = c.keys;
    device.refusedValues = c.names;
    EXPECT_EQ(Names(WriteDeviceValues(values, device)), c.refused);
    EXPECT_EQ(device.set, c.set);
    // Must hold after a refused value too: its key was opened, so it has to be closed although
    // nothing was written.
    EXPECT_TRUE(device.open.empty());
  }
}

TEST(SetupDeviceRegistry, RefusedValuesAreNamedByRootKeyAndName) {
  // An unknown root gets no prefix, so its line starts with the key. Newlines stand between
  // entries, with none after the last.
  EXPECT_EQ(
      DescribeDeviceValues({Value(kDeviceLocalMachine, u"Software\\QOR Test", u"Sounds"),
                            Value(kDeviceClassesRoot, u".x", u"Open"), Value(kDeviceCurrentUser, u"A", u"B"),
                            Value(kDeviceUsers, u"S-1", u"C"), Value(0, u"Software\\X", u"Broken")}),
      u"HKLM\\Software\\QOR Test\\Sounds\nHKCR\\.x\\Open\nHKCU\\A\\B\nHKU\\S-1\\C\nSoftware\\X\\Broken");
  EXPECT_EQ(DescribeDeviceValues({}), u"");
}

}  // namespace
