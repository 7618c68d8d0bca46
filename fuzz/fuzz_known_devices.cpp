// The known-device records as the record store hands them to the tray
// program (the values that read in their exact form, with their numbers
// and folder texts of any content), for the connected device and others,
// and what the program does with them: the sync engine on one thread
// (sync/tests/engine_harness.h) over a simulated device whose backups lie
// in the record's device folder, copying into desktop files in memory,
// through a run of connections, ticks, copies and settings changes; and the
// settings dialog's checks of the stored folders.
//
// The link's calls run on the calling thread (its seam for a device that
// cannot hang), unless the device asks for hangs: then events make it stop
// answering (while a session is made, in its device object's calls, at a
// block of a file) and go on again, and from the first of them the link's
// calls run on its threads within short limits; what still waits at the
// end is released, and the link's end joins the threads.
//
// Input: parts (fuzz_parts.h): the device (its name, whether it is the
// stored one, whether its programs are installed, whether it hangs), the
// records, the device's backups, the events. Beyond no crash: every state
// is one of the engine's; nothing is written outside the record's desktop
// folder, and only plain names inside it; a desktop file as large as its
// device backup holds its bytes; the default desktop folder made from the
// device's name is one plain folder below its parent; the settings' checks
// accept only a full desktop path and create nothing else.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/file_name.h"
#include "foundation/wstr.h"
#include "fuzz/fuzz_parts.h"
#include "fuzz/fuzz_sim_device.h"
#include "resources/sync/strings_table.h"
#include "sync/device_folders.h"
#include "sync/device_info.h"
#include "sync/device_settings.h"
#include "sync/tests/engine_harness.h"

namespace {

using fuzz::CByteReader;
using fuzz::Require;

constexpr size_t kMaxBackups = 6;
constexpr size_t kMaxEvents = 24;
constexpr uint64_t kDay = 864000000000ull;
// The limits of a run with hangs: a call is given up on soon, and the calls
// after it answer at once while it waits.
constexpr uint32_t kHangLimitMs = 1;
constexpr char kHangGate[] = "hang";
// In a run with hangs, the events from this one up are hangs.
constexpr uint8_t kFirstHangEvent = 0xF0;

std::u16string Text(const CString& text) {
  return std::u16string(text.GetString(), size_t(text.GetLength()));
}

struct SDevice {
  std::u16string name;
  bool stored = true;
  bool installed = true;
  bool hangs = false;
};

SDevice ReadDevice(fuzz::SPart part) {
  CByteReader in(part);
  SDevice device;
  const uint8_t flags = in.U8();
  device.stored = (flags & 1) == 0;
  device.installed = (flags & 2) == 0;
  device.hangs = (flags & 4) != 0;
  device.name = in.Text();
  return device;
}

// The records by key: the device's own (selector 0), three others, or a
// key of any text.
std::map<std::u16string, SKnownDeviceValues> ReadRecords(fuzz::SPart part, const std::u16string& deviceKey) {
  static const char16_t* const kOthers[] = {u"{00000000-0000-0000-0000-000000000000}",
                                            u"{A1B2C3D4-0000-4000-8000-000000000002}", u"x"};
  std::map<std::u16string, SKnownDeviceValues> records;
  CByteReader in(part);
  while (!in.AtEnd()) {
    const uint8_t which = in.U8() % 5;
    const std::u16string key = which == 0  ? deviceKey
                               : which < 4 ? std::u16string(kOthers[which - 1])
                                           : in.Text();
    SKnownDeviceValues values;
    const uint8_t flags = in.U8();
    values.hasLastSync = (flags & 1) != 0;
    values.lastSync = in.U64();
    values.hasStatus = (flags & 2) != 0;
    values.status = in.U32();
    values.remoteFolder = in.Text().c_str();
    values.localFolder = in.Text().c_str();
    records[key] = values;
  }
  return records;
}

// Backups in the record's device folder (when it is a device path) or in
// \Backups: name, size and whether they are finished.
void PutBackups(CSimDevice& device, const std::u16string& remote, fuzz::SPart part) {
  CByteReader in(part);
  for (size_t n = 0; n < kMaxBackups && !in.AtEnd(); ++n) {
    const bool own = in.U8() % 2 == 0 && !remote.empty() && remote[0] == u'\\';
    std::vector<std::u16string> parts = fuzz::DeviceFolderParts(own ? remote : u"\\Backups");
    SSimContent content;
    content.size = in.U32() % 150000;
    content.seed = in.U8();
    content.marker = in.U8() % 4 != 0 && content.size >= kSimCompletionMarkerSize;
    std::string error;
    if (device.PutFolder(parts, SSimEntrySpec()) != kSimOk) continue;
    parts.push_back(in.Text());
    device.PutFile(parts, content, SSimEntrySpec(), &error);
  }
}

// Desktop files in memory that remember every path the program opened for
// writing or moved a file to.
class CWatchedDesktop : public CFakeDesktopFiles {
 public:
  std::vector<std::u16string> written;

