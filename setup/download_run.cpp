#include "setup/download_run.h"

#include <vector>

#include "foundation/wstr.h"

namespace {

bool ParseNumber(const std::u16string& text, size_t& at, uint64_t& value) {
  const size_t begin = at;
  value = 0;
  while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && at - begin < 19) {
    value = value * 10 + static_cast<uint64_t>(text[at] - u'0');
    ++at;
  }
  return at > begin;
}

enum class EFileEnd { kDone, kFailed, kCancelled };

// The folder of a stored local path: the path of a file an earlier run
// downloaded names it too (names never hold a backslash).
std::u16string FolderOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// One file of one item.
class CFileDownload {
 public:
  CFileDownload(std::vector<SDownloadItem>& items, size_t index, bool first,
                const std::vector<SDownloadDigest>& digests, IDownloadSource& source, IDownloadSink& sink)
      : m_items(items), m_item(items[index]), m_index(index), m_first(first), m_digests(digests), m_source(source),
        m_sink(sink), m_address(first ? m_item.Address1 : m_item.Address2),
        m_path(FolderOf(first ? m_item.LocalPath1 : m_item.LocalPath2)) {}

  EFileEnd Run();

 private:
  // Opens the address from offset on, asking the user after every five
  // failed tries; false when the user gave up (or cancelled).
  bool OpenWithRetry(uint64_t offset, SHttpAnswer& answer);
  bool IsAcceptable(const SHttpAnswer& answer, uint64_t offset) const;
  // Whether a file already downloaded (an earlier item's, or this item's
  // package) has the local path path.
  bool IsPathTaken(const std::u16string& path) const;
  bool Begin();
  // One chunk: kDone at a whole file's end, kFailed after five failed
  // reads, a short body or a failed write; otherwise keeps going.
  EReadResult ReadChunk(uint8_t* buffer);
  bool Resume();
  EFileEnd Finish();
  EFileEnd Fail();

  const std::vector<SDownloadItem>& m_items;
  SDownloadItem& m_item;
  size_t m_index;
  bool m_first;
  const std::vector<SDownloadDigest>& m_digests;
  IDownloadSource& m_source;
  IDownloadSink& m_sink;
  std::u16string m_address;
  std::u16string m_path;  // the folder, then the file
  uint64_t m_total = 0;     // bytes written
  uint64_t m_expected = 0;  // the whole file's length, 0 when unknown
  bool m_fileOpen = false;
  CSha256 m_hash;
};

bool CFileDownload::IsAcceptable(const SHttpAnswer& answer, uint64_t offset) const {
  if (answer.Status == 200) return true;
  uint64_t total = 0;
  return offset > 0 && answer.Status == 206 && CheckContentRange(answer.ContentRange, offset, total) &&
         (m_expected == 0 || total == 0 || total == m_expected);
}

bool CFileDownload::OpenWithRetry(uint64_t offset, SHttpAnswer& answer) {
  for (;;) {
    for (int i = 0; i < kDownloadTries; ++i) {
      if (m_sink.IsCancelled()) return false;
      answer = SHttpAnswer();
      if (m_source.Open(m_address, offset, answer) && IsAcceptable(answer, offset)) return true;
      m_source.CloseRequest();
      m_source.Pause();
    }
    if (m_sink.IsCancelled() || m_sink.Ask(EDownloadQuestion::kOpenFailed, m_address) != EDownloadAnswer::kRetry) {
      return false;
    }
  }
}

bool CFileDownload::IsPathTaken(const std::u16string& path) const {
  const auto same = [&path](const std::u16string& other) { return JyxStrICmp(path.c_str(), other.c_str()) == 0; };
  for (size_t i = 0; i < m_index; ++i) {
    if (same(m_items[i].LocalPath1) || same(m_items[i].LocalPath2)) return true;
  }
  return !m_first && same(m_item.LocalPath1);
}

bool CFileDownload::Begin() {
  SHttpAnswer answer;
  if (!OpenWithRetry(0, answer)) return false;
  std::u16string name;
  // A name another download already took would replace its checked file.
  if ((!GetContentDispositionFileName(answer.Disposition, name) && !GetAddressFileName(m_address, name)) ||
      IsPathTaken(m_path + name)) {
    m_source.CloseRequest();
    return false;
  }
  m_path += name;
  (m_first ? m_item.LocalPath1 : m_item.LocalPath2) = m_path;
  m_expected = answer.HasLength ? answer.Length : 0;
  m_sink.FileStarted(m_index, m_first, m_path, m_expected);
  m_fileOpen = m_sink.CreateLocalFile(m_path);
  if (!m_fileOpen) m_source.CloseRequest();
  return m_fileOpen;
}

EReadResult CFileDownload::ReadChunk(uint8_t* buffer) {
  for (int i = 0; i < kDownloadTries; ++i) {
    size_t got = 0;
    const EReadResult result = m_source.Read(buffer, kDownloadChunk, got);
    if (result == EReadResult::kEnd) {
      // A dropped connection ends like a whole body: only the length tells.
      return (m_expected == 0 || m_total == m_expected) ? EReadResult::kEnd : EReadResult::kFailed;
    }
    if (result == EReadResult::kData && got > 0 && got <= kDownloadChunk) {
      if (!m_sink.WriteLocalFile(buffer, got)) return EReadResult::kFailed;
      m_hash.Add(buffer, got);
      m_total += got;
      m_sink.Progress(m_index, m_first, got);
      if (m_expected != 0 && m_total > m_expected) return EReadResult::kFailed;
      return EReadResult::kData;
    }
    if (m_sink.IsCancelled()) return EReadResult::kFailed;
    m_source.Pause();
  }
  return EReadResult::kFailed;
}

