// Known-device records in the registry: round trips, the exact forms values
// are written in, malformed values read as missing, the newest LastSync, and
// the desktop install folder. Each test works under a per-user key of its
// own, removed afterwards.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/sys/win32/wide.h"
#include "sync/win32/desktop_files_win32.h"
#include "sync/win32/known_device_registry.h"
#include "sync/win32/rapi_session.h"
#include "testkit/param_name.h"

namespace {

// Runs CKnownDevice and its registry store against the real per-user registry. The fixture points
// the store at a KnownDevices key under a root named for the run. PutValue and GetValue reach the
// same records directly, past the store, so an error made alike in its writing and its reading
// cannot cancel out. Tests either save through CKnownDevice and inspect the raw values, or plant
// raw values and see what a newly built CKnownDevice or GetNewestLastSync makes of them.
class KnownDeviceRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = L"Software\\Velmora\\Qor Backup Test " + std::to_wstring(GetCurrentProcessId()) + L" " +
             std::to_wstring(GetTickCount());
    m_base = m_root + L"\\KnownDevices";
    m_store = std::make_unique<CRegistryKnownDeviceStore>(HKEY_CURRENT_USER, m_base.c_str());
  }
  // GoogleTest runs this after a failed ASSERT in the test body too, so a test that stops early
  // still has its keys removed.
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_root.c_str()); }

  std::wstring DeviceKey(const CDeviceInfo& info) const {
    return m_base + L"\\" + W(GuidToString(info.DeviceId));
  }
  // Writes a raw value into the device's key (made when missing).
  void PutValue(const CDeviceInfo& info, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    // Missing parent keys are made along the way. A failed ASSERT returns from this helper only;
    // the calling test goes on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, DeviceKey(info).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The type and bytes of a stored value; type 0 when it is missing.
  std::pair<DWORD, std::string> GetValue(const CDeviceInfo& info, const wchar_t* name) {
    BYTE data[512];
    DWORD type = 0;
    DWORD size = sizeof(data);
    // RRF_RT_ANY accepts whatever type is stored, and RRF_NOEXPAND keeps an expandable string from
    // being expanded. A value over 512 bytes fails the call and so reads as missing.
    if (RegGetValueW(HKEY_CURRENT_USER, DeviceKey(info).c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, data,
                     &size) != ERROR_SUCCESS) {
      return {0, std::string()};
    }
    return {type, std::string(reinterpret_cast<char*>(data), size)};
  }
  static CDeviceInfo Device(uint32_t id) {
    CDeviceInfo info;
    // Only the first field varies, so different ids give different record keys.
    info.DeviceId = {id, 0x1234, 0x4567, {0x89, 0xAB, 0xCD, 0xEF, 1, 2, 3, 4}};
    info.VersionMajor = 5;
    info.VersionMinor = 2;
    info.Name = u"Ann's Phone";
    info.Platform = u"PocketPC";
    info.Installed = 1;
    return info;
  }
  static std::string Bytes(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

  std::wstring m_root;
  // Declared before m_store so that it is destroyed after it; the store's constructor was given a
  // pointer to these characters.
  std::wstring m_base;
  std::unique_ptr<CRegistryKnownDeviceStore> m_store;
};

TEST_F(KnownDeviceRegistryTest, SaveWritesEveryValueInItsForm) {
  const CDeviceInfo info = Device(1);
  CKnownDevice device(info, *m_store);
  device.LastSync = 0x01D5112233445566ull;
  device.Mode = DEVICE_MODE_AUTOMATIC;
  device.RemoteFolder = u"\\Storage Card\\Backups";
  EXPECT_TRUE(device.Save().ok);

  const uint64_t lastSync = 0x01D5112233445566ull;
  // The eight bytes lie low byte first: 66 55 44 33 22 11 D5 01.
  EXPECT_EQ(GetValue(info, L"LastSync"), std::make_pair(DWORD(REG_BINARY), Bytes(&lastSync, 8)));
  // A literal instead of the enumerator: renumbering the enum would change what existing records
  // mean, and has to fail here.
  const DWORD mode = 4;
  EXPECT_EQ(GetValue(info, L"Status"), std::make_pair(DWORD(REG_DWORD), Bytes(&mode, 4)));
  const wchar_t remote[] = L"\\Storage Card\\Backups";
  // sizeof counts the closing NUL, which must be stored too: 21 characters and the NUL make 44
  // bytes.
  EXPECT_EQ(GetValue(info, L"RemoteFolder"), std::make_pair(DWORD(REG_SZ), Bytes(remote, sizeof(remote))));
  // An empty folder is stored as its NUL alone.
  EXPECT_EQ(GetValue(info, L"LocalFolder"), std::make_pair(DWORD(REG_SZ), std::string(2, '\0')));
  const GUID id = ToSystemGuid(info.DeviceId);
  EXPECT_EQ(GetValue(info, L"DeviceId"), std::make_pair(DWORD(REG_BINARY), Bytes(&id, 16)));
  const DWORD major = 5;
  EXPECT_EQ(GetValue(info, L"VersionMajor"), std::make_pair(DWORD(REG_DWORD), Bytes(&major, 4)));
  const wchar_t name[] = L"Ann's Phone";
  EXPECT_EQ(GetValue(info, L"Name"), std::make_pair(DWORD(REG_SZ), Bytes(name, sizeof(name))));
  const wchar_t platform[] = L"PocketPC";
  EXPECT_EQ(GetValue(info, L"Platform"), std::make_pair(DWORD(REG_SZ), Bytes(platform, sizeof(platform))));

  // Construction alone loads the record, so a second object shows what was really stored.
  CKnownDevice again(info, *m_store);
  EXPECT_EQ(again.LastSync, device.LastSync);
  EXPECT_EQ(again.Mode, DEVICE_MODE_AUTOMATIC);
  EXPECT_EQ(again.RemoteFolder, device.RemoteFolder);
  EXPECT_TRUE(again.LocalFolder.IsEmpty());
  EXPECT_EQ(again.GetMode(), DEVICE_MODE_AUTOMATIC);
}

// A record that cannot be made (its parent key lives only in memory, which
// takes no key that is kept) is a failed write with the system's words.
TEST_F(KnownDeviceRegistryTest, WriteThatFailsSaysWhy) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_base.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Closing the handle does not remove a volatile key, so the save below still finds it as its
  // parent.
  RegCloseKey(key);
  CKnownDevice device(Device(3), *m_store);
  device.Mode = DEVICE_MODE_AUTOMATIC;
  const SKnownDeviceWrite saved = device.Save();
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.reason, SystemErrorText(ERROR_CHILD_MUST_BE_VOLATILE));
  EXPECT_FALSE(saved.reason.IsEmpty());
  EXPECT_FALSE(device.SaveIdentity().ok);
  // Type 0 is GetValue's sign for a missing value: the failed writes left no Status behind.
  EXPECT_EQ(GetValue(Device(3), L"Status").first, 0u);
}

