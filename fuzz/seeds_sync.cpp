#include "fuzz/seeds_sync.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_parts.h"
#include "testkit/sample_backup.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;
using fuzz::AppendBytes;
using fuzz::AppendPart;
using fuzz::AppendText;
using fuzz::AppendU32;
using fuzz::AppendU64;

constexpr uint64_t kTime = 0x01C96C0000000000ull;
constexpr char kMarker[] = "E25890B3-443B-4277-815B-F25FBBB86242";

bool Write(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

std::string Utf16(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
  return bytes + std::string(2, '\0');
}

// Key selector (fuzz_device.cpp's order), value name selector, type, bytes.
void RegValue(Bytes& out, uint8_t key, uint8_t name, uint32_t type, const std::string& bytes) {
  out.push_back(key);
  out.push_back(name);
  AppendU32(out, type);
  AppendBytes(out, bytes);
}

Bytes DeviceRegistry() {
  Bytes out;
  RegValue(out, 0, 0, 1, Utf16(u"\\Program Files\\Qor Backup"));
  RegValue(out, 0, 1, 1, Utf16(u"2.1.0"));
  RegValue(out, 0, 2, 3, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  RegValue(out, 1, 3, 2, Utf16(u"\\Storage Card\\Backups"));
  RegValue(out, 2, 4, 4, std::string("\x01\0\0\0", 4));
  RegValue(out, 2, 5, 1, Utf16(u"\\Backups"));
  RegValue(out, 3, 6, 7, Utf16(u"\\Sync") + std::string(2, '\0'));
  RegValue(out, 4, 7, 1, std::string("\x01", 1));  // a long text
  return out;
}

// Folder selector, name, attributes, times, then bytes (kind 0) or a
// pattern (kind 1, with the marker: kind 3).
void DeviceFile(Bytes& out, uint8_t folder, const std::u16string& name, uint32_t attributes, uint8_t kind,
                const std::string& bytes, uint32_t size = 0, uint64_t creation = kTime, uint8_t seed = 7) {
  out.push_back(folder);
  AppendText(out, name);
  AppendU32(out, attributes);
  AppendU64(out, creation);
  AppendU64(out, kTime + 10000000);
  out.push_back(kind);
  if (kind % 2 == 0) {
    AppendBytes(out, bytes);
  } else {
    AppendU32(out, size);
    out.push_back(seed);
  }
}

// uploadSeed: the pattern of the device file an upload of the third backup
// meets (7: an earlier upload of it; another: other bytes of its time).
Bytes DeviceFiles(uint8_t uploadSeed) {
  const Bytes sample = testkit::BuildSampleBackup({});
  Bytes out;
  DeviceFile(out, 0, u"Backup_20090101.exe", 0x20, 0, std::string(sample.begin(), sample.end()));
  DeviceFile(out, 0, u"Backup_20090102.exe", 0x20, 1, "", 5000);
  DeviceFile(out, 0, u"Backup_20090103_1.qorbkp", 0x20, 3, "", 150000);
  DeviceFile(out, 0, u"notes.txt", 0x20, 0, std::string("text") + kMarker);
  DeviceFile(out, 0, u"x.exe", 0x10, 0, "");
  DeviceFile(out, 0, u"..\\up.exe", 0x20, 0, kMarker);
  DeviceFile(out, 1, u"Deep.exe", 0x20, 0, kMarker);
  DeviceFile(out, 2, u"QorBackup.lock", 0x20, 0, "lock");
  // Where the uploads go: an earlier upload to resume, and a file of
  // another creation time that must stay.
  DeviceFile(out, 2, u"Backup_20090103_1.qorbkp", 0x20, 1, "", 100000, kTime, uploadSeed);
  DeviceFile(out, 2, u"Backup_20090101.exe", 0x20, 0, "another file", 0, kTime + 99);
  return out;
}

// An earlier copy of the third file (the same creation time) and a file of
// another creation time under the first one's name.
Bytes DesktopFiles() {
  Bytes out;
  out.push_back(2);
  out.push_back(2);
  AppendU64(out, 0);
  AppendU32(out, 70000);
  out.push_back(0);
  out.push_back(1);
  AppendU64(out, kTime + 12345);
  AppendBytes(out, "an older file of this name");
  return out;
}

Bytes DeviceSeed(const Bytes& options, uint8_t uploadSeed = 7) {
  Bytes seed;
  AppendPart(seed, options);
  AppendPart(seed, DeviceRegistry());
  AppendPart(seed, DeviceFiles(uploadSeed));
  AppendPart(seed, DesktopFiles());
  return seed;
}

bool DeviceSeeds(const fs::path& out) {
  // No lies; a short read in the long backup; sizes and counts misreported.
  const Bytes plain = {0};
  Bytes faulty = {0x20 | 16, 3};
  faulty.insert(faulty.end(), {1, 0x70, 0x11, 0x01, 0x00, 1, 0, 0, 3});
  Bytes lying = {2 | 4 | 8};
  AppendU32(lying, uint32_t(-100));
  lying.insert(lying.end(), {5, 0});
  AppendU32(lying, 96u << 20);  // a string of 96 MiB, the device says
  // Hangs (on the link's threads): while the first session is made, in
  // the device object's calls before the scans, at a block of the long
  // backup during the downloads.
  const Bytes hangOpening = {0x80, 0, 0, 1, 0, 0, 0};
  const Bytes hangDevice = {0x80, 1, 0, 0, 0, 2};
  const Bytes hangInCopy = {0x80, 2, 2, 0, 3, 3};
  bool ok = Write(out / "device", "plain", DeviceSeed(plain));
  ok = Write(out / "device", "hang_opening", DeviceSeed(hangOpening)) && ok;
  ok = Write(out / "device", "hang_device_object", DeviceSeed(hangDevice)) && ok;
  ok = Write(out / "device", "hang_in_copy", DeviceSeed(hangInCopy)) && ok;
  ok = Write(out / "device", "plain_upload_over_other_bytes", DeviceSeed(plain, 8)) && ok;
  ok = Write(out / "device", "faulty", DeviceSeed(faulty)) && ok;
  return Write(out / "device", "lying", DeviceSeed(lying)) && ok;
}

// Key selector, flags, LastSync, Status, device folder, desktop folder.
void Record(Bytes& out, uint8_t key, uint8_t flags, uint64_t lastSync, uint32_t status,
            const std::u16string& remote, const std::u16string& local) {
  out.push_back(key);
  out.push_back(flags);
  AppendU64(out, lastSync);
  AppendU32(out, status);
  AppendText(out, remote);
  AppendText(out, local);
}

Bytes KnownSeed(uint8_t deviceFlags, const std::u16string& name, uint32_t status, const std::u16string& local,
                const Bytes& events = {3, 2, 4, 3, 8, 2, 1, 0, 3, 5, 3}) {
  Bytes device = {deviceFlags};
  AppendText(device, name);
  Bytes records;
  Record(records, 0, 3, kTime, status, u"\\Backups", local);
  Record(records, 1, 1, kTime - 50000000000ull, 4, u"\\Other", u"D:\\Other");
  Bytes backups;
  for (const std::u16string& file : {u"Backup_20090101.exe", u"Backup_20090102.qorbkp"}) {
    backups.push_back(0);
    AppendU32(backups, 70000);
    backups.push_back(3);
    backups.push_back(1);
    AppendText(backups, file);
  }
  Bytes seed;
  for (const Bytes& part : {device, records, backups, events}) AppendPart(seed, part);
  return seed;
}

bool KnownDeviceSeeds(const fs::path& out) {
  bool ok = Write(out / "known_devices", "automatic", KnownSeed(0, u"Phone", 4, u"D:\\B"));
  ok = Write(out / "known_devices", "ignored", KnownSeed(0, u"Phone", 3, u"D:\\B")) && ok;
  ok = Write(out / "known_devices", "not_installed", KnownSeed(2, u"Phone", 4, u"D:\\B\\")) && ok;
  // A device that stops answering while a session is made, goes and comes,
  // stops in the middle of a copy, goes on, and stops in its device
  // object's calls (the device flag 4: hangs).
  const Bytes hangs = {0xF0, 2, 1, 0, 3, 0xF6, 3, 0xF3, 2, 0xF1, 6, 1, 0, 3};
  ok = Write(out / "known_devices", "hangs", KnownSeed(4, u"Phone", 4, u"D:\\B", hangs)) && ok;
  return Write(out / "known_devices", "other_device",
               KnownSeed(1, u"a/b:c*?\"<>|. ", 4, u"\\\\server\\share")) &&
         ok;
}

bool CommandLineSeeds(const fs::path& out) {
  const char16_t* const kLines[] = {u"\"C:\\My Backups\\b.qorbkp\"",
                                    u"  \"C:\\a \"\"q\"\" b.exe\" /x",
                                    u"C:\\plain.qorbkp rest",
                                    u"/normal",
                                    u"/NORMAL",
                                    u"/quit",
                                    u"-language=de\n-lang=fr",
                                    u"-language=../x\n=de"};
  bool ok = true;
  int n = 0;
  for (const char16_t* line : kLines) {
    const std::string bytes = Utf16(line);
    ok = Write(out / "command_lines", "line" + std::to_string(n++), Bytes(bytes.begin(), bytes.end() - 2)) &&
         ok;
  }
  return ok;
}

}  // namespace

bool SyncSeeds(const fs::path& out) {
  return DeviceSeeds(out) && KnownDeviceSeeds(out) && CommandLineSeeds(out);
}