  std::unique_ptr<IDesktopFile> OpenAlways(const CString& path, bool* existed) override {
    written.push_back(Text(path));
    return CFakeDesktopFiles::OpenAlways(path, existed);
  }
  std::unique_ptr<IDesktopFile> CreateNew(const CString& path) override {
    written.push_back(Text(path));
    return CFakeDesktopFiles::CreateNew(path);
  }
  bool Move(const CString& from, const CString& to) override {
    written.push_back(Text(to));
    return CFakeDesktopFiles::Move(from, to);
  }
};

// A hang event: the device stops answering once while a session is made,
// in its device object's calls or at a block of a file, or (3) goes on.
void Hang(uint8_t event, CSimDevice& device) {
  SSimFault fault;
  fault.count = 1;
  switch (event & 3) {
    case 0:
      fault.kind = ESimFault::SessionHang;
      break;
    case 1:
      fault.kind = ESimFault::DeviceHang;
      break;
    case 2:
      fault.kind = ESimFault::Gate;
      fault.gate = kHangGate;
      fault.block = 1 + ((event >> 2) & 3);
      device.ArmGate(kHangGate);
      break;
    default:
      device.ClearFaults();
      device.ReleaseGate(kHangGate);
      return;
  }
  device.AddFault(fault);
}

// One event of the sync thread's life, then the queue delivered.
void Step(uint8_t event, bool hangs, CSimDeviceSource& source, CScenarioHost& host, CSyncEngine& engine,
          CDeviceLink& link) {
  if (hangs && event >= kFirstHangEvent) {
    Hang(event, *source.device);
    link.SetCallsOnCallingThread(false);
    host.Deliver();
    return;
  }
  switch (event % 9) {
    case 0:
      source.device->Connect();
      source.held = true;
      host.PostSyncMessage(WM_SYNC_CONNECTED, 0, 0);
      break;
    case 1:
      source.device->Disconnect();
      source.held = false;
      host.PostSyncMessage(WM_SYNC_DISCONNECTED, 0, 0);
      break;
    case 2:
      engine.OnTimer();
      break;
    case 3:
      if (host.workers[int(ESyncWorker::Copy)].started) host.RunWorker(ESyncWorker::Copy);
      break;
    case 4:
      host.PostSyncMessage(WM_SYNC_SETTINGS_CHANGED, 0, 0);
      break;
    case 5:
      host.PostSyncMessage(WM_SYNC_START, 0, 0);
      break;
    case 6:
      host.PostSyncMessage(WM_SYNC_CONFIGURED, 0, 0);
      break;
    case 7:
      host.now += kDay;
      break;
    default:
      host.now += 4 * kDay;
      break;
  }
  host.Deliver();
}

// What the copies did on the desktop: plain names in the record's folder
// only, and a file as large as the device backup of its name holds its
// bytes.
void CheckDesktop(const CWatchedDesktop& desktop, const std::u16string& local, CSimDevice& device,
                  const std::u16string& remote) {
  std::u16string folder = local;
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  const std::u16string deviceFolder = remote.empty() || remote.back() != u'\\' ? remote + u"\\" : remote;
  for (const std::u16string& path : desktop.written) {
    Require(path.size() > folder.size() && JyxStrNICmp(path.c_str(), folder.c_str(), int(folder.size())) == 0,
            "nothing is written outside the record's desktop folder");
    const std::u16string name = path.substr(folder.size());
    Require(IsSafePathComponent(CString(name.c_str())), "a copy has a plain name in its folder");
    std::string bytes;
    if (!desktop.Has(path) || device.ReadFileContent(deviceFolder + name, &bytes) != kSimOk) continue;
    const std::string copy = desktop.Content(path);
    if (copy.size() == bytes.size())
      Require(copy == bytes, "a desktop copy as large as its backup holds its bytes");
  }
}

// The settings dialog's checks over the stored folders, with the answers of
// the input.
class CChecks : public ISettingsChecks {
 public:
  CChecks(CDeviceLink& link, CWatchedDesktop& desktop, bool yes)
      : m_link(link), m_desktop(desktop), m_yes(yes) {}
  EDeviceAnswer CheckRemoteDirectory(const CString& path) override {
    return ::CheckRemoteDirectory(m_link, path);
  }
  bool LocalExists(const CString& path, bool* isFolder) override {
    SFileFindData entry;
    if (!m_desktop.Find(path, &entry)) return false;
    *isFolder = (entry.attributes & kDeviceAttrDirectory) != 0;
    return true;
  }
  bool CreateLocalFolder(const CString& path) override {
    Require(IsFullDesktopPath(path), "the settings create only a full desktop path");
    m_desktop.PutFolder(Text(path));
    return true;
  }
  void Tell(uint32_t, bool) override {}
  bool Ask(uint32_t) override { return m_yes; }