TEST_F(KnownDeviceRegistryTest, FirstSeenDeviceLeavesNoTrace) {
  const CDeviceInfo info = Device(2);
  CKnownDevice device(info, *m_store);
  // Mode keeps what the record gave, here nothing, while GetMode turns unknown into not
  // configured.
  EXPECT_EQ(device.Mode, DEVICE_MODE_UNKNOWN);
  EXPECT_EQ(device.GetMode(), DEVICE_MODE_NOT_CONFIGURED);
  HKEY key = nullptr;
  // Looks for the parent of all records, so even an empty key made by merely reading would be
  // caught.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, m_base.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
}

struct SMalformedRow {
  const char* name;
  // The name of the registry value to plant; its data is in bytes.
  const wchar_t* value;
  DWORD type;
  std::string bytes;
};

class MalformedValueTest : public KnownDeviceRegistryTest, public ::testing::WithParamInterface<SMalformedRow> {};

TEST_P(MalformedValueTest, CountsAsMissing) {
  const SMalformedRow& row = GetParam();
  const CDeviceInfo info = Device(3);
  // A good value beside the bad one: the bad one must be skipped alone, without giving up the
  // record. Two characters and the NUL make 6 bytes.
  PutValue(info, L"RemoteFolder", REG_SZ, L"\\R", 6);
  PutValue(info, row.value, row.type, row.bytes.data(), DWORD(row.bytes.size()));
  CKnownDevice device(info, *m_store);
  // Each row spoils one of LastSync and Status and leaves the other out, so both must come back as
  // their defaults.
  EXPECT_EQ(device.LastSync, 0u);
  EXPECT_EQ(device.Mode, DEVICE_MODE_UNKNOWN);
  EXPECT_EQ(device.RemoteFolder, CString(u"\\R"));
  // A record without a valid Status is not configured, not an error.
  EXPECT_EQ(device.GetMode(), DEVICE_MODE_NOT_CONFIGURED);
  EXPECT_EQ(GetNewestLastSync(*m_store), 0u);
}

