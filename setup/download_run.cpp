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

// What one chunk of the body gave.
enum class EChunk { kData, kEnd, kFailed, kTooLong };

// The folder of a stored local path: the path of a file an earlier run
// downloaded names it too (names never hold a backslash).
std::u16string FolderOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// Whether a stored local path names a file (not only its folder).
bool HasFileName(const std::u16string& path) {
  return !path.empty() && path.back() != u'\\';
}

// One file of one item.
class CFileDownload {
 public:
  CFileDownload(std::vector<SDownloadItem>& items, size_t index, bool first,
                const std::vector<SDownloadDigest>& digests, IDownloadSource& source, IDownloadSink& sink)
      : m_items(items),
        m_item(items[index]),
        m_index(index),
        m_first(first),
        m_source(source),
        m_sink(sink),
        m_address(first ? m_item.Address1 : m_item.Address2),
        m_path(FolderOf(first ? m_item.LocalPath1 : m_item.LocalPath2)),
        m_row(FindDownloadDigest(digests, m_address)) {}

  EFileEnd Run();

 private:
  // Opens the address from offset on, asking the user after every five
  // failed tries; false when the user gave up (or cancelled).
  bool OpenWithRetry(uint64_t offset, SHttpAnswer& answer);
  bool IsAcceptable(const SHttpAnswer& answer, uint64_t offset) const;
  // Whether answer, to a request from offset on, announces more bytes
  // than the build's length of the file.
  bool AnnouncesTooMuch(const SHttpAnswer& answer, uint64_t offset) const;
  // Whether a file already downloaded (an earlier item's, or this item's
  // package) has the local path path.
  bool IsPathTaken(const std::u16string& path) const;
  // Opens the file's request and creates its local file; false when the
  // user gave up, or refused (m_refusal set).
  bool Begin();
  // One chunk: kEnd at a whole file's end; kFailed after five failed
  // reads, a short body or a failed write; kTooLong (nothing written) for
  // a chunk that passes the build's length.
  EChunk ReadChunk(uint8_t* buffer);
  // After a failed read and Retry: asks for the rest; a server that sends
  // the whole file again restarts it. False as Begin.
  bool Resume();
  EFileEnd Finish();
  // Closes the request and deletes the file begun.
  EFileEnd Fail();
  // Fail, and the user is told why (not after a cancel).
  EFileEnd Refuse(EFileRefusal why);

  const std::vector<SDownloadItem>& m_items;
  SDownloadItem& m_item;
  size_t m_index;
  bool m_first;
  IDownloadSource& m_source;
  IDownloadSink& m_sink;
  std::u16string m_address;
  std::u16string m_path;         // the folder, then the file
  const SDownloadDigest* m_row;  // the build's digest and length; null when none
  uint64_t m_total = 0;          // bytes written, never more than the row's length
  uint64_t m_expected = 0;       // the whole file's length as the server gave it, 0 when unknown
  bool m_fileOpen = false;
  bool m_created = false;  // the local file was created (and must go on failure)
  bool m_refused = false;
  EFileRefusal m_refusal = EFileRefusal::kDamaged;
  CSha256 m_hash;
};

bool CFileDownload::IsAcceptable(const SHttpAnswer& answer, uint64_t offset) const {
  if (answer.Status == 200) return true;
  uint64_t total = 0;
  return offset > 0 && answer.Status == 206 && CheckContentRange(answer.ContentRange, offset, total) &&
         (m_expected == 0 || total == 0 || total == m_expected);
}

bool CFileDownload::AnnouncesTooMuch(const SHttpAnswer& answer, uint64_t offset) const {
  return answer.HasLength && (answer.Length > m_row->Length || offset > m_row->Length - answer.Length);
}

