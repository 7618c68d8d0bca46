// The download run (setup/download_run.h) as it sees the server's answer
// through its seam: whether the session and each request open, each
// answer's status, Content-Length, Content-Range and Content-Disposition,
// the body's length and each read's result, the user's answers and a
// Cancel, all from the input (fuzz_download_script.h); the files are the
// test server's bodies and the build's rows give their digests and lengths.
//
// Beyond no crash it checks what the run promises, aborting otherwise:
// every file it creates is one safe name (MakeSafeDownloadName) in its
// item's folder, so nothing lands outside the folder and a refused name is
// never used, and no name is taken twice; no file ever holds more bytes
// than the build's length of it; every item left is whole and matches its
// row; nothing of a dropped item, or of a cancelled or abandoned run, stays
// on disk; and no item is dropped without the user being told (a refusal)
// or having given up (a question not answered Retry); and a server that
// stopped sending (a stalled request or read) gets the user's question
// before anything is asked of it again, not the four further tries that
// would each wait as long. The answer's lengths
// are never trusted for an allocation: libFuzzer's -malloc_limit_mb stops
// any that is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "foundation/wstr.h"
#include "fuzz/fuzz_download_script.h"
#include "setup/download_digests.h"
#include "setup/download_list.h"
#include "setup/download_run.h"
#include "setup/tests/memory_sink.h"

namespace {

constexpr char16_t kFolder[] = u"F\\";

#define DOWNLOAD_CHECK(condition)                                                  \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "download fuzz: %s (line %d)\n", #condition, __LINE__); \
      std::abort();                                                                \
    }                                                                              \
  } while (0)

