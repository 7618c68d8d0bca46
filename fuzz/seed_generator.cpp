// Writes the seed corpora of the fuzz targets: small valid inputs of every
// format made by the testkit builders, one folder per target below the
// folder given as the only argument. Run at build time; nothing binary is
// kept in the repository.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/stream_ids.h"
#include "fuzz/fuzz_download_script.h"
#include "fuzz/seeds_sync.h"
#include "testkit/archive_writer.h"
#include "testkit/backup_builder.h"
#include "testkit/cedb_builder.h"
#include "testkit/edb_builder.h"
#include "testkit/lz77_encoder.h"
#include "testkit/pim_fixture.h"
#include "testkit/sms_fixture.h"
#include "testkit/volume_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Writes each unit low byte first, so U+20AC becomes AC 20. With nul set, two zero bytes follow as
// the terminator; callers that store a count or a bare text file pass false.
Bytes Utf16(const std::u16string& text, bool nul) {
  Bytes out;
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  if (nul) out.insert(out.end(), {0, 0});
  return out;
}

// The result depends on n alone, so every run writes the same seeds. The literal has 30
// characters, so the index modulo 30 never reaches its terminating NUL; changing the text means
// changing the 30 as well.
Bytes Pattern(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t("seed text for the fuzz corpus "[i % 30]);
  return out;
}

