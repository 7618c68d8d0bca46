// The download thread and its files.

#include "setup/win32/download_thread.h"

#include <vector>

#include "foundation/sys/win32/wide.h"
#include "setup/download_run.h"
#include "setup/setup_state.h"
#include "setup/win32/download_source.h"
#include "setup/win32/setup_resources.h"
#include "setup/win32/wizard_messages.h"

namespace {

// Runs the program's download list on its own thread and reports to a page window through
// messages. StartDownloadThread hands the request to DownloadThreadProc, which gives RunDownloads
// a WinINet source and a CPageSink to drive. Questions and the start and end of a file are sent,
// so the thread waits for the page; progress and the final result are posted. Page and thread
// share CDownloadCancel, whose lock keeps the source alive while Cancel closes it. File messages
// carry the index in the low 16 bits and the first flag in bit 16: index 2 with first set is
// 0x10002.
WPARAM FileParameter(size_t index, bool first) {
  return (index & 0xFFFF) | (first ? 0x10000 : 0);
}

// The page's half of the rules: messages to the page, and the local file.
class CPageSink : public IDownloadSink {
 public:
  CPageSink(HWND page, const CDownloadCancel& cancel) : m_page(page), m_cancel(cancel) {}
  ~CPageSink() override { CloseLocalFile(); }
  CPageSink(const CPageSink&) = delete;
  CPageSink& operator=(const CPageSink&) = delete;

