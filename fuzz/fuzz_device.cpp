// What a device tells the tray program through the device seam: a simulated
// device (platform/rapi/sim) holding the input's registry values (any type
// and size), files (names, attributes, times, content with or without the
// completion marker) and faults of its connection, behind the device link,
// optionally with a session that misreports sizes and counts. The link then
// reads the device facts, tests the lock file, scans the backup folder,
// lists its folders for the dialogs, downloads every backup it listed into
// desktop files in memory that may already hold earlier copies, and uploads
// each copy back as a restore does, over device files that may be there.
//
// The link's calls run on the calling thread (its seam for a device that
// cannot hang), unless the options ask for a hang: then, from the step
// where the device stops answering (while a session is made, in its device
// object's calls, or at a block of a file), they run on the link's threads
// within short limits; the hang lasts until the input's end, when it is
// released and the link's end joins the threads.
//
// Input: parts (fuzz_parts.h): options, registry values, device files,
// desktop files. Beyond no crash: no size the device tells is trusted for an
// allocation; texts read are bounded and hold no NUL; a listed backup has a
// safe name and truly ends with the marker (and without faults every such
// file is listed); a refused folder name never reaches the dialogs; a
// download that reports success left exactly the bytes the device reported,
// one that failed said so through OnError and every copy ended with one
// OnFinished; nothing is written outside the desktop folder, and a desktop
// file that was no earlier copy is never lost; an upload that reports
// success left the desktop bytes on the device, and one refused for another
// creation time changed nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/file_name.h"
#include "foundation/sys/sync.h"
#include "foundation/wstr.h"
#include "fuzz/fuzz_allocations.h"
#include "fuzz/fuzz_parts.h"
#include "fuzz/fuzz_sim_device.h"
#include "sync/backup_files.h"
#include "sync/device_folders.h"
#include "sync/device_registry.h"
#include "sync/tests/sim_link.h"

namespace {

using fuzz::CByteReader;
using fuzz::Require;

constexpr char16_t kBackups[] = u"\\Backups";
constexpr char16_t kDesktop[] = u"D:\\B";
constexpr size_t kMaxFiles = 12;
constexpr uint32_t kMaxPattern = 200000;
constexpr char16_t kLockFile[] = u"\\Temp\\QorBackup.lock";
// The largest block a device operation may allocate: a device text read
// whole up to its bound, or the copy buffers, with room to spare.
constexpr size_t kMaxAllocation = 2 * kMaxDeviceStringBytes;
// The limits of a run with a hang: a call is given up on soon, and the
// calls after it answer at once.
constexpr uint32_t kHangLimitMs = 1;
constexpr char kHangGate[] = "hang";

// Where a hang is set: before the facts, the folders, the scans, the
// downloads or the uploads.
enum class EStep { Facts, Folders, Scans, Downloads, Uploads };

// What the device says is never a size to allocate: run one operation of
// the link under a watch of its allocations.
template <class Operation>
auto Watched(Operation operation) {
  fuzz::CAllocationWatch watch(kMaxAllocation, "no size a device tells is trusted for an allocation");
  return operation();
}

// How the session misreports, and the faults set on the device.
struct SOptions {
  int32_t sizeDelta = 0;    // added to every file size the session reports
  uint32_t readExtra = 0;   // added to the count of every read that gave bytes
  uint8_t registryLie = 0;  // 1: needed sizes of lieSize; 2: sizes past the room; 3: "more data" that fits
  uint32_t lieSize = 0;
  bool keepsCreationTime = true;
  int cancelAt = 0;  // the copies cancel at this progress call (0: never)
  std::vector<SSimFault> faults;
  std::vector<uint8_t> faultFiles;  // per fault: 0 every file, else the device file it applies to
  // A hang (on the link's threads): the fault, the device file it applies
  // to (as faultFiles), and the step before which it is set.
  bool hangs = false;
  SSimFault hang;
  uint8_t hangFile = 0;
  EStep hangStep = EStep::Facts;
  bool Lies() const { return sizeDelta != 0 || readExtra != 0 || registryLie != 0; }
  // Whether faults are set, or the hang by the given step.
  bool Faulty(EStep step) const { return !faults.empty() || (hangs && hangStep <= step); }
};

class CLyingSession : public IDeviceSession {
 public:
  CLyingSession(std::unique_ptr<IDeviceSession> inner, const SOptions& options)
      : m_inner(std::move(inner)), m_options(options) {}

