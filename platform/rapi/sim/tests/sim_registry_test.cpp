// The device registry through a session: roots, keys, typed values, the
// ERROR_MORE_DATA rule of queries, creation, deletion and closing.

#include <cstring>

#include "platform/rapi/sim/sim_registry.h"
#include "platform/rapi/sim/tests/sim_test_util.h"

namespace {

using SimRegistryTest = SimTest;

// The keys for the query and path tests. The value with the empty name is the key's default value,
// and the last line makes a key that holds no value at all. The tests open these paths in other
// letter case on purpose.
constexpr const char* kSeed =
    "reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \"\\Program Files\\Qor Backup\"\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\" LastBackupDate binary 0102030405060708\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\\ScheduleSettings\\1\\Schedule\" Enabled dword 0x10001\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\" \"\" sz default\n"
    "reg HKCU Software\\Empty\n";

// Checks what a query leaves in the size, the type and the buffer for each amount of room, then
// the use of subkeys and closed handles.
TEST_F(SimRegistryTest, QueriesFollowTheMoreDataRule) {
  Fixture(kSeed);
  auto s = Session();
  uint32_t key = 0;
  ASSERT_EQ(s->CeRegOpenKeyEx(kSimHkeyLocalMachine, u"SOFTWARE\\velmora\\QOR BACKUP", &key), 0u);
  EXPECT_NE(key, 0u);
  const std::string installDir = SimRegTextBytes(u"\\Program Files\\Qor Backup");
  // "\Program Files\Qor Backup" has 25 characters; with the terminator that is 26 units or 52
  // bytes. Room for 52 succeeds, while 51 fails, reports the needed 52 and copies nothing, not
  // even a part. The default value counts the same way: 7 letters and the terminator make 16
  // bytes. A missing value leaves the size and type as they were passed in.
  struct Case {
    const char16_t* name;
    bool withData;
    uint32_t room;
    uint32_t result;
    uint32_t sizeAfter;
    uint32_t type;
    bool copied;
  } cases[] = {
      {u"InstallDir", true, 260, 0, 52, kSimRegSz, true},
      {u"InstallDir", true, 52, 0, 52, kSimRegSz, true},
      {u"InstallDir", true, 51, kSimErrMoreData, 52, kSimRegSz, false},
      {u"InstallDir", false, 0, 0, 52, kSimRegSz, false},  // no buffer: the size only
      {u"LastBackupDate", true, 8, 0, 8, kSimRegBinary, true},
      {u"Missing", true, 8, kSimErrFileNotFound, 8, 0, false},
      {u"", true, 260, 0, 16, kSimRegSz, true},
  };
  for (const Case& c : cases) {
    uint8_t data[300];
    // The filler shows whether anything was copied, because none of the expected values begins
    // with the byte 0xEE. A new case must keep to that.
    std::memset(data, 0xEE, sizeof(data));
    uint32_t size = c.room;
    uint32_t type = 0;
    EXPECT_EQ(s->CeRegQueryValueEx(key, c.name, &type, c.withData ? data : nullptr, &size), c.result)
        << JyxUtf16ToUtf8(c.name) << " " << c.room;
    EXPECT_EQ(size, c.sizeAfter) << JyxUtf16ToUtf8(c.name) << " " << c.room;
    EXPECT_EQ(type, c.type) << JyxUtf16ToUtf8(c.name);
    EXPECT_EQ(data[0] != 0xEE, c.copied) << JyxUtf16ToUtf8(c.name) << " " << c.room;
  }
  uint8_t data[8];
  uint32_t size = 8;
  // The type pointer may be null. The next call shows that the size pointer may not be when a
  // buffer is given.
  ASSERT_EQ(s->CeRegQueryValueEx(key, u"InstallDir", nullptr, data, &size), kSimErrMoreData);
  EXPECT_EQ(s->CeRegQueryValueEx(key, u"InstallDir", nullptr, data, nullptr), kSimErrInvalidParameter);
  uint32_t schedule = 0;
  // The path is relative to an open key, so any open key can serve in place of a root.
  ASSERT_EQ(s->CeRegOpenKeyEx(key, u"ScheduleSettings\\1\\Schedule", &schedule), 0u);
  uint32_t enabled = 0;
  size = sizeof(enabled);
  ASSERT_EQ(s->CeRegQueryValueEx(schedule, u"Enabled", nullptr, reinterpret_cast<uint8_t*>(&enabled), &size),
            0u);
  EXPECT_EQ(enabled, 0x10001u);
  EXPECT_EQ(s->CeRegCloseKey(schedule), 0u);
  // A handle is good for one close; afterwards both closing and querying it are refused. The
  // parent key is not affected and still closes normally below.
  EXPECT_EQ(s->CeRegCloseKey(schedule), kSimErrInvalidHandle);
  EXPECT_EQ(s->CeRegQueryValueEx(schedule, u"Enabled", nullptr, nullptr, &size), kSimErrInvalidHandle);
  EXPECT_EQ(s->CeRegCloseKey(key), 0u);
}

// A trailing backslash is accepted, but a leading or doubled one is a bad path rather than a
// missing key. An empty or null path opens the root itself. The same path under another root is
// not found, so the roots do not share their keys.
TEST_F(SimRegistryTest, RootsAndPaths) {
  Fixture(kSeed);
  auto s = Session();
  uint32_t key = 0;
  struct Case {
    uint32_t root;
    const char16_t* path;
    uint32_t result;
  } cases[] = {
      {kSimHkeyCurrentUser, u"Software\\Empty", 0},
      {kSimHkeyCurrentUser, u"Software\\Empty\\", 0},
      {kSimHkeyLocalMachine, u"Software\\Empty", kSimErrFileNotFound},
      {kSimHkeyLocalMachine, u"", 0},
      {kSimHkeyLocalMachine, nullptr, 0},
      {kSimHkeyLocalMachine, u"\\Software", kSimErrBadPathname},
      {kSimHkeyLocalMachine, u"Software\\\\Velmora", kSimErrBadPathname},
      {0, u"Software", kSimErrInvalidHandle},  // root 0 is refused
      {0x80000004u, u"Software", kSimErrInvalidHandle},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s->CeRegOpenKeyEx(c.root, c.path, &key), c.result) << std::hex << c.root;
    // Only a successful open gives a handle that has to be closed.
    if (c.result == 0) {
      EXPECT_EQ(s->CeRegCloseKey(key), 0u);
    }
  }
  EXPECT_EQ(s->CeRegCloseKey(kSimHkeyLocalMachine), 0u);  // a root closes and stays usable
  EXPECT_EQ(s->CeRegOpenKeyEx(kSimHkeyLocalMachine, u"Software", &key), 0u);
}

