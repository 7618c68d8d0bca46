// Names a host folder cannot hold stay device names, stored under made host
// names, and no device path reaches the host outside the device's folder.

#include <algorithm>
#include <functional>

#include "platform/rapi/sim/tests/sim_test_util.h"

namespace {

// Every host entry below folder, as paths relative to it ("a/b").
void ListHost(const std::u16string& folder, const std::string& prefix, std::vector<std::string>* out) {
  std::vector<SJyxFolderEntry> entries;
  // A failed ASSERT leaves only this function, so the caller goes on with what was gathered so
  // far. ASSERT also needs a void function, hence the out parameter.
  ASSERT_TRUE(JyxListFolder(folder.c_str(), entries));
  for (const SJyxFolderEntry& entry : entries) {
    const std::string name = prefix + JyxUtf16ToUtf8(entry.name);
    out->push_back(name);
    // Host folders are opened with backslashes, but the paths reported use \"/\", so a backslash
    // in one would have to come from an entry's own name.
    if (entry.isFolder) ListHost(folder + u"\\" + entry.name, name + "/", out);
  }
}

using SimHostileNamesTest = SimTest;

TEST_F(SimHostileNamesTest, FixtureNamesAreListedAsTheyAreAndReadBack) {
  Fixture(
      "file \\Backups name=\"..\\x.exe\" text=dotdot\n"
      "file \\Backups\\a:b.exe text=colon\n"
      "file \\Backups\\CON.exe text=device\n"
      "file \\Backups\\x.exe. text=dot\n"
      "file \\Backups\\~1 text=tilde\n"
      "folder \\Backups\\NUL\n"
      "file \\Backups\\NUL\\inner.txt text=inner\n"
      "file \\Backups\\plain.exe text=plain\n");
  auto s = Session();
  // The name \"..\\x.exe\" is one entry whose name contains a backslash. The fixture gives it
  // through name= because in a path it would be split in two.
  EXPECT_EQ(List(*s, u"\\Backups\\*"), (std::vector<std::string>{"..\\x.exe", "a:b.exe", "CON.exe", "x.exe.",
                                                                 "~1", "NUL", "plain.exe"}));
  struct Case {
    const char16_t* path;
    const char* content;
  } cases[] = {
      {u"\\Backups\\..\\x.exe", "dotdot"}, {u"\\Backups\\a:b.exe", "colon"},
      {u"\\Backups\\con.EXE", "device"},   {u"\\Backups\\x.exe.", "dot"},
      {u"\\Backups\\~1", "tilde"},         {u"\\Backups\\nul\\inner.txt", "inner"},
  };
  // The first path finds the entry named \"..\\x.exe\" inside Backups; it does not climb to the
  // root. Two others use another letter case than the fixture.
  for (const Case& c : cases) {
    const uint32_t h = s->CeCreateFile(c.path, kSimGenericRead, kSimShareRead, kSimOpenExisting, 0);
    ASSERT_NE(h, kSimInvalidValue) << JyxUtf16ToUtf8(c.path);
    char buffer[16];
    uint32_t done = 0;
    ASSERT_TRUE(s->CeReadFile(h, buffer, sizeof(buffer), &done));
    EXPECT_EQ(std::string(buffer, done), c.content) << JyxUtf16ToUtf8(c.path);
    s->CeCloseHandle(h);
  }
  // The host folder holds the plain name as it is and the others under made
  // names, all inside the device folder.
  std::vector<std::string> host;
  ListHost(DeviceFolder(), "", &host);
  // binary_search needs a sorted range, and the listing promises no order.
  std::sort(host.begin(), host.end());
  EXPECT_TRUE(std::binary_search(host.begin(), host.end(), "Backups/plain.exe"));
  for (const std::string& entry : host) {
    EXPECT_EQ(entry.find(".."), std::string::npos) << entry;
    EXPECT_EQ(entry.find(':'), std::string::npos) << entry;
    EXPECT_NE(entry.back(), '.') << entry;
    EXPECT_EQ(entry.find("CON"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("NUL"), std::string::npos) << entry;
  }
  std::u16string hostPath;
  ASSERT_EQ(m_device->Stat(u"\\Backups\\..\\x.exe", nullptr, &hostPath), kSimOk);
  // The comparison includes the backslash after the folder, so a neighbour whose name merely
  // starts the same would not pass.
  EXPECT_EQ(hostPath.compare(0, DeviceFolder().size() + 1, DeviceFolder() + u"\\"), 0);
}

TEST_F(SimHostileNamesTest, DevicePathsNeverLeaveTheDeviceFolder) {
  Fixture("folder \\Backups\n");
  auto s = Session();
  const char16_t* escapes[] = {u"\\..\\escaped.txt", u"\\Backups\\..\\..\\escaped.txt", u"\\.\\escaped.txt",
                               u"\\Backups\\..\\escaped.txt"};
  // A \"..\" or \".\" in the middle of a path is looked up as an ordinary folder name. No such
  // folder exists, so the result is path not found and nothing climbs.
  for (const char16_t* path : escapes) {
    EXPECT_EQ(s->CeCreateFile(path, kSimGenericWrite, 0, kSimCreateAlways, 0), kSimInvalidValue)
        << JyxUtf16ToUtf8(path);
    EXPECT_EQ(s->CeGetLastError(), kSimErrPathNotFound) << JyxUtf16ToUtf8(path);
    EXPECT_FALSE(s->CeCreateDirectory(path));
  }
  // As the last part of a path \"..\" would be the name of the new entry, which is refused as a
  // name; the parent folder exists, so the error differs from the one above.
  EXPECT_EQ(s->CeCreateFile(u"\\Backups\\..", kSimGenericWrite, 0, kSimCreateAlways, 0), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrInvalidName);
  EXPECT_FALSE(s->CeMoveFile(u"\\Backups", u"\\.."));
  EXPECT_EQ(s->CeGetLastError(), kSimErrInvalidName);
  // Names the device takes but a host cannot: kept on the device, made names on the host.
  for (const char16_t* path : {u"\\Backups\\CON.exe", u"\\Backups\\x.exe.", u"\\Backups\\prn"}) {
    const uint32_t h = s->CeCreateFile(path, kSimGenericWrite, 0, kSimCreateNew, 0);
    ASSERT_NE(h, kSimInvalidValue) << JyxUtf16ToUtf8(path);
    uint32_t done = 0;
    EXPECT_TRUE(s->CeWriteFile(h, "z", 1, &done));
    s->CeCloseHandle(h);
  }
  // Both the old and the new name are ones the host cannot hold, so the entry must have a made
  // name before and after the move.
  EXPECT_TRUE(s->CeMoveFile(u"\\Backups\\prn", u"\\Backups\\aux.txt"));
  EXPECT_EQ(List(*s, u"\\Backups\\*"), (std::vector<std::string>{"CON.exe", "x.exe.", "aux.txt"}));
  std::vector<std::string> host;
  // Lists from the folder above the device's own, since that is where a path that climbed out by
  // one step would leave its file.
  ListHost(m_temp, "", &host);
  for (const std::string& entry : host) {
    // The paths are relative to m_temp, so this holds only if the device folder and its contents
    // are all that is there.
    EXPECT_TRUE(entry.rfind("device", 0) == 0) << entry;
    EXPECT_EQ(entry.find("escaped"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("CON"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("aux"), std::string::npos) << entry;
  }
}

TEST_F(SimHostileNamesTest, ADeviceFolderMustBeNewOrEmpty) {
  std::string error;
  EXPECT_FALSE(CSimDevice::Create(DeviceFolder(), &error));  // it holds the first device's files
  EXPECT_EQ(error, "the device folder is not empty");
  // This folder does not exist yet, and Create accepts it while the first device is still in use.
  auto other = CSimDevice::Create(m_temp + u"\\second", &error);
  EXPECT_TRUE(other) << error;
}

}  // namespace