  uint32_t CeGetLastError() override { return m_inner->CeGetLastError(); }
  long CeRegOpenKeyEx(uint32_t root, const char16_t* subKey, uintptr_t* key) override {
    return m_inner->CeRegOpenKeyEx(root, subKey, key);
  }
  long CeRegQueryValueEx(uintptr_t key, const char16_t* name, uint32_t* type, uint8_t* data,
                         uint32_t* size) override {
    const uint32_t room = *size;
    const long result = m_inner->CeRegQueryValueEx(key, name, type, data, size);
    if (m_options.registryLie == 1 && result == long(kDeviceErrMoreData)) *size = m_options.lieSize;
    if (m_options.registryLie == 2 && result == 0) *size = room + 2;
    if (m_options.registryLie == 3 && result == long(kDeviceErrMoreData)) *size = room;
    return result;
  }
  long CeRegDeleteValue(uintptr_t key, const char16_t* name) override {
    return m_inner->CeRegDeleteValue(key, name);
  }
  long CeRegCloseKey(uintptr_t key) override { return m_inner->CeRegCloseKey(key); }
  uint32_t CeGetTempPath(uint32_t length, char16_t* buffer) override {
    return m_inner->CeGetTempPath(length, buffer);
  }
  uint32_t CeGetFileAttributes(const char16_t* path) override { return m_inner->CeGetFileAttributes(path); }
  DeviceHandle CeFindFirstFile(const char16_t* pattern, SFileFindData* data) override {
    return m_inner->CeFindFirstFile(pattern, data);
  }
  bool CeFindNextFile(DeviceHandle find, SFileFindData* data) override {
    return m_inner->CeFindNextFile(find, data);
  }
  bool CeFindClose(DeviceHandle find) override { return m_inner->CeFindClose(find); }
  DeviceHandle CeCreateFile(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition,
                            uint32_t attributes) override {
    return m_inner->CeCreateFile(path, access, share, disposition, attributes);
  }
  bool CeReadFile(DeviceHandle file, void* buffer, uint32_t count, uint32_t* done) override {
    const bool ok = m_inner->CeReadFile(file, buffer, count, done);
    if (ok && *done > 0) *done += m_options.readExtra;
    return ok;
  }
  bool CeWriteFile(DeviceHandle file, const void* data, uint32_t count, uint32_t* done) override {
    return m_inner->CeWriteFile(file, data, count, done);
  }
  uint32_t CeSetFilePointer(DeviceHandle file, int32_t distanceLow, int32_t* distanceHigh,
                            uint32_t method) override {
    return m_inner->CeSetFilePointer(file, distanceLow, distanceHigh, method);
  }
  uint32_t CeGetFileSize(DeviceHandle file, uint32_t* sizeHigh) override {
    const uint32_t low = m_inner->CeGetFileSize(file, sizeHigh);
    return low == kDeviceInvalidValue ? low : uint32_t(int64_t(low) + m_options.sizeDelta);
  }
  bool CeGetFileTime(DeviceHandle file, uint64_t* creation, uint64_t* lastAccess,
                     uint64_t* lastWrite) override {
    return m_inner->CeGetFileTime(file, creation, lastAccess, lastWrite);
  }
  bool CeSetFileTime(DeviceHandle file, const uint64_t* creation, const uint64_t* lastAccess,
                     const uint64_t* lastWrite) override {
    return m_inner->CeSetFileTime(file, creation, lastAccess, lastWrite);
  }
  bool CeSetEndOfFile(DeviceHandle file) override { return m_inner->CeSetEndOfFile(file); }
  bool CeCloseHandle(DeviceHandle handle) override { return m_inner->CeCloseHandle(handle); }
  bool CeDeleteFile(const char16_t* path) override { return m_inner->CeDeleteFile(path); }
  bool CeCreateDirectory(const char16_t* path) override { return m_inner->CeCreateDirectory(path); }
  bool CeMoveFile(const char16_t* from, const char16_t* to) override { return m_inner->CeMoveFile(from, to); }
  bool CeCreateProcess(const char16_t* application, const char16_t* commandLine) override {
    return m_inner->CeCreateProcess(application, commandLine);
  }