// After a failed read and Retry: asks for the rest; a server that sends
// the whole file again restarts it.
bool CFileDownload::Resume() {
  m_source.CloseRequest();
  SHttpAnswer answer;
  const bool resumable = m_expected == 0 || m_total < m_expected;
  if (!OpenWithRetry(resumable ? m_total : 0, answer)) return false;
  if (answer.Status == 200 || !resumable) {
    if (!m_sink.RewindLocalFile()) return false;
    m_hash.Reset();
    m_total = 0;
    m_expected = answer.HasLength ? answer.Length : 0;
    m_sink.FileStarted(m_index, m_first, m_path, m_expected);
  }
  return true;
}

EFileEnd CFileDownload::Finish() {
  m_source.CloseRequest();
  m_fileOpen = false;
  SSha256 digest{};
  const SSha256* wanted = FindDownloadDigest(m_digests, m_address);
  if (!m_sink.CloseLocalFile() || !m_hash.Finish(digest) || wanted == nullptr || *wanted != digest) {
    m_sink.DeleteLocalFile(m_path);
    if (wanted == nullptr || *wanted != digest) m_sink.FileRejected(m_index, m_address);
    return EFileEnd::kFailed;
  }
  m_sink.FileDone(m_index, m_first);
  return EFileEnd::kDone;
}

EFileEnd CFileDownload::Fail() {
  m_source.CloseRequest();
  if (m_fileOpen) {
    m_sink.CloseLocalFile();
    m_sink.DeleteLocalFile(m_path);
    m_fileOpen = false;
  }
  return m_sink.IsCancelled() ? EFileEnd::kCancelled : EFileEnd::kFailed;
}

EFileEnd CFileDownload::Run() {
  if (!Begin()) return m_sink.IsCancelled() ? EFileEnd::kCancelled : EFileEnd::kFailed;
  std::vector<uint8_t> buffer(kDownloadChunk);
  for (;;) {
    if (m_sink.IsCancelled()) return Fail();
    const EReadResult result = ReadChunk(buffer.data());
    if (result == EReadResult::kEnd) return Finish();
    if (result == EReadResult::kData) continue;
    if (m_sink.IsCancelled() ||
        m_sink.Ask(EDownloadQuestion::kReadFailed, m_address) != EDownloadAnswer::kRetry || !Resume()) {
      return Fail();
    }
  }
}

// Opens the session, asking the user after every five failed tries.
EDownloadsEnd Connect(IDownloadSource& source, IDownloadSink& sink) {
  for (;;) {
    for (int i = 0; i < kDownloadTries; ++i) {
      if (sink.IsCancelled()) return EDownloadsEnd::kCancelled;
      if (source.Connect()) return EDownloadsEnd::kDone;
      source.Pause();
    }
    if (sink.IsCancelled()) return EDownloadsEnd::kCancelled;
    const EDownloadAnswer answer = sink.Ask(EDownloadQuestion::kConnectFailed, std::u16string());
    if (answer == EDownloadAnswer::kAbort) return EDownloadsEnd::kAborted;
    if (answer == EDownloadAnswer::kIgnore) return EDownloadsEnd::kIgnored;
  }
}

}  // namespace

bool CheckContentRange(const std::u16string& contentRange, uint64_t offset, uint64_t& total) {
  total = 0;
  const std::u16string unit = u"bytes ";
  if (contentRange.compare(0, unit.size(), unit) != 0) return false;
  size_t at = unit.size();
  uint64_t first = 0;
  uint64_t last = 0;
  if (!ParseNumber(contentRange, at, first) || at >= contentRange.size() || contentRange[at++] != u'-') return false;
  if (!ParseNumber(contentRange, at, last) || at >= contentRange.size() || contentRange[at++] != u'/') return false;
  if (first != offset || last < first) return false;
  if (at + 1 == contentRange.size() && contentRange[at] == u'*') return true;
  return ParseNumber(contentRange, at, total) && at == contentRange.size() && last < total;
}

EDownloadsEnd RunDownloads(std::vector<SDownloadItem>& items, const std::vector<SDownloadDigest>& digests,
                           IDownloadSource& source, IDownloadSink& sink) {
  const EDownloadsEnd connected = Connect(source, sink);
  if (connected != EDownloadsEnd::kDone) {
    if (connected != EDownloadsEnd::kCancelled) items.clear();
    return connected;
  }
  for (size_t i = 0; i < items.size();) {
    if (sink.IsCancelled()) return EDownloadsEnd::kCancelled;
    EFileEnd end = CFileDownload(items, i, true, digests, source, sink).Run();
    if (end == EFileEnd::kDone && !items[i].Address2.empty()) {
      end = CFileDownload(items, i, false, digests, source, sink).Run();
      if (end != EFileEnd::kDone) sink.DeleteLocalFile(items[i].LocalPath1);
    }
    if (end == EFileEnd::kCancelled) return EDownloadsEnd::kCancelled;
    if (end == EFileEnd::kDone) {
      ++i;
    } else {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return EDownloadsEnd::kDone;
}