// Starts without the seed, so the key is really new. Values are written through the session and
// read back from the device, which shows that they are stored in the registry and not just in the
// session.
TEST_F(SimRegistryTest, CreatedKeysAndWrittenValuesAreThere) {
  auto s = Session();
  uint32_t key = 0, disposition = 0;
  ASSERT_EQ(s->CeRegCreateKeyEx(kSimHkeyLocalMachine, u"Software\\Velmora\\QOR Backup", &key, &disposition),
            0u);
  EXPECT_EQ(disposition, kSimRegCreatedNewKey);
  const std::string de = SimRegTextBytes(u"de");
  ASSERT_EQ(s->CeRegSetValueEx(key, u"Language", kSimRegSz, reinterpret_cast<const uint8_t*>(de.data()),
                               static_cast<uint32_t>(de.size())),
            0u);
  uint32_t again = 0;
  // Nobody created this parent key by itself: the first call made the missing keys on the way, so
  // it is reported as existing.
  ASSERT_EQ(s->CeRegCreateKeyEx(kSimHkeyLocalMachine, u"SOFTWARE\\Velmora", &again, &disposition), 0u);
  EXPECT_EQ(disposition, kSimRegOpenedExistingKey);
  EXPECT_EQ(s->CeRegCreateKeyEx(0, u"Software\\X", &again, &disposition), kSimErrInvalidHandle);
  uint32_t type = 0;
  std::string bytes;
  // Key and value names are given in lower case here, and both are still found.
  ASSERT_TRUE(m_device->GetRegValue(kSimHkeyLocalMachine, u"software\\velmora\\qor backup", u"language",
                                    &type, &bytes));
  EXPECT_EQ(type, kSimRegSz);
  // The length is passed because the literal contains zero bytes; without it the string would end
  // after 'd'. The 6 bytes are two letters and the terminator, two bytes each.
  EXPECT_EQ(bytes, std::string("d\0e\0\0\0", 6));
  EXPECT_EQ(s->CeRegDeleteValue(key, u"Language"), 0u);
  EXPECT_EQ(s->CeRegDeleteValue(key, u"Language"), kSimErrFileNotFound);
  EXPECT_FALSE(m_device->GetRegValue(kSimHkeyLocalMachine, u"Software\\Velmora\\QOR Backup", u"Language",
                                     &type, &bytes));
  // Deleting the last value leaves its key in place.
  EXPECT_TRUE(m_device->HasRegKey(kSimHkeyLocalMachine, u"Software\\Velmora\\QOR Backup"));
}

}  // namespace