 private:
  CDeviceLink& m_link;
  CWatchedDesktop& m_desktop;
  bool m_yes;
};

void CheckSettings(const SDevice& device, const std::map<std::u16string, SKnownDeviceValues>& records,
                   CDeviceLink& link, CWatchedDesktop& desktop) {
  const CString documents(u"C:\\Users\\u\\Documents");
  const CString made = MakeDefaultLocalFolder(documents, u"QOR Backups", device.name.c_str(), u"Device");
  const std::u16string parent = u"C:\\Users\\u\\Documents\\QOR Backups\\";
  Require(Text(made).compare(0, parent.size(), parent) == 0, "the default folder lies below its parent");
  Require(IsSafePathComponent(CString(Text(made).substr(parent.size()).c_str())),
          "the default folder is one plain folder made from the device's name");
  for (const auto& [key, values] : records) {
    CChecks checks(link, desktop, key.size() % 2 == 0);
    if (CheckAutoCopySettings(values.remoteFolder, values.localFolder, checks)) {
      Require(!values.remoteFolder.IsEmpty() && IsFullDesktopPath(values.localFolder),
              "the settings accept only a device folder and a full desktop path");
    }
  }
}

void Run(CSimDeviceSource& source, const SDevice& device, fuzz::SPart backups, fuzz::SPart events,
         const std::map<std::u16string, SKnownDeviceValues>& records) {
  const CString key = GuidToString(source.device->Facts().id);
  CMemoryKnownDevices store;
  for (const auto& [name, values] : records) store.records[name] = values;
  const auto own = records.find(Text(key));
  const std::u16string remote = own != records.end() ? Text(own->second.remoteFolder) : u"";
  const std::u16string local = own != records.end() ? Text(own->second.localFolder) : u"";
  if (device.installed) source.device->PutRegKey(kSimHkeyLocalMachine, kDeviceProductKey);
  PutBackups(*source.device, remote, backups);
  CWatchedDesktop desktop;
  CDeviceLink link(source, desktop);
  link.SetSessionCallLimit(kHangLimitMs);
  link.SetCallLimit(kHangLimitMs);
  link.SetCallsOnCallingThread(true);
  CScenarioHost host;
  host.desktop = &desktop;
  host.now = 0x01D0000000000000ull;
  CStateRecorder recorder;
  CSyncEngine engine(CSyncEngine::SSeams{link, store, host, host, host, host, host});
  host.engine = &engine;
  engine.AddSyncCallBack(&recorder);
  Step(0, device.hangs, source, host, engine, link);
  for (size_t i = 0; i < events.size && i < kMaxEvents; ++i)
    Step(events.data[i], device.hangs, source, host, engine, link);
  // What still waits for the device ends, and the link's end joins it.
  Hang(3, *source.device);
  engine.OnSyncThreadEnd();
  for (int state : recorder.states) {
    Require(state >= SYNC_STATE_UNDEFINED && state <= SYNC_STATE_RESTORE_RUNNING,
            "every state is the engine's");
  }
  CheckDesktop(desktop, local, *source.device, remote);
  CheckSettings(device, records, link, desktop);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool strings = (SetNativeStringTable(kSyncStringTable, kSyncStringTableSize), true);
  (void)strings;
  fuzz::CPartReader parts(data, size);
  const SDevice device = ReadDevice(parts.Next());
  const fuzz::SPart records = parts.Next(), backups = parts.Next(), events = parts.Next();
  fuzz::CScratchDevice scratch("qor_fuzz_known_");
  SSimFacts facts = scratch.Device().Facts();
  facts.name = device.name;
  if (!device.stored) facts.id.Data1 ^= 0x10000;
  scratch.Device().SetFacts(facts);
  const CString stored = GuidToString(SSimFacts().id);
  Run(scratch.Source(), device, backups, events, ReadRecords(records, Text(stored)));
  fuzz::RequireNoDoubleFailure();
  return 0;
}
