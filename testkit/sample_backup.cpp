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
  b.EndDirectory(3);
}

void AddRegistry(CBackupBuilder& b) {
  // The subkey "Counter" shares its name with a value of its parent key.
  b.AddRegistryKey(5, 0x80000002u, u"Software\\Velmora", u"",
                   {{u"Language", 1, {u'e', 0, u'n', 0, 0, 0}}, {u"Counter", 4, {7, 0, 0, 0}}}, {u"Counter"});
  b.AddRegistryKey(5, 0x80000002u, u"Software\\Velmora\\Counter", u"", {{u"Step", 4, {1, 0, 0, 0}}});
  b.AddRegistryKey(5, 0x80000001u, u"ControlPanel\\Owner", u"", {{u"Name", 1, {u'Q', 0, 0, 0}}});
}

}  // namespace

std::vector<uint8_t> BuildSampleBackup(const SSampleBackupOptions& options) {
  CBackupBuilder b;
  for (uint32_t stream : {2u, 3u, 5u}) {
    if (!options.itemIndex) b.SetIndexMode(stream, EIndexMode::None);
    SStreamOptions storage;
    storage.compression = ECompression::Zlib;
    storage.encrypt = !options.password.empty();
    b.SetStreamOptions(stream, storage);
  }
  const uint32_t complete = options.volumesIncomplete ? 0 : 1;
  if (!options.cemailVolume.empty()) b.AddVolumeFile(2, u"\\cemail.vol", options.cemailVolume, complete);
  if (!options.pimVolume.empty()) b.AddVolumeFile(3, u"\\pim.vol", options.pimVolume, complete);
  AddFiles(b, options);
  AddRegistry(b);
  CArchiveWriter writer;
  SMetainformation meta;
  meta.device.osMajor = options.osMajor;
  meta.device.deviceName = u"Pocket Handheld";
  if (!options.password.empty()) {
    writer.SetPassword(options.password);
    meta.encrypted = true;
  }
  meta.contentFlags[17] = !options.comment.empty();  // the comment flag
  b.AddTo(writer, meta);
  if (!options.comment.empty()) writer.SetComment(options.comment);
  return writer.Build().bytes;
}

void UseStandardPimAndMessages(SSampleBackupOptions& options) {
  options.cemailVolume = BuildStandardSmsVolume();
  options.pimVolume = BuildPimVolume(StandardPimTables());
}

}  // namespace testkit