 private:
  std::unique_ptr<IDeviceSession> m_inner;
  const SOptions& m_options;
};

class CLyingRef : public IDeviceRef {
 public:
  CLyingRef(std::unique_ptr<IDeviceRef> inner, const SOptions& options)
      : m_inner(std::move(inner)), m_options(options) {}
  int GetConnectionStatus() override { return m_inner->GetConnectionStatus(); }
  bool GetIdentity(CDeviceInfo& out) override { return m_inner->GetIdentity(out); }
  std::unique_ptr<IDeviceSession> OpenSession() override {
    std::unique_ptr<IDeviceSession> session = m_inner->OpenSession();
    if (!session) return nullptr;
    return std::make_unique<CLyingSession>(std::move(session), m_options);
  }

 private:
  std::unique_ptr<IDeviceRef> m_inner;
  const SOptions& m_options;
};

class CLyingSource : public IDeviceSource {
 public:
  CLyingSource(CSimDeviceSource& inner, const SOptions& options) : m_inner(inner), m_options(options) {}
  std::unique_ptr<IDeviceRef> TakeDeviceRef(bool* connected) override {
    std::unique_ptr<IDeviceRef> device = m_inner.TakeDeviceRef(connected);
    if (!device) return nullptr;
    return std::make_unique<CLyingRef>(std::move(device), m_options);
  }