  bool IsCancelled() override { return m_cancel.IsCancelled(); }
  EDownloadAnswer Ask(EDownloadQuestion question, const std::u16string& address) override {
    if (IsCancelled()) return EDownloadAnswer::kAbort;
    const UINT message = question == EDownloadQuestion::kConnectFailed ? WM_DOWNLOAD_CONNECT_FAILED
                         : question == EDownloadQuestion::kOpenFailed  ? WM_DOWNLOAD_OPEN_FAILED
                                                                       : WM_DOWNLOAD_READ_FAILED;
    const LRESULT answer = SendMessageW(m_page, message, 0, reinterpret_cast<LPARAM>(address.c_str()));
    // Any answer other than IDRETRY and IDIGNORE aborts, including the 0 that SendMessageW gives
    // when the window is gone.
    return answer == IDRETRY ? EDownloadAnswer::kRetry
                             : answer == IDIGNORE ? EDownloadAnswer::kIgnore : EDownloadAnswer::kAbort;
  }
  void FileStarted(size_t index, bool first, const std::u16string& path, uint64_t length) override {
    // Lives on this stack, with a path borrowed from the caller, so the message must be sent, not
    // posted; the page may use both only while it handles it.
    SDownloadFileStart start{path.c_str(), length};
    SendMessageW(m_page, WM_DOWNLOAD_FILE_START, FileParameter(index, first), reinterpret_cast<LPARAM>(&start));
  }
  void Progress(size_t index, bool first, size_t bytes) override {
    PostMessageW(m_page, WM_DOWNLOAD_PROGRESS, FileParameter(index, first), static_cast<LPARAM>(bytes));
  }
  // Sent, as the next file's start is: the count must have moved on before
  // that file's start or a question about it reaches the page.
  void FileDone(size_t index, bool first) override {
    SendMessageW(m_page, WM_DOWNLOAD_FILE_DONE, FileParameter(index, first), 0);
  }
  // Told like a question is asked, and not once Cancel was pressed.
  void FileRefused(size_t, const std::u16string& address, EFileRefusal why) override {
    if (IsCancelled()) return;
    SendMessageW(m_page, WM_DOWNLOAD_REJECTED, static_cast<WPARAM>(why),
                 reinterpret_cast<LPARAM>(address.c_str()));
  }
  bool CreateLocalFile(const std::u16string& path) override {
    // Otherwise the handle of a file still open would be lost when m_file is overwritten.
    CloseLocalFile();
    m_file = CreateFileW(W(path.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The other methods test m_file against null, but CreateFileW reports failure with a different
    // value.
    if (m_file == INVALID_HANDLE_VALUE) m_file = nullptr;
    return m_file != nullptr;
  }
  bool WriteLocalFile(const uint8_t* data, size_t size) override {
    DWORD written = 0;
    return m_file && ::WriteFile(m_file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
  }
  bool RewindLocalFile() override {
    // SetFilePointer answers the new position, so 0 is success here. Cutting the file there keeps
    // a shorter second attempt from leaving the tail of the first.
    return m_file && SetFilePointer(m_file, 0, nullptr, FILE_BEGIN) == 0 && SetEndOfFile(m_file);
  }
  bool CloseLocalFile() override {
    if (!m_file) return false;
    // Flushed first, so that a late write error shows in the result; the handle is closed even
    // when the flush fails.
    const bool flushed = FlushFileBuffers(m_file) != FALSE;
    const bool closed = CloseHandle(m_file) != FALSE;
    m_file = nullptr;
    return flushed && closed;
  }
  void DeleteLocalFile(const std::u16string& path) override {
    // A path ending in a backslash has no file name, so there is nothing to delete.
    if (!path.empty() && path.back() != u'\\') ::DeleteFileW(W(path.c_str()));
  }

 private:
  HWND m_page;
  const CDownloadCancel& m_cancel;
  HANDLE m_file = nullptr;
};

std::vector<SDownloadDigest> LoadDigests() {
  std::vector<uint8_t> bytes;
  std::vector<SDownloadDigest> rows;
  if (LoadFileResource(kFileDownloadDigests, bytes, true)) ParseDownloadDigests(bytes.data(), bytes.size(), rows);
  return rows;
}

DWORD WINAPI DownloadThreadProc(void* parameter) {
  std::unique_ptr<SWorkerRequest> request(static_cast<SWorkerRequest*>(parameter));
  EDownloadsEnd end = EDownloadsEnd::kCancelled;
  {
    // This scope ends before the final post: the sink closes its file, then the source is
    // destroyed, and only then does the page learn of the end.
    CWinInetSource source(request->cancel->GetEvent());
    request->cancel->SetSource(&source);
    CPageSink sink(request->page, *request->cancel);
    end = RunDownloads(GetSetupState().Downloads, LoadDigests(), source, sink);
    // Must come before source is destroyed; the lock inside also waits for a Cancel that is still
    // in CloseAll.
    request->cancel->SetSource(nullptr);
  }
  PostMessageW(request->page, WM_DOWNLOAD_ALL_DONE, static_cast<WPARAM>(end), request->run);
  return 0;
}

}  // namespace

CDownloadCancel::CDownloadCancel() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CDownloadCancel::~CDownloadCancel() {
  if (m_event) CloseHandle(m_event);
}

void CDownloadCancel::Reset() {
  // Only between runs: during one it could take back a cancel the thread has not seen yet.
  m_flag.exchange(0);
  if (m_event) ResetEvent(m_event);
}

void CDownloadCancel::Cancel() {
  // The flag goes first, so that a thread woken by the event or by a closed handle already finds
  // itself cancelled.
  m_flag.exchange(1);
  if (m_event) SetEvent(m_event);
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_source) m_source->CloseAll();
}

void CDownloadCancel::SetSource(CWinInetSource* source) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_source = source;
}

HANDLE StartDownloadThread(std::unique_ptr<SWorkerRequest> request) {
  if (GetSetupState().Downloads.empty() || !request->cancel || !request->cancel->GetEvent()) return nullptr;
  HANDLE thread = CreateThread(nullptr, 0, DownloadThreadProc, request.get(), 0, nullptr);
  // The thread owns the request now and may already have freed it; release only drops the pointer.
  // If no thread started, the request is freed here.
  if (thread) request.release();
  return thread;
}
