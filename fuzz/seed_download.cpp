// The download target's seeds: the download tests' cases as scripts
// (fuzz_download_script.h).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_download_script.h"

namespace {

namespace fs = std::filesystem;

// Indices into kDownloadAddresses and kDownloadNames.
constexpr uint8_t kPkg = 0, kOther = 2, kFolderOnly = 3, kIni = 7;
constexpr uint8_t kNamePkg = 0, kNameEvil = 2, kNameIni = 13;

SDownloadOpen Whole(uint8_t length = 1) {
  SDownloadOpen open;
  open.length = length;
  return open;
}

// A script of one item fetching one file, up to the connection made.
CDownloadScript OneFile(uint8_t address, uint16_t length, EDownloadRow row) {
  CDownloadScript script;
  script.Byte(0).Item(address).File(length, row).Word(0).Connect(true);
  return script;
}

// Reads the whole of a file of size bytes in pieces, then its end.
CDownloadScript& ReadAll(CDownloadScript& script, uint16_t size) {
  for (uint16_t done = 0; done < size; done = uint16_t(done + 700)) script.Read(kReadData, 699);
  return script.Read(kReadEnds);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  CDownloadScript whole = OneFile(kPkg, 1000, EDownloadRow::kRight);
  seeds.emplace_back("whole", ReadAll(whole.Open(Whole()), 1000).Bytes());

  // A name from the server, and an ini file without a length.
  CDownloadScript named;
  SDownloadOpen byName = Whole(2);
  byName.disposition = 1;
  SDownloadOpen iniOpen = Whole(0);
  iniOpen.disposition = 3;
  named.Byte(0).Item(kOther, kIni).File(500, EDownloadRow::kRight).File(92, EDownloadRow::kRight);
  named.Word(0).Connect(true).Open(byName, kNamePkg);
  ReadAll(named, 500).Open(iniOpen, kNameIni);
  seeds.emplace_back("named_with_ini", ReadAll(named, 92).Bytes());

  CDownloadScript missing = OneFile(kPkg, 100, EDownloadRow::kRight);
  for (int i = 0; i < 5; ++i) missing.OpenFails();
  seeds.emplace_back("missing_ignored", missing.Ask(2).Bytes());

  // Five failed reads, Retry, and the rest by a Range request.
  CDownloadScript resumed = OneFile(kOther, 1500, EDownloadRow::kRight);
  resumed.Open(Whole()).Read(kReadData, 599);
  for (int i = 0; i < 5; ++i) resumed.Read(kReadFails);
  SDownloadOpen rest = Whole();
  rest.status = 1;
  rest.range = 1;
  seeds.emplace_back("resumed", ReadAll(resumed.Ask(1).Open(rest), 900).Bytes());

  // A server that answers nothing: asked about at once, Retry; then one
  // that stops sending halfway, Retry, and the rest by a Range request.
  CDownloadScript stalled = OneFile(kOther, 1400, EDownloadRow::kRight);
  stalled.OpenStalls().Ask(1).Open(Whole()).Read(kReadData, 699).Read(kReadStalls);
  seeds.emplace_back("stalled", ReadAll(stalled.Ask(1).Open(rest), 700).Bytes());

  CDownloadScript damaged = OneFile(kPkg, 800, EDownloadRow::kWrongDigest);
  seeds.emplace_back("damaged", ReadAll(damaged.Open(Whole()), 800).Bytes());

  // No length and 3000 bytes more than the file, which the build knows shorter.
  CDownloadScript tooLong = OneFile(kPkg, 1200, EDownloadRow::kShorter);
  SDownloadOpen unannounced = Whole(0);
  unannounced.extra = 0;
  seeds.emplace_back("too_long", ReadAll(tooLong.Open(unannounced).Word(3000), 1200).Bytes());

  CDownloadScript hostile = OneFile(kFolderOnly, 300, EDownloadRow::kRight);
  SDownloadOpen evil = Whole();
  evil.disposition = 1;
  seeds.emplace_back("hostile_name", ReadAll(hostile.Open(evil, kNameEvil), 300).Bytes());

  // Cancel while the second item's body comes, the first one whole.
  CDownloadScript cancel;
  cancel.Byte(1).Item(kPkg).Item(kIni).File(900, EDownloadRow::kRight).File(50, EDownloadRow::kRight);
  cancel.Word(9).Connect(true).Open(Whole());
  ReadAll(cancel, 900).Open(Whole());
  seeds.emplace_back("cancel", ReadAll(cancel, 50).Bytes());

  CDownloadScript offline;
  offline.Byte(0).Item(kPkg).File(10, EDownloadRow::kRight).Word(0);
  for (int i = 0; i < 5; ++i) offline.Connect(false);
  seeds.emplace_back("offline", offline.Ask(0).Bytes());
  return seeds;
}

}  // namespace

bool WriteDownloadSeeds(const std::string& out) {
  const fs::path folder = fs::path(out) / "download";
  std::error_code ec;
  fs::create_directories(folder, ec);
  bool ok = true;
  for (const auto& [name, bytes] : Seeds()) {
    std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ok = bool(file) && ok;
  }
  return ok;
}