// Each row has a wrong size, a wrong type or both. LastSyncAsQword and StatusAsBinary hold the
// right number of bytes, so only a check of the type rejects them. The Status strings pass their
// length because a plain literal would end at its first NUL.
INSTANTIATE_TEST_SUITE_P(
    Rows, MalformedValueTest,
    ::testing::Values(SMalformedRow{"LastSyncOfFourBytes", L"LastSync", REG_BINARY, std::string(4, '\x11')},
                      SMalformedRow{"LastSyncOfSixteenBytes", L"LastSync", REG_BINARY, std::string(16, '\x11')},
                      SMalformedRow{"LastSyncAsDword", L"LastSync", REG_DWORD, std::string(4, '\x11')},
                      SMalformedRow{"LastSyncAsQword", L"LastSync", REG_QWORD, std::string(8, '\x11')},
                      SMalformedRow{"StatusOfTwoBytes", L"Status", REG_DWORD, std::string("\x04\x00", 2)},
                      SMalformedRow{"StatusAsBinary", L"Status", REG_BINARY, std::string("\x04\x00\x00\x00", 4)},
                      SMalformedRow{"StatusAsText", L"Status", REG_SZ, std::string("4\0\0\0", 4)}),
    testkit::SParamName());

TEST_F(KnownDeviceRegistryTest, NewestLastSyncSkipsBrokenRecords) {
  EXPECT_EQ(GetNewestLastSync(*m_store), 0u);
  // The middle time is the newest. The third has the larger low half, FFFFFFFF against 00000001,
  // so comparing low halves, or keeping the last record read, would give a wrong answer.
  const uint64_t times[] = {0x01D5000000000010ull, 0x01D6000000000001ull, 0x01D5FFFFFFFFFFFFull};
  for (int i = 0; i < 3; ++i) PutValue(Device(10 + i), L"LastSync", REG_BINARY, &times[i], 8);
  PutValue(Device(20), L"LastSync", REG_BINARY, "\xFF\xFF\xFF\xFF", 4);
  const uint64_t later = 0x01D7000000000000ull;
  PutValue(Device(21), L"LastSync", REG_DWORD, &later, 4);
  // A record without a LastSync must not end the search or count as a time.
  PutValue(Device(22), L"Status", REG_DWORD, "\x04\0\0\0", 4);
  EXPECT_EQ(GetNewestLastSync(*m_store), 0x01D6000000000001ull);
}

TEST_F(KnownDeviceRegistryTest, ProgramStoreUsesTheKnownDevicesKey) {
  // A device of this test's own: the program's key is shared with nothing
  // else here, and the record is removed afterwards.
  CDeviceInfo info = Device(GetCurrentProcessId() ^ GetTickCount());
  CKnownDevice* holder = nullptr;
  CKnownDevice* device = GetOrCreateCurrentDevice(info, holder);
  ASSERT_TRUE(device);
  device->Mode = DEVICE_MODE_IGNORED;
  device->LocalFolder = u"C:\\Backups";
  device->Save();
  const std::wstring key = std::wstring(kKnownDevicesKey) + L"\\" + W(GuidToString(info.DeviceId));
  wchar_t folder[64] = {};
  DWORD size = sizeof(folder);
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"LocalFolder", RRF_RT_REG_SZ, nullptr, folder, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(folder, L"C:\\Backups");
  delete holder;
  // Cleared because the next call is handed holder again, which would otherwise be a dangling
  // pointer. With no object left, the mode checked below has to come from the registry.
  holder = nullptr;
  CKnownDevice* reloaded = GetOrCreateCurrentDevice(info, holder);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->GetMode(), DEVICE_MODE_IGNORED);
  delete holder;
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  // Takes the key itself if it still stands after its contents are gone; the result is ignored
  // because it may not.
  RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
}

TEST_F(KnownDeviceRegistryTest, DesktopInstallFolder) {
  const std::wstring settings = m_root + L"\\Settings";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, settings.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  wchar_t programFiles[MAX_PATH] = {};
  // The expected fallback is read from the environment, since the folder differs between systems.
  // It applies when the value is missing, when it is empty and when the whole key is missing.
  ASSERT_GT(GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH), 0u);
  EXPECT_EQ(GetDesktopInstallDirFrom(HKEY_CURRENT_USER, settings.c_str()), CString(U(programFiles)));
  // Two bytes are the NUL alone: a value that exists but is empty.
  RegSetValueExW(key, L"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), 2);
  EXPECT_EQ(GetDesktopInstallDirFrom(HKEY_CURRENT_USER, settings.c_str()), CString(U(programFiles)));
  // Six characters and the NUL make 14 bytes.
  RegSetValueExW(key, L"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"D:\\Qor"), 14);
  EXPECT_EQ(GetDesktopInstallDirFrom(HKEY_CURRENT_USER, settings.c_str()), CString(u"D:\\Qor"));
  RegCloseKey(key);
  EXPECT_EQ(GetDesktopInstallDirFrom(HKEY_CURRENT_USER, L"Software\\Velmora\\No Such Key"),
            CString(U(programFiles)));
}

}  // namespace
