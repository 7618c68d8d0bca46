// Extraction by walking a fuzzed volume stream into a sandbox folder on
// tmpfs. Archive paths are outside input: after every run the folders around
// the sandbox are checked to hold nothing but the expected levels, a sibling
// canary folder must stay empty and the sandbox may hold only plain files
// and folders, and no temporary file. Any escape aborts. The sandbox
// is emptied between runs.
//
// Layout (per process): <tmp>/qor_fuzz_extract_<pid>/up1/up2/{sandbox,canary}.
// A path that climbs out of the sandbox by one to three levels lands in one
// of the checked folders.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "content/extract/unpacker.h"
#include "content/volume_records.h"
#include "foundation/binary_buffer.h"
#include "fuzz/fuzz_input_file.h"
#include "testkit/memory_stream.h"

namespace {

namespace fs = std::filesystem;

struct SSandbox {
  fs::path base;     // the per-process folder
  fs::path up1;      // base/up1
  fs::path up2;      // base/up1/up2
  fs::path sandbox;  // up2/sandbox
  fs::path canary;   // up2/canary
};

[[noreturn]] void Escape(const fs::path& what) {
  std::fprintf(stderr, "extract fuzz: entry outside the sandbox: %s\n", what.c_str());
  std::abort();
}

constexpr const char* kFolderPrefix = "qor_fuzz_extract_";

const SSandbox& Sandbox() {
  static const SSandbox box = [] {
    SSandbox b;
    b.base = fuzz::ScratchFolder(kFolderPrefix);
    b.up1 = b.base / "up1";
    b.up2 = b.up1 / "up2";
    b.sandbox = b.up2 / "sandbox";
    b.canary = b.up2 / "canary";
    std::error_code ec;
    if (!fs::create_directories(b.sandbox, ec) || !fs::create_directories(b.canary, ec)) Escape(b.base);
    return b;
  }();
  return box;
}

// Every entry of folder must be one of the names allowed (folders).
void CheckOnly(const fs::path& folder, const char* a, const char* b) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name != a && (b == nullptr || name != b)) Escape(e.path());
    if (!e.is_directory(ec) || e.is_symlink(ec)) Escape(e.path());
  }
  if (ec) Escape(folder);
}

// True when name begins like one of the extraction's temporary names.
bool InTempFamily(const std::string& name) {
  for (const char16_t* temp : {kFileTempName, kVolumeTempFileName}) {
    const std::u16string wide(temp);
    const std::string stem(wide.begin(), wide.begin() + std::ptrdiff_t(wide.find(u'.')));
    if (name.compare(0, stem.size(), stem) == 0) return true;
  }
  return false;
}

// True when the input holds name as UTF-16LE text: a device file of that
// name may then have been extracted.
bool InputNames(const uint8_t* data, size_t size, const std::u16string& name) {
  std::string wide;
  for (const char16_t c : name) wide += {char(c & 0xFF), char(c >> 8)};
  return std::string_view(reinterpret_cast<const char*>(data), size).find(wide) != std::string_view::npos;
}

void CheckSandbox(const SSandbox& box, const uint8_t* data, size_t size) {
  std::error_code ec;
  CheckOnly(box.base, "up1", nullptr);
  CheckOnly(box.up1, "up2", nullptr);
  CheckOnly(box.up2, "sandbox", "canary");
  if (!fs::is_empty(box.canary, ec) || ec) Escape(box.canary);
  for (fs::recursive_directory_iterator it(box.sandbox, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status s = it->symlink_status(ec);
    if (s.type() != fs::file_type::regular && s.type() != fs::file_type::directory) Escape(it->path());
    // Temporary files are moved into place or removed; a file of such a
    // name is left only when the input carries it.
    const fs::path name = it->path().filename();
    if (InTempFamily(name.string()) && !InputNames(data, size, name.u16string())) Escape(it->path());
  }
  if (ec) Escape(box.sandbox);
}

std::u16string Wide(const fs::path& path) {
  const std::string narrow = path.string();  // ASCII by construction
  return std::u16string(narrow.begin(), narrow.end());
}

bool AddOrder(CUnpacker::CExtractOrders& orders, const char16_t* source, const std::u16string& target) {
  CUnpacker::SExtractFileInfo order;
  order.source = source;
  order.target = target.c_str();
  return orders.Add(order) >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SSandbox& box = Sandbox();
  const std::u16string sandbox = Wide(box.sandbox);
  // A file order, a folder order and everything; the first that contains a
  // record's path wins.
  CUnpacker::CExtractOrders orders;
  if (!AddOrder(orders, u"\\Windows\\one.dat", sandbox + u"/single.dat") ||
      !AddOrder(orders, u"\\Windows", sandbox + u"/win") || !AddOrder(orders, u"\\", sandbox + u"/all"))
    return 0;
  CUnpacker unpacker;
  testkit::CMemoryStream stream(data, uint32_t(size));
  unpacker.ExtractVolumeStream(&stream, orders);
  // The in-memory pass over the same records.
  CJyxBinaryBuffer image;
  CUnpacker::CVolumeOrders volumes;
  CUnpacker::SExtractVolumeInfo volume;
  volume.path = u"\\pim.vol";
  volume.buffer = &image;
  if (volumes.Add(volume) >= 0) {
    testkit::CMemoryStream again(data, uint32_t(size));
    unpacker.ScanVolumeFiles(&again, volumes);
  }
  CheckSandbox(box, data, size);
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(box.sandbox, ec)) fs::remove_all(e.path(), ec);
  return 0;
}
