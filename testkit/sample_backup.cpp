// The sample backup of the viewer's tests and tools/viewer.

#include "testkit/sample_backup.h"

#include "testkit/archive_writer.h"
#include "testkit/backup_builder.h"
#include "testkit/pim_fixture.h"
#include "testkit/sms_fixture.h"

namespace testkit {

namespace {

std::vector<uint8_t> Text(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Directories are written one after another, not nested: "Photos" is named as a subdirectory while
// its parent is open and gets its own block once the parent has ended.
void AddFiles(CBackupBuilder& b, const SSampleBackupOptions& options) {
  b.BeginDirectory(3, u"\\My Documents");
  b.AddFile(3, u"notes.txt", Text("Shopping: milk, bread, coffee.\r\n"));
  b.AddFile(3, u"report.doc", std::vector<uint8_t>(3000, 0x41));
  b.AddSubdirectory(3, u"Photos");
  b.EndDirectory(3);
  b.BeginDirectory(3, u"\\My Documents\\Photos");
  b.AddFile(3, u"trip.jpg", std::vector<uint8_t>(20000, 0x5A));
  b.EndDirectory(3);
  b.BeginDirectory(3, u"\\Windows");
  b.AddFile(3, u"startup.ini", Text("[Startup]\r\nRun=1\r\n"));
  for (const auto& file : options.windowsFiles) b.AddFile(3, file.first, file.second);
  for (const std::u16string& name : options.absentWindowsFiles) b.AddFile(3, name, {}, false);
  // Goes straight to the index writer, so the volume stream gets no matching record.
  for (const std::u16string& name : options.indexedOnlyWindowsFiles)
    b.Index(3).File(name, FindDataBytes({}), 0);
  b.EndDirectory(3);
}

void AddRegistry(CBackupBuilder& b, const SSampleBackupOptions& options) {
  // The subkey "Counter" shares its name with a value of its parent key.
  b.AddRegistryKey(5, 0x80000002u, u"Software\\Velmora", u"",
                   {{u"Language", 1, {u'e', 0, u'n', 0, 0, 0}}, {u"Counter", 4, {7, 0, 0, 0}}}, {u"Counter"});
  b.AddRegistryKey(5, 0x80000002u, u"Software\\Velmora\\Counter", u"", {{u"Step", 4, {1, 0, 0, 0}}});
  const SRegValue name{u"Name", 1, {u'Q', 0, 0, 0}};
  if (!options.registryValueWithoutPosition) {
    b.AddRegistryKey(5, 0x80000001u, u"ControlPanel\\Owner", u"", {name});
    return;
  }
  // Taken before RegKey appends its record, because Size would afterwards lie past it. The index
  // gets the offset 4 bytes beyond the old end of the stream.
  const uint32_t key = b.Volume(5).Size() + 4;
  // Volume and index are written by hand here so that the key keeps its position while the value
  // "Name" gets 0.
  b.Volume(5).RegKey(0x80000001u, u"ControlPanel\\Owner", u"", {name}, true);
  b.Index(5).RegFolder(0x80000001u, u"ControlPanel\\Owner", key);
  b.Index(5).RegValue(u"Name", 0);
}

// A volume file (none for empty bytes); an unreadable one claims more bytes
// than its stream can hold.
void AddVolume(CBackupBuilder& b, uint32_t stream, const std::u16string& path,
               const std::vector<uint8_t>& bytes, uint32_t complete, bool unreadable) {
  // Without bytes nothing is written, so asking for an unreadable volume then has no effect.
  if (bytes.empty()) return;
  if (!unreadable) {
    b.AddVolumeFile(stream, path, bytes, complete);
    return;
  }
  // Only the volume record carries the false size 0x7FFFFFF0; the index entry below keeps the true
  // size and the position returned here.
  const uint32_t position = b.Volume(stream).VolumeFileWithSize(path, 0x7FFFFFF0u, bytes, complete);
  b.Index(stream).Volume(path, uint32_t(bytes.size()), position);
}

}  // namespace

std::vector<uint8_t> BuildSampleBackup(const SSampleBackupOptions& options) {
  CBackupBuilder b;
  for (uint32_t stream : {2u, 3u, 5u}) {
    // A missing index wins: indexWithoutPositions counts only while itemIndex is true.
    if (!options.itemIndex) b.SetIndexMode(stream, EIndexMode::None);
    if (options.itemIndex && options.indexWithoutPositions)
      b.SetIndexMode(stream, EIndexMode::NoPositionsLiBG);
    SStreamOptions storage;
    storage.compression = ECompression::Zlib;
    // The same test of the password decides the stream encryption here and the writer's password
    // and meta.encrypted below; the three have to agree.
    storage.encrypt = !options.password.empty();
    b.SetStreamOptions(stream, storage);
  }
  const uint32_t complete = options.volumesIncomplete ? 0 : 1;
  // The volume files go in ahead of the ordinary files, so "\pim.vol" precedes the directories in
  // stream 3.
  AddVolume(b, 2, u"\\cemail.vol", options.cemailVolume, complete, options.unreadableVolumeStream == 2);
  AddVolume(b, 3, u"\\pim.vol", options.pimVolume, complete, options.unreadableVolumeStream == 3);
  AddFiles(b, options);
  AddRegistry(b, options);
  CArchiveWriter writer;
  SMetainformation meta;
  meta.device.osMajor = options.osMajor;
  meta.device.deviceName = u"Pocket Handheld";
  if (!options.password.empty()) {
    writer.SetPassword(options.password);
    meta.encrypted = true;
  }
  // Set for a damaged comment too, so the metainformation still announces it.
  meta.contentFlags[17] = !options.comment.empty();  // the comment flag
  b.AddTo(writer, meta);
  if (!options.comment.empty() && !options.commentDamaged) writer.SetComment(options.comment);
  if (!options.comment.empty() && options.commentDamaged) {
    // u32 count, then fewer units than it says.
    std::vector<uint8_t> bytes = {0x00, 0x10, 0, 0};
    // The count above reads 4096, so the stream is short only while the comment has fewer units
    // than that. A comment of u"Hi" makes 8 bytes where the count calls for 8196.
    for (char16_t c : options.comment) {
      bytes.push_back(uint8_t(c));
      bytes.push_back(uint8_t(c >> 8));
    }
    writer.AddStream(270, bytes);
  }
  return writer.Build().bytes;
}

// Replaces both volumes, including any the caller had set, and leaves the other options as they
// are.
void UseStandardPimAndMessages(SSampleBackupOptions& options) {
  options.cemailVolume = BuildStandardSmsVolume();
  options.pimVolume = BuildPimVolume(StandardPimTables());
}

}  // namespace testkit
