// Known devices over a store in memory: the order in which GetMode decides,
// what Load and Save move, the holder of the current record, and the newest
// synchronisation over all records.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sync/known_device.h"
#include "sync/tests/memory_store.h"
#include "testkit/param_name.h"

namespace {

// The tests fill a CMemoryStore with records keyed by the text of a device's GUID and build
// CKnownDevice over it, which reads its record already at construction. Device makes what a
// connected phone reports, Stored what an earlier run would have left in the store. After that the
// checks look at both sides: the fields of the device in memory, and the records, the write log
// and the read count of the store. The device goes back to the same store in Load and Save, so the
// store must outlive it.
CDeviceInfo Device(uint32_t id, int installed = 1) {
  CDeviceInfo info;
  info.DeviceId.Data1 = id;
  info.Installed = installed;
  info.Name = u"Phone";
  return info;
}

// hasLastSync keeps its default of false, so such a record has a mode and folders but no valid
// time of synchronisation.
SKnownDeviceValues Stored(bool hasStatus, uint32_t status) {
  SKnownDeviceValues values;
  values.hasStatus = hasStatus;
  values.status = status;
  values.remoteFolder = u"\\Backups";
  values.localFolder = u"D:\\B";
  return values;
}

// status counts only with hasStatus, and both only with stored. mode is a plain int so that a row
// can expect a number that has no named mode, such as 9.
struct SModeRow {
  const char* name;
  int installed;
  bool stored;    // the device has a record
  bool hasStatus;
  uint32_t status;
  int mode;
};

class ModeTest : public ::testing::TestWithParam<SModeRow> {};

TEST_P(ModeTest, IgnoredThenInstalledThenStored) {
  const SModeRow& row = GetParam();
  CMemoryStore store;
  const CDeviceInfo info = Device(1, row.installed);
  // The record has to be in place before the device is built, because GetMode does not read it
  // later.
  if (row.stored) store.records[GuidToString(info.DeviceId).GetString()] = Stored(row.hasStatus, row.status);
  CKnownDevice device(info, store);
  EXPECT_EQ(device.GetMode(), row.mode);
  // Asking twice shows that the first answer leaves nothing behind that changes the second.
  EXPECT_EQ(device.GetMode(), row.mode);
  EXPECT_TRUE(store.writes.empty());
}

// The rows fix the order of the decision. Status 3 gives the ignored mode even with installed 0,
// while status 4 with installed 0 gives not installed. No record, a record without a status and
// status 0 all end as not configured.
INSTANTIATE_TEST_SUITE_P(
    Rows, ModeTest,
    ::testing::Values(SModeRow{"FirstSeen", 1, false, false, 0, DEVICE_MODE_NOT_CONFIGURED},
                      SModeRow{"RecordWithoutStatus", 1, true, false, 0, DEVICE_MODE_NOT_CONFIGURED},
                      SModeRow{"StatusZero", 1, true, true, 0, DEVICE_MODE_NOT_CONFIGURED},
                      SModeRow{"Automatic", 1, true, true, 4, DEVICE_MODE_AUTOMATIC},
                      SModeRow{"AutomaticNotInstalled", 0, true, true, 4, DEVICE_MODE_NOT_INSTALLED},
                      SModeRow{"IgnoredNotInstalled", 0, true, true, 3, DEVICE_MODE_IGNORED},
                      SModeRow{"Ignored", 1, true, true, 3, DEVICE_MODE_IGNORED},
                      SModeRow{"OtherValueIsKept", 1, true, true, 9, 9},
                      SModeRow{"NewDeviceNotInstalled", 0, false, false, 0, DEVICE_MODE_NOT_INSTALLED}),
    testkit::SParamName());

// Not installed is an answer worked out at each call and not written into Mode. Mode stays 4
// throughout, so setting Installed to 1 brings the automatic mode back without a Load.
TEST(KnownDeviceTest, ModeNotInstalledLeavesTheStoredMode) {
  CMemoryStore store;
  CDeviceInfo info = Device(1, 0);
  store.records[GuidToString(info.DeviceId).GetString()] = Stored(true, 4);
  CKnownDevice device(info, store);
  EXPECT_EQ(device.GetMode(), DEVICE_MODE_NOT_INSTALLED);
  EXPECT_EQ(device.Mode, DEVICE_MODE_AUTOMATIC);
  device.Installed = 1;
  EXPECT_EQ(device.GetMode(), DEVICE_MODE_AUTOMATIC);
}

TEST(KnownDeviceTest, LoadAndSaveMoveTheFourValues) {
  CMemoryStore store;
  const CDeviceInfo info = Device(7);
  SKnownDeviceValues values = Stored(true, 4);
  values.hasLastSync = true;
  values.lastSync = 0x01D5000000000000ull;
  // The key is spelled out here to fix its format: braces, and Data1 = 7 as eight hex digits. A
  // change in that format would leave existing records unfound.
  store.records[u"{00000007-0000-0000-0000-000000000000}"] = values;

  CKnownDevice device(info, store);
  EXPECT_EQ(device.LastSync, values.lastSync);
  EXPECT_EQ(device.Mode, 4);
  EXPECT_EQ(device.GetRemoteFolder(), CString(u"\\Backups"));
  EXPECT_EQ(device.GetLocalFolder(), CString(u"D:\\B"));
  EXPECT_EQ(device.GetName(), CString(u"Phone"));

  device.LocalFolder = u"E:\\New";
  device.LastSync = 5;
  device.Save();
  // Comparing the whole log checks the order and also that each part is written exactly once.
  EXPECT_EQ(store.writes, (std::vector<std::string>{"settings", "identity"}));
  const SKnownDeviceValues& saved = store.records[u"{00000007-0000-0000-0000-000000000000}"];
  EXPECT_EQ(saved.lastSync, 5u);
  EXPECT_EQ(saved.status, 4u);
  EXPECT_EQ(saved.localFolder, CString(u"E:\\New"));
  EXPECT_EQ(store.identities[u"{00000007-0000-0000-0000-000000000000}"].Name, CString(u"Phone"));

  // A record whose LastSync is not valid keeps the one in memory.
  values.hasLastSync = false;
  store.records[u"{00000007-0000-0000-0000-000000000000}"] = values;
  // lastSync in the record is still 0x01D5000000000000, so the 5 that remains shows that Load goes
  // by the flag and not by the number.
  device.Load();
  EXPECT_EQ(device.LastSync, 5u);
}

// A save that fails says so with the store's reason; the identity is still
// tried, and the first failure is the one told.
TEST(KnownDeviceTest, SaveTellsAWriteThatFailed) {
  CMemoryStore store;
  CKnownDevice device(Device(7), store);
  EXPECT_TRUE(device.Save().ok);
  store.failWrites = u"The disk is full.";
  // The successful Save above has logged its own two writes, which would otherwise be counted with
  // the failing ones. The store logs an attempt before it fails it.
  store.writes.clear();
  const SKnownDeviceWrite saved = device.Save();
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.reason, CString(u"The disk is full."));
  EXPECT_EQ(store.writes, (std::vector<std::string>{"settings", "identity"}));
  EXPECT_FALSE(device.SaveIdentity().ok);
}