 private:
  CSimDeviceSource& m_inner;
  const SOptions& m_options;
};

std::u16string Text(const CString& text) {
  return std::u16string(text.GetString(), size_t(text.GetLength()));
}

ESimFault FaultKind(uint8_t selector) {
  static const ESimFault kKinds[] = {ESimFault::ReadError, ESimFault::ShortRead,  ESimFault::TimeError,
                                     ESimFault::HugeSize,  ESimFault::Disconnect, ESimFault::RefuseSession,
                                     ESimFault::Status,    ESimFault::ShortWrite};
  return kKinds[selector % (sizeof(kKinds) / sizeof(kKinds[0]))];
}

ESimFault HangKind(uint8_t selector) {
  static const ESimFault kKinds[] = {ESimFault::SessionHang, ESimFault::DeviceHang, ESimFault::Gate};
  return kKinds[selector % (sizeof(kKinds) / sizeof(kKinds[0]))];
}

SOptions ReadOptions(fuzz::SPart part) {
  CByteReader in(part);
  SOptions options;
  const uint8_t flags = in.U8();
  options.keepsCreationTime = (flags & 1) == 0;
  if (flags & 2) options.sizeDelta = int32_t(in.U32()) % 70000;
  if (flags & 4) options.readExtra = 1 + in.U8() % 64;
  if (flags & 8) {
    options.registryLie = 1 + in.U8() % 3;
    options.lieSize = in.U32();
  }
  if (flags & 16) options.cancelAt = 1 + in.U8() % 8;
  const uint8_t faults = (flags >> 5) & 3;
  for (uint8_t i = 0; i < faults; ++i) {
    SSimFault fault;
    fault.kind = FaultKind(in.U8());
    fault.at = in.U32() % (kMaxPattern + 1);
    fault.block = 1 + in.U8() % 8;
    fault.status = int32_t(in.U8() % 3);
    fault.count = in.U8() % 2 == 0 ? -1 : 1 + in.U8() % 3;
    options.faults.push_back(fault);
    options.faultFiles.push_back(in.U8());
  }
  if (flags & 128) {
    options.hangs = true;
    options.hang.kind = HangKind(in.U8());
    options.hang.block = 1 + in.U8() % 8;
    options.hang.gate = kHangGate;
    options.hang.count = in.U8() % 2 == 0 ? -1 : 1 + in.U8() % 3;
    options.hangFile = in.U8();
    options.hangStep = EStep(in.U8() % 5);
  }
  return options;
}

// Registry values: a key, a value name, a type and bytes each.
void PutRegistry(CSimDevice& device, fuzz::SPart part) {
  static const char16_t* const kKeys[] = {kDeviceProductKey, kDeviceFullSettingsKey, kDeviceScheduleKey,
                                          kDeviceSyncKey, kDeviceExternalBackupKey};
  static const char16_t* const kNames[] = {u"InstallDir", u"Version",   u"LastBackupDate", u"Folder",
                                           u"Enabled",    u"Directory", u"SyncFolder",     u"ErrorText"};
  CByteReader in(part);
  while (!in.AtEnd()) {
    const char16_t* key = kKeys[in.U8() % 5];
    const uint8_t which = in.U8();
    const std::u16string name = which < 8 ? std::u16string(kNames[which]) : in.Text();
    const uint32_t type = in.U32();
    std::string bytes = in.Bytes();
    // One byte stands for a value of that many times 4400 bytes, longer than
    // an input could carry (up to the device's string bound and past it).
    if (bytes.size() == 1) bytes.assign(size_t(uint8_t(bytes[0])) * 4400, 'A');
    device.PutRegKey(kSimHkeyLocalMachine, key);
    device.PutRegValue(kSimHkeyLocalMachine, key, name, type, bytes);
  }
}

struct SDeviceFile {
  std::u16string folder;
  std::u16string name;
  uint64_t creation = 0;
};

// The fixture path of name in folder.
std::vector<std::u16string> Parts(const std::u16string& folder, const std::u16string& name) {
  std::vector<std::u16string> parts = fuzz::DeviceFolderParts(folder);
  if (!name.empty()) parts.push_back(name);
  return parts;
}

std::vector<SDeviceFile> PutFiles(CSimDevice& device, fuzz::SPart part) {
  static const char16_t* const kFolders[] = {kBackups, u"\\Backups\\Sub", u"\\Temp", u""};
  std::vector<SDeviceFile> files;
  CByteReader in(part);
  while (!in.AtEnd() && files.size() < kMaxFiles) {
    SDeviceFile file;
    file.folder = kFolders[in.U8() % 4];
    file.name = in.Text();
    SSimEntrySpec spec;
    const uint32_t attributes = in.U32();
    spec.attributes = attributes;
    file.creation = in.U64();
    spec.creation = file.creation;
    spec.lastAccess = spec.lastWrite = in.U64();
    SSimContent content;
    const uint8_t kind = in.U8();
    if (kind % 2 == 0) {
      content.kind = SSimContent::EKind::Bytes;
      content.bytes = in.Bytes();
    } else {
      content.size = in.U32() % kMaxPattern;
      content.seed = in.U8();
      content.marker = (kind & 2) != 0 && content.size >= kSimCompletionMarkerSize;
    }
    std::string error;
    device.PutFolder(Parts(file.folder, u""), SSimEntrySpec());
    const bool folder = (attributes & kSimAttrDirectory) != 0;
    const uint32_t made = folder ? device.PutFolder(Parts(file.folder, file.name), spec)
                                 : device.PutFile(Parts(file.folder, file.name), content, spec, &error);
    if (made == kSimOk) files.push_back(file);
  }
  return files;
}

// The fault as set for files: on every file (0) or on one of them.
SSimFault ForFile(SSimFault fault, uint8_t file, const std::vector<SDeviceFile>& files) {
  if (file != 0 && !files.empty()) {
    const SDeviceFile& target = files[(file - 1) % files.size()];
    fault.path = target.folder + u"\\" + target.name;
  }
  return fault;
}

// Sets the hang when its step comes; the link's calls go to its threads.
void HangAt(EStep step, const SOptions& options, CSimDevice& device, const std::vector<SDeviceFile>& files,
            CDeviceLink& link) {
  if (!options.hangs || options.hangStep != step) return;
  device.AddFault(ForFile(options.hang, options.hangFile, files));
  link.SetCallsOnCallingThread(false);
}

// Desktop files before the copies: earlier copies of device files (a
// prefix, with the device file's creation time or not) or bytes of their own.
void PutDesktopFiles(CFakeDesktopFiles& desktop, CSimDevice& device, const std::vector<SDeviceFile>& files,
                     fuzz::SPart part) {
  CByteReader in(part);
  while (!in.AtEnd() && !files.empty()) {
    const SDeviceFile& file = files[in.U8() % files.size()];
    // Only a plain name can be a copy's target.
    if (!IsSafeDeviceFileName(CString(file.name.c_str()))) continue;
    const std::u16string path = std::u16string(kDesktop) + u"\\" + file.name;
    const uint8_t kind = in.U8();
    std::string bytes;
    uint64_t creation = in.U64();
    if (kind % 2 == 0) {
      device.ReadFileContent(file.folder + u"\\" + file.name, &bytes);
      bytes.resize(std::min<size_t>(bytes.size(), in.U32() % (kMaxPattern + 1)));
      if (kind & 2) creation = file.creation;
    } else {
      bytes = in.Bytes();
    }
    desktop.PutFile(path, bytes, creation);
  }
}

void CheckText(const CString& text) {
  Require(size_t(text.GetLength()) * 2 <= kMaxDeviceStringBytes, "a device text read is bounded");
  Require(Text(text).find(u'\0') == std::u16string::npos, "a device text read holds no NUL");
}

void CheckFacts(CDeviceLink& link, CSimDevice& device) {
  CDeviceInfo info;
  if (Watched([&] { return link.GetDeviceInfo(info); })) {
    for (const CString* text : {&info.Name, &info.Platform, &info.InstallDir, &info.Version, &info.Folder,
                                &info.Directory, &info.SyncFolder}) {
      CheckText(*text);
    }
    if (info.Installed)
      Require(device.HasRegKey(kSimHkeyLocalMachine, kDeviceProductKey), "installed needs the key");
  }
  CheckText(Watched([&] { return link.GetDeviceInstallDir(); }));
  CString error;
  Watched([&] { return link.ReadDeviceRegString(kDeviceExternalBackupKey, u"ErrorText", error); });
  CheckText(error);
  if (Watched([&] { return link.IsDeviceIdle(); })) {
    SSimFindData entry;
    Require(device.Stat(kLockFile, &entry) != kSimOk, "an idle device holds no lock file");
  }
}

void CheckFolders(CDeviceLink& link) {
  for (const char16_t* folder : {u"\\", kBackups}) {
    std::vector<CString> names;
    if (Watched([&] { return ListDeviceFolders(link, folder, names); }) != EDeviceAnswer::Done) continue;
    for (const CString& name : names)
      Require(IsValidDeviceFolderName(name), "a refused folder name is not listed");
  }
}

bool EndsWithMarker(const std::string& bytes) {
  return bytes.size() >= kSimCompletionMarkerSize &&
         bytes.compare(bytes.size() - kSimCompletionMarkerSize, kSimCompletionMarkerSize,
                       kSimCompletionMarker) == 0;
}

// The scan: what it lists is finished and safe; without faults or lies it
// lists every such file of the folder.
void CheckScan(CRemoteFilesArray& listed, CSimDevice& device, const std::vector<SDeviceFile>& files,
               bool exact) {
  for (int i = 0; i < listed.GetCount(); ++i) {
    const CRemoteFile& file = *listed[i];
    const CString& name = file.findData.name;
    Require(IsSafeDeviceFileName(name) && IsBackupFileName(name), "a listed backup has a safe backup name");
    Require((file.findData.attributes & kDeviceAttrDirectory) == 0, "a listed backup is no folder");
    std::string bytes;
    Require(device.ReadFileContent(Text(file.GetFullPath()), &bytes) == kSimOk && EndsWithMarker(bytes),
            "a listed backup ends with the completion marker");
  }
  if (!exact) return;
  for (const SDeviceFile& file : files) {
    if (file.folder != kBackups) continue;
    SSimFindData entry;
    std::string bytes;
    const std::u16string path = file.folder + u"\\" + file.name;
    if (device.Stat(path, &entry) != kSimOk || (entry.attributes & kSimAttrDirectory) != 0) continue;
    if (!IsSafeDeviceFileName(CString(file.name.c_str())) || !IsBackupFileName(file.name.c_str())) continue;
    if (file.name.find(u'\0') != std::u16string::npos || device.ReadFileContent(path, &bytes) != kSimOk)
      continue;
    if (!EndsWithMarker(bytes)) continue;
    Require(FindRemoteFile(listed, CString(file.name.c_str())) != nullptr, "every finished backup is listed");
  }
}

struct SDesktopEntry {
  std::u16string path;
  std::string bytes;
  uint64_t creation = 0;
};

std::vector<SDesktopEntry> Snapshot(const CFakeDesktopFiles& desktop) {
  std::vector<SDesktopEntry> entries;
  for (const std::u16string& name : desktop.Names(kDesktop)) {
    const std::u16string path = std::u16string(kDesktop) + u"\\" + name;
    const CFakeDesktopFiles::SEntry* entry = desktop.Get(path);
    entries.push_back({path, entry->bytes, entry->times[0]});
  }
  return entries;
}

bool HoldsBytes(const CFakeDesktopFiles& desktop, const std::string& bytes) {
  for (const std::u16string& name : desktop.Names(kDesktop)) {
    if (desktop.Content(std::u16string(kDesktop) + u"\\" + name) == bytes) return true;
  }
  return false;
}

void CheckCallbacks(const CRecordingCallback& events, int result) {
  Require(!events.events.empty() && events.events.back() == "f" + std::to_string(result),
          "a copy ends with one OnFinished of its result");
  int finished = 0;
  bool errorOfResult = false;
  for (const std::string& event : events.events) {
    finished += event[0] == 'f';
    errorOfResult |= event == "e" + std::to_string(result);
  }
  Require(finished == 1, "a copy ends with one OnFinished of its result");
  if (result == COPY_OK || result == COPY_CANCELLED) {
    for (const std::string& event : events.events)
      Require(event[0] != 'e', "a copy that did not fail tells no error");
  } else {
    Require(errorOfResult, "a failed copy tells its failure through OnError");
  }
}

void CheckDownload(CDeviceLink& link, CSimDevice& device, CFakeDesktopFiles& desktop, const CRemoteFile& file,
                   const SOptions& options) {
  const std::vector<SDesktopEntry> before = Snapshot(desktop);
  const std::u16string target = std::u16string(kDesktop) + u"\\" + Text(file.findData.name);
  std::string source;
  device.ReadFileContent(Text(file.GetFullPath()), &source);
  CRecordingCallback events;
  events.cancelAt = options.cancelAt;
  const int result =
      Watched([&] { return link.DownloadFile(file.GetFullPath(), CString(target.c_str()), 7, &events); });
  CheckCallbacks(events, result);
  if (result == COPY_OK) {
    const int64_t reported = int64_t(source.size()) + options.sizeDelta;
    Require(reported >= 0 && uint64_t(reported) <= source.size() &&
                desktop.Content(target) == source.substr(0, size_t(reported)),
            "a download that reports success left the bytes the device reported");
  }
  if (!options.Faulty(EStep::Downloads) && !options.Lies() && options.cancelAt == 0) {
    Require(result == COPY_OK, "a download without faults succeeds");
  }
  for (const std::u16string& name : desktop.Names(kDesktop)) {
    Require(IsSafePathComponent(CString(name.c_str())), "a desktop file has a plain name in its folder");
  }
  for (const SDesktopEntry& entry : before) {
    if (JyxStrICmp(entry.path.c_str(), target.c_str()) != 0) {
      Require(desktop.Has(entry.path) && desktop.Content(entry.path) == entry.bytes,
              "other desktop files stay");
    } else if (options.keepsCreationTime && !IsSameCreationTime(entry.creation, file.findData.creationTime)) {
      Require(HoldsBytes(desktop, entry.bytes), "a desktop file that was no earlier copy is not lost");
    }
  }
}

// The upload of a restore: the desktop copy to a device file that may be
// there already (a file of \Temp of the input). One that reports success
// left the desktop file's bytes; a conflict left the device file as it was.
void CheckUpload(CDeviceLink& link, CSimDevice& device, CFakeDesktopFiles& desktop, const CRemoteFile& file,
                 const SOptions& options) {
  const std::u16string source = std::u16string(kDesktop) + u"\\" + Text(file.findData.name);
  if (!desktop.Has(source)) return;
  const std::u16string target = u"\\Temp\\" + Text(file.findData.name);
  std::string before;
  const bool existed = device.ReadFileContent(target, &before) == kSimOk;
  CRecordingCallback events;
  events.cancelAt = options.cancelAt;
  const int result =
      Watched([&] { return link.UploadFile(CString(source.c_str()), CString(target.c_str()), 3, &events); });
  CheckCallbacks(events, result);
  std::string after;
  const bool there = device.ReadFileContent(target, &after) == kSimOk;
  if (result == COPY_OK) {
    Require(there && after == desktop.Content(source),
            "an upload that reports success left the desktop bytes");
  }
  if (result == COPY_DEVICE_FILE_CONFLICT) {
    Require(existed && there && after == before, "a device file of another time is left alone");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CPartReader parts(data, size);
  const SOptions options = ReadOptions(parts.Next());
  const fuzz::SPart registry = parts.Next(), deviceFiles = parts.Next(), desktopFiles = parts.Next();
  fuzz::CScratchDevice scratch("qor_fuzz_device_");
  CSimDevice& device = scratch.Device();
  PutRegistry(device, registry);
  const std::vector<SDeviceFile> files = PutFiles(device, deviceFiles);
  CFakeDesktopFiles desktop;
  desktop.keepsCreationTime = options.keepsCreationTime;
  desktop.PutFolder(kDesktop);
  PutDesktopFiles(desktop, device, files, desktopFiles);
  for (size_t i = 0; i < options.faults.size(); ++i)
    device.AddFault(ForFile(options.faults[i], options.faultFiles[i], files));
  CLyingSource lying(scratch.Source(), options);
  CDeviceLink link(lying, desktop);
  link.SetSessionCallLimit(kHangLimitMs);
  link.SetCallLimit(kHangLimitMs);
  link.SetCallsOnCallingThread(true);
  HangAt(EStep::Facts, options, device, files, link);
  CheckFacts(link, device);
  HangAt(EStep::Folders, options, device, files, link);
  CheckFolders(link);
  CJyxLock lock;
  CRemoteFilesArray listed;
  HangAt(EStep::Scans, options, device, files, link);
  for (const char16_t* folder : {kBackups, u"\\Backups\\"}) {
    if (Watched([&] { return link.ScanRemoteFolder(lock, listed, folder); })) {
      CheckScan(listed, device, files, !options.Faulty(EStep::Scans) && !options.Lies());
    }
  }
  HangAt(EStep::Downloads, options, device, files, link);
  for (int i = 0; i < listed.GetCount(); ++i) CheckDownload(link, device, desktop, *listed[i], options);
  HangAt(EStep::Uploads, options, device, files, link);
  for (int i = 0; i < listed.GetCount(); ++i) CheckUpload(link, device, desktop, *listed[i], options);
  for (int i = listed.GetCount() - 1; i >= 0; --i) RemoveRemoteFile(listed[i], listed);
  // What still waits for the device ends, and the link's end joins it.
  device.ClearFaults();
  device.ReleaseGate(kHangGate);
  fuzz::RequireNoDoubleFailure();
  return 0;
}