// Makes the target's folder on first use and replaces a file of the same name, so the generator
// can run again over an old corpus. The error code of the folder call is not looked at, because a
// folder that could not be made shows up as a stream that fails to open.
bool Save(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// A backup with files, a registry key, a card and its index streams.
testkit::CBackupBuilder SampleBackup() {
  // Three seed groups share this backup: archive, items_list and extract. It fills four streams,
  // volumes 4, 5 and 3 and the card's 11, and IndexSeeds lists the same four by hand, so a stream
  // added here reaches that target only when it is added there too.
  testkit::CBackupBuilder backup;
  backup.BeginDirectory(STREAM_ID_VOLUME_4, u"\\My Documents");
  backup.AddFile(STREAM_ID_VOLUME_4, u"note.txt", Pattern(300));
  backup.AddSubdirectory(STREAM_ID_VOLUME_4, u"Sub");
  backup.EndDirectory(STREAM_ID_VOLUME_4);
  backup.AddSingleFile(STREAM_ID_VOLUME_4, u"\\Windows", u"one.dat", Pattern(40));
  // The data follows the value types: type 1 holds UTF-16 text with its terminator, type 4 holds
  // four bytes, low byte first, here the number 7.
  backup.AddRegistryKey(STREAM_ID_VOLUME_5, 0x80000002u, u"Software\\Test", u"",
                        {{u"Name", 1, Utf16(u"value", true)}, {u"Count", 4, {7, 0, 0, 0}}}, {u"Child"});
  backup.AddVolumeFile(STREAM_ID_VOLUME_3, u"\\pim.vol", Pattern(200));
  backup.AddCard(u"Storage Card", 11, 264);
  // The card's directory goes into stream 11, the id given to AddCard just before; the two must
  // stay equal.
  backup.BeginDirectory(11, u"\\Storage Card");
  backup.AddFile(11, u"card.bin", Pattern(64));
  backup.EndDirectory(11);
  return backup;
}

// Writes one archive for each row of the table, all holding the same 3000 bytes, and then one
// holding the whole sample backup, whose streams take the writer's defaults.
bool ArchiveSeeds(const fs::path& out) {
  bool ok = true;
  struct SVariant {
    const char* name;
    uint32_t version;
    testkit::ECompression compression;
    bool encrypt;
    bool chunked;
  };
  const SVariant variants[] = {
      {"v2_zlib", 2, testkit::ECompression::Zlib, false, false},
      {"v2_bzip2_aes", 2, testkit::ECompression::Bzip2, true, false},
      {"v2_plain", 2, testkit::ECompression::None, false, false},
      {"v1_plain", 1, testkit::ECompression::None, false, false},
      {"v1_chunked", 1, testkit::ECompression::None, false, true},
  };
  for (const SVariant& v : variants) {
    testkit::CArchiveWriter writer;
    writer.SetVersion(v.version);
    writer.SetPassword(u"fuzz");
    testkit::SV1Options v1;
    v1.chunked = v.chunked;
    writer.SetV1Options(v1);
    testkit::SStreamOptions options;
    options.compression = v.compression;
    options.encrypt = v.encrypt;
    // The interval is 1024 bytes and the stream 3000, so the data runs past two intervals and ends
    // inside a third.
    options.checkpointInterval = 0x400;
    options.writeSize = 0x100;
    // The list has an empty chunk between two filled ones, so a reader meets a chunk of length
    // zero in mid-stream.
    if (v.version == 1 && v.chunked) options.chunkSizes = {100, 0, 300};
    testkit::SMetainformation meta;
    // Version 1 gives 0, Bzip2 gives 1, and the rest give 2. The uncompressed version 2 archive
    // therefore carries 2 as well, the same as Zlib.
    meta.method = v.version == 1 ? 0 : (v.compression == testkit::ECompression::Bzip2 ? 1 : 2);
    meta.encrypted = v.encrypt;
    writer.SetMetainformation(meta);
    writer.AddStream(STREAM_ID_VOLUME_4, Pattern(3000), options);
    writer.SetComment(u"a comment", options);
    // Save stands before ok so that it runs even after an earlier failure; with the operands
    // swapped, the first failed file would keep the later ones from being written.
    ok = Save(out / "archive", v.name, writer.Build().bytes) && ok;
  }
  testkit::CArchiveWriter full;
  full.SetPassword(u"fuzz");
  SampleBackup().AddTo(full);
  ok = Save(out / "archive", "backup", full.Build().bytes) && ok;
  return ok;
}

bool IndexSeeds(const fs::path& out) {
  testkit::CBackupBuilder backup = SampleBackup();
  bool ok = true;
  // The items-list target takes a selector byte before the stream.
  const uint32_t streams[] = {STREAM_ID_VOLUME_4, STREAM_ID_VOLUME_5, STREAM_ID_VOLUME_3, 11};
  // n serves as selector byte and as file number in the first loop, giving index0 to index3 with
  // selectors 0 to 3. It must be read into the seed before the n++ in the file name.
  int n = 0;
  for (uint32_t s : streams) {
    Bytes seed = {uint8_t(n)};
    Bytes index = backup.IndexBytes(s);
    seed.insert(seed.end(), index.begin(), index.end());
    ok = Save(out / "items_list", "index" + std::to_string(n++), seed) && ok;
  }
  // These two differ only in the index mode. Their selector stays at 2 while the numbering goes
  // on, so they become index4 and index5.
  for (auto mode : {testkit::EIndexMode::NoPositionsLiBG, testkit::EIndexMode::NoPositionsLiB2}) {
    testkit::CBackupBuilder other;
    other.SetIndexMode(STREAM_ID_VOLUME_4, mode);
    other.BeginDirectory(STREAM_ID_VOLUME_4, u"\\Temp");
    other.AddFile(STREAM_ID_VOLUME_4, u"a.txt", Pattern(10));
    other.EndDirectory(STREAM_ID_VOLUME_4);
    Bytes seed = {2};
    Bytes index = other.IndexBytes(STREAM_ID_VOLUME_4);
    seed.insert(seed.end(), index.begin(), index.end());
    ok = Save(out / "items_list", "index" + std::to_string(n++), seed) && ok;
  }
  // One file whose 140-character name is longer than the loader reads in one
  // piece with what follows it.
  testkit::CBackupBuilder longName;
  longName.BeginDirectory(STREAM_ID_VOLUME_4, u"\\My Documents");
  longName.AddFile(STREAM_ID_VOLUME_4, std::u16string(136, u'n') + u".txt", Pattern(10));
  longName.EndDirectory(STREAM_ID_VOLUME_4);
  Bytes seed = {2};
  Bytes index = longName.IndexBytes(STREAM_ID_VOLUME_4);
  seed.insert(seed.end(), index.begin(), index.end());
  ok = Save(out / "items_list", "long_name", seed) && ok;
  // The card list is taken from a finished archive: the backup is added to a writer, and the
  // stream with the flash card id is saved as stored there.
  testkit::CArchiveWriter writer;
  backup.AddTo(writer);
  for (const testkit::SStreamLayout& s : writer.Build().streams) {
    if (s.id == STREAM_ID_FLASH_CARDS) ok = Save(out / "flash_cards", "cards", s.stored) && ok;
  }
  return ok;
}

bool CeDbSeeds(const fs::path& out) {
  testkit::CCeDbBuilder builder;
  int db = builder.AddDatabase(u"Contacts", 0x10);
  // The same three values go into all three records below, so the records differ only in how they
  // are coded. Keys ending in 001F hold terminated UTF-16 text, 0013 four bytes and 0041 plain
  // bytes.
  std::vector<testkit::SCeDbValue> values = {{0x0001001F, Utf16(u"Alice Example", true)},
                                             {0x00020013, {1, 2, 3, 4}},
                                             {0x00030041, Pattern(20)}};
  builder.AddRecord(db, values, {testkit::ECeDbCoding::kStored}, 0x11);
  builder.AddRecord(db, values, {testkit::ECeDbCoding::kCompressed}, 0x12);
  // The split coding names one form for each of the two parts. This record pairs a compressed part
  // with an empty one, and the mail record below pairs a raw part with a compressed one.
  builder.AddRecord(db, values, {testkit::ECeDbCoding::kSplitText, testkit::ECeDbPart::kCompressed,
                                 testkit::ECeDbPart::kEmpty}, 0x13);
  int mail = builder.AddDatabase(u"Messages", 0x20);
  builder.AddRecord(mail, {{0x0004001F, Utf16(u"Subject line", true)}},
                    {testkit::ECeDbCoding::kSplitText, testkit::ECeDbPart::kRaw, testkit::ECeDbPart::kCompressed}, 0x21);
  return Save(out / "cedb", "volume", builder.Build());
}

bool EdbSeeds(const fs::path& out) {
  bool ok = true;
  // Both passes build the same table and records; only the flag value given to AddTable changes, 0
  // for the plain file and 4 for the compressed one.
  for (int compressed = 0; compressed < 2; ++compressed) {
    testkit::CEdbBuilder builder;
    const std::vector<testkit::SEdbColumn> columns = {{0x00010013, 4, 0, 0, u"n"}, {0x0002001F, 11, 1, 0, u"s"}};
    int t = builder.AddTable(u"Appointments", compressed ? 4 : 0, columns);
    builder.SetMaxPiece(600);
    // The texts have 400, 800 and 1200 units, which is 800, 1600 and 2400 bytes, so the larger
    // ones exceed the piece limit of 600 in either measure. The cells stand in the order of the
    // columns, number first.
    for (uint8_t i = 1; i <= 3; ++i) {
      builder.AddRecord(t, {testkit::SEdbCell{false, {i, 0, 0, 0}, false},
                            testkit::SEdbCell{false, Utf16(std::u16string(400 * i, u'x'), false), false}});
    }
    ok = Save(out / "edb", compressed ? "compressed" : "plain", builder.Build()) && ok;
  }
  return ok;
}

bool Lz77Seeds(const fs::path& out) {
  bool ok = true;
  for (size_t n : {size_t(64), size_t(1000), size_t(20000)}) {
    Bytes plain = Pattern(n);
    Bytes coded = testkit::EncodeLz77(plain);
    // The first two bytes hold the plain size less one, low byte first: 1000 gives 999, or E7 03,
    // and 20000 gives 19999, or 1F 4E. Stored this way, sizes from 1 to 65536 fit in 16 bits.
    Bytes seed = {uint8_t(n - 1), uint8_t((n - 1) >> 8)};
    seed.insert(seed.end(), coded.begin(), coded.end());
    ok = Save(out / "lz77", "lz77_" + std::to_string(n), seed) && ok;
  }
  return ok;
}

bool LanguageSeeds(const fs::path& out) {
  // The lines cover a comment, format placeholders and an escaped bar that belongs to the text
  // instead of separating it. The last line ends in a bare LF, the others in CR LF.
  const std::string utf8 =
      "; comment\r\nOpen|Oeffnen\r\nFile %s of %d|Datei %s von %d\r\nEscaped \\| bar|Mit \\| Strich\n";
  // FF FE is the byte order mark of little-endian UTF-16, matching the byte order Utf16 writes.
  Bytes utf16 = {0xFF, 0xFE};
  Bytes body = Utf16(u"Save|Speichern\r\nClose %d|Schlie\u00dfen %d\r\n", false);
  utf16.insert(utf16.end(), body.begin(), body.end());
  return Save(out / "language", "utf8", Bytes(utf8.begin(), utf8.end())) &&
         Save(out / "language", "utf16", utf16);
}


bool PimSeeds(const fs::path& out) {
  bool ok = Save(out / "pim", "standard", testkit::BuildPimVolume(testkit::StandardPimTables()));
  // One table per volume as well: small inputs reach each loader quickly.
  int n = 0;
  for (const testkit::SPimTable& table : testkit::StandardPimTables()) {
    ok = Save(out / "pim", "table" + std::to_string(n++), testkit::BuildPimVolume({table})) && ok;
  }
  return ok;
}

bool SmsSeeds(const fs::path& out) {
  bool ok = Save(out / "sms", "standard", testkit::BuildStandardSmsVolume());
  testkit::CSmsVolumeBuilder small;
  const uint32_t account = small.AddAccount(0x10, u"SMS");
  // Each call returns the id the next one needs, so account, root and inbox must be made in this
  // order; the root has parent 0.
  const uint32_t root = small.AddFolder(0x11, account, 0, u"IPM.Root");
  const uint32_t inbox = small.AddFolder(0x12, account, root, u"Inbox");
  testkit::SSmsMessage in;
  // The line break matters: the message target aborts when a display text keeps a unit below 32,
  // and this text gives it a CR and an LF to deal with.
  in.text = u"Hello\r\nthere";
  in.address = u"+49 123";
  in.sent = 0x01D1000000000000ull;
  small.AddMessage(0x20, account, inbox, in);
  testkit::SSmsMessage sent;
  // This message leaves address and time at their defaults and brings its recipient in a separate
  // block, the other way a phone number can arrive.
  sent.text = u"Reply";
  sent.flags = 0x20;
  small.AddMessage(0x21, account, inbox, sent, testkit::SmsRecipientBlock(u"Bob", u"+49 456"));
  return Save(out / "sms", "small", small.Build()) && ok;
}

bool ExtractSeeds(const fs::path& out) {
  testkit::CVolumeWriter w;
  testkit::SFindData folder;
  // 0x10 is the Windows directory attribute. The entry marked with it has no data, and its
  // contents follow in a directory section of their own.
  folder.attributes = 0x10;
  w.BeginDirectory(u"\\Windows");
  w.FileEntry({}, u"a.txt", Pattern(5));
  w.FileEntry(folder, u"sub", {});
  w.EndDirectory();
  w.BeginDirectory(u"\\Windows\\sub");
  w.DirectoryNote(u"note");
  w.FileEntry({}, u"c.txt", Pattern(3));
  w.EndDirectory();
  w.SingleFile(u"\\Windows", {}, u"one.dat", Pattern(7));
  w.SingleFile(u"\\", {}, u"root.txt", Pattern(4));
  w.VolumeFile(u"\\pim.vol", Pattern(9));
  w.VolumeFile(u"\\My Documents\\mail.vol", Pattern(6), 0);
  w.RegKey(0x80000001u, u"Software", u"", {{u"v", 4, {1, 0, 0, 0}}}, true);
  w.Database(u"db", 1, 8);
  w.Blob(4);
  w.End();
  bool ok = Save(out / "extract", "walk", w.Bytes());
  // Names a sandbox must hold off, in the spellings a device might store.
  testkit::CVolumeWriter bad;
  // The climbing parts stand in a different place each time: here in the directory path, then in
  // file and folder entry names, in a single file's folder and in a volume path.
  bad.BeginDirectory(u"\\Windows\\..\\..");
  bad.FileEntry({}, u"up.txt", Pattern(2));
  bad.EndDirectory();
  bad.BeginDirectory(u"\\Temp");
  bad.FileEntry({}, u"..", Pattern(2));
  bad.FileEntry({}, u"../../canary/x", Pattern(2));
  bad.FileEntry(folder, u"..\\..", {});
  bad.EndDirectory();
  bad.SingleFile(u"\\Windows\\one.dat\\..", {}, u"x", Pattern(2));
  bad.VolumeFile(u"\\..\\..\\canary\\v.vol", Pattern(3));
  bad.End();
  ok = Save(out / "extract", "escapes", bad.Bytes()) && ok;
  return Save(out / "extract", "backup", SampleBackup().VolumeBytes(STREAM_ID_VOLUME_4)) && ok;
}

// A FormatRegValue input: selector 0, u32 type, name units, name, data.
Bytes RegValueSeed(uint32_t type, const std::u16string& name, const Bytes& data) {
  // The name length counts units, not bytes, and fits one byte, so names may have at most 255
  // units. "Count" with four data bytes gives six header bytes, ten of name and four of data, 20
  // in all. The data has no length field and comes last.
  Bytes seed = {0, uint8_t(type), uint8_t(type >> 8), uint8_t(type >> 16), uint8_t(type >> 24), uint8_t(name.size())};
  Bytes units = Utf16(name, false);
  seed.insert(seed.end(), units.begin(), units.end());
  seed.insert(seed.end(), data.begin(), data.end());
  return seed;
}

bool RegFormatSeeds(const fs::path& out) {
  bool ok = Save(out / "reg_format", "string", RegValueSeed(1, u"Name", Utf16(u"C:\\Path \"q\"", true)));
  ok = Save(out / "reg_format", "string_crlf", RegValueSeed(1, u"", Utf16(u"two\r\nlines", true))) && ok;
  ok = Save(out / "reg_format", "dword", RegValueSeed(4, u"Count", {7, 0, 0, 1})) && ok;
  ok = Save(out / "reg_format", "binary", RegValueSeed(3, u"Bin", Pattern(60))) && ok;
  // The explicit length 4 is needed because the literal contains NULs and would otherwise end
  // after "a". With the terminator Utf16 adds, the list is a, 0, b, 0, 0, closed by a double NUL.
  ok = Save(out / "reg_format", "multi", RegValueSeed(7, u"Multi", Utf16(std::u16string(u"a\0b\0", 4), true))) && ok;
  testkit::CVolumeWriter w;
  // The values include an unnamed one, a text with a line break, and a type that does not fit in
  // 16 bits. The keys after it add a quote and a backslash in a value name and a line break in a
  // key name.
  w.RegKey(0x80000002u, u"Software\\Test", u"class",
           {{u"Name", 1, Utf16(u"value", true)}, {u"", 1, Utf16(u"default", true)}, {u"Count", 4, {7, 0, 0, 0}},
            {u"Bin", 3, Pattern(30)}, {u"Lines", 1, Utf16(u"a\r\nb", true)}, {u"Big", 0x20000, {1, 2}}},
           true);
  w.RegKey(0x80000002u, u"Software\\Test\\Child", u"", {{u"q\"uote\\", 2, Utf16(u"%PATH%", true)}});
  w.RegKey(0x80000001u, u"Bad\r\nKey", u"", {{u"x", 4, {1, 0, 0, 0}}});
  w.AbsentRegKey(0x80000000u, u".txt");
  w.End();
  Bytes tree = {1};
  tree.insert(tree.end(), w.Bytes().begin(), w.Bytes().end());
  return Save(out / "reg_format", "tree", tree) && ok;
}

bool TextEncodeSeeds(const fs::path& out) {
  // Byte 0: bit 0 picks one unit per byte; the rest is the header's used count.
  const std::string ascii = "Meeting; room 4, \"big\" one\r\nline two\\ =?end \t";
  // The byte is 19: bit 0 is set for one unit per byte, and 19 >> 1 gives a used count of 9. The
  // "=?" and the line break keep the header check off its plain path.
  Bytes bytewise = {1 | (9 << 1)};
  bytewise.insert(bytewise.end(), ascii.begin(), ascii.end());
  bool ok = Save(out / "text_encode", "ascii", bytewise);
  const std::u16string wide = u"Gr\u00fc\u00dfe aus K\u00f6ln \u20ac \U0001F600 \xd800 x\uffffsecond;part\r\n"
                              u"long text that has to be folded and cut into several encoded words somewhere";
  Bytes utf16 = {uint8_t(6 << 1)};
  Bytes units = Utf16(wide, false);
  utf16.insert(utf16.end(), units.begin(), units.end());
  ok = Save(out / "text_encode", "utf16", utf16) && ok;
  // One zero byte gives an empty text with a used count of 0; a file of no bytes would make the
  // target return before any check.
  return Save(out / "text_encode", "empty", {0}) && ok;
}

}  // namespace