TEST(KnownDeviceTest, HolderKeepsTheSameDeviceAndReplacesAnother) {
  CMemoryStore store;
  CKnownDevice* holder = nullptr;
  CKnownDevice* first = GetOrCreateCurrentDevice(Device(1), holder, store);
  ASSERT_TRUE(first);
  EXPECT_EQ(holder, first);
  first->LocalFolder = u"changed in memory";
  // The stored record now differs from the one in memory. A reload would raise the read count and
  // replace the changed LocalFolder.
  store.records[GuidToString(first->DeviceId).GetString()] = Stored(true, 3);
  const int reads = store.reads;

  EXPECT_EQ(GetOrCreateCurrentDevice(Device(1), holder, store), first);
  EXPECT_EQ(store.reads, reads);  // not reloaded
  EXPECT_EQ(first->LocalFolder, CString(u"changed in memory"));

  CKnownDevice* second = GetOrCreateCurrentDevice(Device(2), holder, store);
  ASSERT_TRUE(second);
  EXPECT_EQ(holder, second);
  EXPECT_TRUE(IsEqualGuid(second->DeviceId, Device(2).DeviceId));
  // The holder owns the current record, and the caller owns the holder, so the last device is
  // deleted here.
  delete holder;
}

TEST(KnownDeviceTest, CopyDeviceInfoKeepsTheSettings) {
  CMemoryStore store;
  CKnownDevice device(Device(1), store);
  device.Mode = 4;
  device.LastSync = 9;
  device.RemoteFolder = u"\\R";
  CDeviceInfo fresh = Device(1);
  fresh.Name = u"Renamed";
  fresh.Installed = 0;
  CopyDeviceInfo(fresh, device);
  EXPECT_EQ(device.Name, CString(u"Renamed"));
  EXPECT_EQ(device.Installed, 0);
  EXPECT_EQ(device.Mode, 4);
  EXPECT_EQ(device.LastSync, 9u);
  EXPECT_EQ(device.RemoteFolder, CString(u"\\R"));
}

TEST(KnownDeviceTest, NewestLastSyncOverValidRecords) {
  CMemoryStore store;
  EXPECT_EQ(GetNewestLastSync(store), 0u);
  store.records[u"a"] = Stored(true, 4);
  EXPECT_EQ(GetNewestLastSync(store), 0u);
  // The newest time is neither the first nor the last visited, since the keys run c, d, e. The
  // third time has the larger low 32 bits but is older, so the comparison must use all 64.
  for (uint64_t time : {0x01D5000000000010ull, 0x01D6000000000000ull, 0x01D5FFFFFFFFFFFFull}) {
    SKnownDeviceValues values;
    values.hasLastSync = true;
    values.lastSync = time;
    store.records[std::u16string(1, char16_t(u'b' + store.records.size()))] = values;
  }
  EXPECT_EQ(GetNewestLastSync(store), 0x01D6000000000000ull);
}

}  // namespace