bool CFileDownload::OpenWithRetry(uint64_t offset, SHttpAnswer& answer) {
  for (;;) {
    for (int i = 0; i < kDownloadTries; ++i) {
      if (m_sink.IsCancelled()) return false;
      answer = SHttpAnswer();
      if (m_source.Open(m_address, offset, answer) && IsAcceptable(answer, offset)) return true;
      m_source.CloseRequest();
      if (answer.Stalled) break;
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
  m_refused = true;
  if (!GetContentDispositionFileName(answer.Disposition, name) && !GetAddressFileName(m_address, name)) {
    m_refusal = EFileRefusal::kUnsafeName;
  } else if (IsPathTaken(m_path + name)) {
    // A name another download already took would replace its checked file.
    m_refusal = EFileRefusal::kNameTaken;
  } else if (AnnouncesTooMuch(answer, 0)) {
    m_refusal = EFileRefusal::kDamaged;
  } else {
    m_refused = false;
  }
  if (m_refused) return false;
  m_path += name;
  (m_first ? m_item.LocalPath1 : m_item.LocalPath2) = m_path;
  m_expected = answer.HasLength ? answer.Length : 0;
  m_sink.FileStarted(m_index, m_first, m_path, m_expected);
  m_created = m_fileOpen = m_sink.CreateLocalFile(m_path);
  if (!m_fileOpen) {
    m_refused = true;
    m_refusal = EFileRefusal::kNotWritten;
  }
  return m_fileOpen;
}

EChunk CFileDownload::ReadChunk(uint8_t* buffer) {
  for (int i = 0; i < kDownloadTries; ++i) {
    size_t got = 0;
    const EReadResult result = m_source.Read(buffer, kDownloadChunk, got);
    // A server that stopped sending: each further try would wait as long.
    if (result == EReadResult::kStalled) return EChunk::kFailed;
    if (result == EReadResult::kEnd) {
      // A dropped connection ends like a whole body: only the length tells.
      return (m_expected == 0 || m_total == m_expected) ? EChunk::kEnd : EChunk::kFailed;
    }
    if (result == EReadResult::kData && got > 0 && got <= kDownloadChunk) {
      // Past the build's length the body is not the file it knows.
      if (got > m_row->Length - m_total) return EChunk::kTooLong;
      if (!m_sink.WriteLocalFile(buffer, got)) return EChunk::kFailed;
      m_hash.Add(buffer, got);
      m_total += got;
      m_sink.Progress(m_index, m_first, got);
      if (m_expected != 0 && m_total > m_expected) return EChunk::kFailed;
      return EChunk::kData;
    }
    if (m_sink.IsCancelled()) return EChunk::kFailed;
    m_source.Pause();
  }
  return EChunk::kFailed;
}

bool CFileDownload::Resume() {
  m_source.CloseRequest();
  SHttpAnswer answer;
  const bool resumable = m_expected == 0 || m_total < m_expected;
  if (!OpenWithRetry(resumable ? m_total : 0, answer)) return false;
  const bool whole = answer.Status == 200 || !resumable;
  if (AnnouncesTooMuch(answer, whole ? 0 : m_total)) {
    m_refused = true;
    m_refusal = EFileRefusal::kDamaged;
    return false;
  }
  if (whole) {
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
  if (!m_sink.CloseLocalFile()) return Refuse(EFileRefusal::kNotWritten);
  SSha256 digest{};
  if (m_total != m_row->Length || !m_hash.Finish(digest) || digest != m_row->Digest) {
    return Refuse(EFileRefusal::kDamaged);
  }
  m_sink.FileDone(m_index, m_first);
  return EFileEnd::kDone;
}

EFileEnd CFileDownload::Fail() {
  m_source.CloseRequest();
  if (m_fileOpen) {
    m_sink.CloseLocalFile();
    m_fileOpen = false;
  }
  if (m_created) {
    m_sink.DeleteLocalFile(m_path);
    m_created = false;
  }
  return m_sink.IsCancelled() ? EFileEnd::kCancelled : EFileEnd::kFailed;
}

EFileEnd CFileDownload::Refuse(EFileRefusal why) {
  if (Fail() == EFileEnd::kCancelled) return EFileEnd::kCancelled;
  m_sink.FileRefused(m_index, m_address, why);
  // Cancel may come while the user is told.
  return m_sink.IsCancelled() ? EFileEnd::kCancelled : EFileEnd::kFailed;
}

EFileEnd CFileDownload::Run() {
  // A file the build knows nothing of could never be installed.
  if (m_row == nullptr) return Refuse(EFileRefusal::kDamaged);
  if (!Begin()) return m_refused ? Refuse(m_refusal) : Fail();
  std::vector<uint8_t> buffer(kDownloadChunk);
  for (;;) {
    if (m_sink.IsCancelled()) return Fail();
    const EChunk chunk = ReadChunk(buffer.data());
    if (chunk == EChunk::kEnd) return Finish();
    if (chunk == EChunk::kData) continue;
    if (chunk == EChunk::kTooLong) return Refuse(EFileRefusal::kDamaged);
    if (m_sink.IsCancelled() ||
        m_sink.Ask(EDownloadQuestion::kReadFailed, m_address) != EDownloadAnswer::kRetry || !Resume()) {
      return m_refused ? Refuse(m_refusal) : Fail();
    }
  }
}

// Ends a cancelled run: nothing of it stays in the folder.
EDownloadsEnd Cancelled(std::vector<SDownloadItem>& items, IDownloadSink& sink) {
  RemoveDownloadedFiles(items, [&sink](const std::u16string& path) { sink.DeleteLocalFile(path); });
  return EDownloadsEnd::kCancelled;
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
  if (connected == EDownloadsEnd::kCancelled) return Cancelled(items, sink);
  if (connected != EDownloadsEnd::kDone) {
    items.clear();
    return connected;
  }
  for (size_t i = 0; i < items.size();) {
    if (sink.IsCancelled()) return Cancelled(items, sink);
    EFileEnd end = CFileDownload(items, i, true, digests, source, sink).Run();
    if (end == EFileEnd::kDone && !items[i].Address2.empty()) {
      end = CFileDownload(items, i, false, digests, source, sink).Run();
      if (end != EFileEnd::kDone) sink.DeleteLocalFile(items[i].LocalPath1);
    }
    if (end == EFileEnd::kCancelled) return Cancelled(items, sink);
    if (end == EFileEnd::kDone) {
      ++i;
    } else {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // A cancel during the last file's end or the last box ends the run too.
  if (sink.IsCancelled()) return Cancelled(items, sink);
  return EDownloadsEnd::kDone;
}

void RemoveDownloadedFiles(std::vector<SDownloadItem>& items,
                           const std::function<void(const std::u16string&)>& remove) {
  for (const SDownloadItem& item : items) {
    for (const std::u16string* path : {&item.LocalPath1, &item.LocalPath2}) {
      if (HasFileName(*path)) remove(*path);
    }
  }
  items.clear();
}