// Segments of every codec, with and without AES: one header byte, the
// logical size, the stored bytes.
bool SegmentSeeds(const fs::path& out) {
  bool ok = true;
  const Bytes plain = Pattern(5000);
  for (int kind = 0; kind < 4; ++kind) {
    // Bit 0 of kind picks Bzip2 over Zlib and bit 1 adds AES, so 3 is Bzip2 with AES. Encryption
    // comes second and covers the compressed bytes.
    Bytes segment = kind & 1 ? testkit::CompressBzip2(plain) : testkit::CompressZlib(plain);
    if (kind & 2) segment = testkit::EncryptAes(segment, u"fuzz");
    // The size is that of the plain data, in three bytes, low byte first: 5000 is 88 13 00. The
    // top byte is fixed at 0, which holds only while the plain data stays below 65536 bytes.
    Bytes seed = {uint8_t(kind), uint8_t(plain.size()), uint8_t(plain.size() >> 8), 0};
    seed.insert(seed.end(), segment.begin(), segment.end());
    ok = Save(out / "segment", "segment" + std::to_string(kind), seed) && ok;
  }
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  fs::path out = argv[1];
  // The groups run left to right and stop at the first that fails, so one failure leaves the later
  // folders unwritten. The download seeds below run in either case.
  bool ok = ArchiveSeeds(out) && SegmentSeeds(out) && IndexSeeds(out) && CeDbSeeds(out) && EdbSeeds(out) && Lz77Seeds(out) &&
            LanguageSeeds(out) && PimSeeds(out) && SmsSeeds(out) && ExtractSeeds(out) && RegFormatSeeds(out) &&
            TextEncodeSeeds(out) && SyncSeeds(out);
  ok = WriteDownloadSeeds(out.string()) && ok;
  if (!ok) std::fprintf(stderr, "seed generator: could not write every seed below %s\n", argv[1]);
  // The exit status is 0 when all was written, 1 when a seed failed and 2 for a wrong argument
  // count, so a calling build step can tell them apart.
  return ok ? 0 : 1;
}