// The script, front to back; an exhausted one reads zero and says so.
class CReader {
 public:
  CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Empty() const { return m_at >= m_size; }
  uint8_t Byte() { return Empty() ? 0 : m_data[m_at++]; }
  uint16_t Word() {
    const uint16_t low = Byte();
    return uint16_t(low | uint16_t(Byte()) << 8);
  }
  uint64_t Wide() {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= uint64_t(Byte()) << (8 * i);
    return value;
  }
  // A text of up to max units of one byte each.
  std::u16string Text(size_t max) {
    std::u16string text(Byte() % (max + 1), u' ');
    for (char16_t& c : text) c = char16_t(Byte());
    return text;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

std::u16string Number(uint64_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// The files the build knows, by address.
struct SFile {
  std::string body;
  bool hasRow = false;
};

// Set by a stall of the source and cleared by the user's answer: no
// request or read may come in between.
struct SStall {
  bool awaitingQuestion = false;
};

class CScriptSource : public IDownloadSource {
 public:
  CScriptSource(CReader& in, const std::map<std::u16string, SFile>& files, SStall& stall)
      : m_in(in), m_files(files), m_stall(stall) {}

  bool Connect() override { return m_in.Empty() || m_in.Byte() % 16 != 0; }
  bool Open(const std::u16string& address, uint64_t offset, SHttpAnswer& answer) override;
  EReadResult Read(uint8_t* buffer, size_t size, size_t& got) override;
  void CloseRequest() override { m_open = false; }
  void Pause() override {}

 private:
  void AnswerHeaders(uint64_t offset, uint64_t served, SHttpAnswer& answer);

  CReader& m_in;
  const std::map<std::u16string, SFile>& m_files;
  SStall& m_stall;
  bool m_open = false;
  const std::string* m_body = nullptr;
  uint64_t m_at = 0;   // the next byte served
  uint64_t m_end = 0;  // the end of what is served (the body, maybe more)
};

bool CScriptSource::Open(const std::u16string& address, uint64_t offset, SHttpAnswer& answer) {
  m_open = false;
  DOWNLOAD_CHECK(!m_stall.awaitingQuestion);
  const uint8_t opened = m_in.Byte();
  if (opened % 8 == 0) {
    answer.Stalled = opened % 16 == 8;
    m_stall.awaitingQuestion = answer.Stalled;
    return false;
  }
  static const uint32_t kStatus[] = {200, 206, 404, 500, 200};
  const uint8_t status = m_in.Byte() % 6;
  answer.Status = status < 5 ? kStatus[status] : m_in.Word();
  const auto found = m_files.find(address);
  static const std::string kNone;
  m_body = found != m_files.end() ? &found->second.body : &kNone;
  m_at = answer.Status == 206 && offset <= m_body->size() ? offset : 0;
  const uint8_t length = m_in.Byte();
  const uint8_t range = m_in.Byte();
  const uint8_t disposition = m_in.Byte();
  if (disposition % 4 == 1 || disposition % 4 == 3) {
    const std::u16string name = kDownloadNames[m_in.Byte() % kDownloadNameCount];
    answer.Disposition =
        (disposition % 4 == 1 ? u"attachment; filename=" : u"attachment; FILENAME=\"") + name;
  } else if (disposition % 4 == 2) {
    answer.Disposition = m_in.Text(64);
  }
  m_end = m_body->size();
  if (m_in.Byte() % 4 == 0) m_end += m_in.Word();
  switch (length % 5) {
    case 1:
      answer.Length = m_end - m_at;
      break;
    case 2:
      answer.Length = m_body->size();
      break;
    case 3:
      answer.Length = m_in.Wide();
      break;
    case 4:
      answer.Length = uint64_t(1) << 40;
      break;
    default:
      break;
  }
  answer.HasLength = length % 5 != 0 && answer.Length > 0;
  if (range % 4 == 1 || range % 4 == 2) {
    const uint64_t last = m_end > 0 ? m_end - 1 : 0;
    answer.ContentRange = u"bytes " + Number(m_at) + u"-" + Number(last) + u"/" +
                          (range % 4 == 1 ? Number(m_body->size()) : std::u16string(u"*"));
  } else if (range % 4 == 3) {
    answer.ContentRange = m_in.Text(40);
  }
  m_open = true;
  return true;
}

EReadResult CScriptSource::Read(uint8_t* buffer, size_t size, size_t& got) {
  got = 0;
  DOWNLOAD_CHECK(m_open);
  DOWNLOAD_CHECK(!m_stall.awaitingQuestion);
  if (m_in.Empty()) return EReadResult::kEnd;
  const uint8_t kind = m_in.Byte() % 10;
  if (kind == kReadFails) return EReadResult::kFailed;
  if (kind == kReadStalls) {
    m_stall.awaitingQuestion = true;
    return EReadResult::kStalled;
  }
  if (kind == kReadEnds || m_at >= m_end) return EReadResult::kEnd;
  const uint64_t wanted = 1 + m_in.Word() % size;
  got = size_t(wanted < m_end - m_at ? wanted : m_end - m_at);
  for (size_t i = 0; i < got; ++i, ++m_at) {
    buffer[i] = m_at < m_body->size() ? uint8_t((*m_body)[m_at]) : uint8_t(0xA5);
  }
  return EReadResult::kData;
}

// The files in memory, each write checked against the build's length, and
// the user's answers from the script.
class CCheckedSink : public setup_test::CMemorySink {
 public:
  CCheckedSink(CReader& in, const std::vector<SDownloadItem>& items, const std::vector<SDownloadDigest>& rows,
               uint16_t cancelAt, SStall& stall)
      : m_in(in), m_items(items), m_rows(rows), m_cancelAt(cancelAt), m_stall(stall) {}

  bool IsCancelled() override { return m_cancelAt != 0 && ++m_calls >= m_cancelAt; }
  EDownloadAnswer Ask(EDownloadQuestion question, const std::u16string&) override {
    Questions.push_back(question);
    m_stall.awaitingQuestion = false;
    const uint8_t answer = m_in.Byte() % 3;
    if (answer != 1) ++GaveUp;
    return answer == 1   ? EDownloadAnswer::kRetry
           : answer == 2 ? EDownloadAnswer::kIgnore
                         : EDownloadAnswer::kAbort;
  }
  void FileStarted(size_t index, bool first, const std::u16string& path, uint64_t length) override {
    DOWNLOAD_CHECK(index < m_items.size());
    const SDownloadItem& item = m_items[index];
    const SDownloadDigest* row = FindDownloadDigest(m_rows, first ? item.Address1 : item.Address2);
    // Only a file the build knows is begun.
    DOWNLOAD_CHECK(row != nullptr);
    m_bound = row->Length;
    CMemorySink::FileStarted(index, first, path, length);
  }
  bool CreateLocalFile(const std::u16string& path) override {
    const std::u16string folder = kFolder;
    DOWNLOAD_CHECK(path.compare(0, folder.size(), folder) == 0);
    const std::u16string name = path.substr(folder.size());
    std::u16string safe;
    DOWNLOAD_CHECK(MakeSafeDownloadName(name, safe) && safe == name);
    for (const auto& [other, bytes] : Files) DOWNLOAD_CHECK(JyxStrICmp(other.c_str(), path.c_str()) != 0);
    m_path = path;
    return CMemorySink::CreateLocalFile(path);
  }
  bool WriteLocalFile(const uint8_t* data, size_t size) override {
    const bool written = CMemorySink::WriteLocalFile(data, size);
    DOWNLOAD_CHECK(Files[m_path].size() <= m_bound);
    return written;
  }

  size_t GaveUp = 0;  // questions answered Abort or Ignore

 private:
  CReader& m_in;
  const std::vector<SDownloadItem>& m_items;
  const std::vector<SDownloadDigest>& m_rows;
  uint16_t m_cancelAt;
  SStall& m_stall;
  uint32_t m_calls = 0;
  uint64_t m_bound = 0;   // the build's length of the file begun last
  std::u16string m_path;  // the file created last
};

SSha256 DigestOf(const std::string& bytes) {
  CSha256 hash;
  hash.Add(bytes.data(), bytes.size());
  SSha256 digest{};
  DOWNLOAD_CHECK(hash.Finish(digest));
  return digest;
}

// The file of address: its body and the build's row (EDownloadRow).
void AddFile(CReader& in, const std::u16string& address, std::map<std::u16string, SFile>& files,
             std::vector<SDownloadDigest>& rows) {
  if (files.count(address)) return;
  SFile& file = files[address];
  file.body = setup_test::ServerBody(in.Word() % 2048);
  const EDownloadRow row = EDownloadRow(in.Byte() % kDownloadRowKinds);
  if (row == EDownloadRow::kNone) return;
  SDownloadDigest digest{address, DigestOf(file.body), file.body.size()};
  if (row == EDownloadRow::kWrongDigest) digest.Digest[0] ^= 1;
  if (row == EDownloadRow::kShorter) digest.Length /= 2;
  if (row == EDownloadRow::kLonger) digest.Length += 10;
  file.hasRow = true;
  rows.push_back(digest);
}

bool HasFileName(const std::u16string& path) {
  return !path.empty() && path.back() != u'\\';
}

// Every item left is whole and matches its row, and nothing else is on disk.
void CheckKept(const std::vector<SDownloadItem>& items, const std::vector<SDownloadDigest>& rows,
               const std::map<std::u16string, std::string>& files) {
  size_t kept = 0;
  for (const SDownloadItem& item : items) {
    for (const auto& [address, path] : {std::make_pair(&item.Address1, &item.LocalPath1),
                                        std::make_pair(&item.Address2, &item.LocalPath2)}) {
      if (address->empty()) continue;
      DOWNLOAD_CHECK(HasFileName(*path));
      const auto file = files.find(*path);
      DOWNLOAD_CHECK(file != files.end());
      const SDownloadDigest* row = FindDownloadDigest(rows, *address);
      DOWNLOAD_CHECK(row != nullptr && row->Length == file->second.size() &&
                     row->Digest == DigestOf(file->second));
      ++kept;
    }
  }
  DOWNLOAD_CHECK(files.size() == kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CReader in(data, size);
  std::vector<SDownloadItem> items(1 + in.Byte() % 3);
  for (SDownloadItem& item : items) {
    item.Address1 = kDownloadAddresses[in.Byte() % kDownloadAddressCount];
    item.LocalPath1 = kFolder;
    if (in.Byte() & 1) {
      item.Address2 = kDownloadAddresses[in.Byte() % kDownloadAddressCount];
      item.LocalPath2 = kFolder;
    }
    item.Name = item.Address1;
  }
  std::map<std::u16string, SFile> files;
  std::vector<SDownloadDigest> rows;
  for (const SDownloadItem& item : items) {
    AddFile(in, item.Address1, files, rows);
    if (!item.Address2.empty()) AddFile(in, item.Address2, files, rows);
  }
  const uint16_t cancelAt = in.Word();
  const size_t chosen = items.size();
  SStall stall;
  CScriptSource source(in, files, stall);
  CCheckedSink sink(in, items, rows, cancelAt, stall);
  const EDownloadsEnd end = RunDownloads(items, rows, source, sink);
  if (end != EDownloadsEnd::kDone) {
    // Cancelled, or no connection: nothing is kept.
    DOWNLOAD_CHECK(items.empty());
    DOWNLOAD_CHECK(sink.Files.empty());
    return 0;
  }
  CheckKept(items, rows, sink.Files);
  // Every item dropped was told or given up by the user.
  DOWNLOAD_CHECK(chosen - items.size() <= sink.Refusals.size() + sink.GaveUp);
  return 0;
}
