// The downloads over Wine's real WinINet against the local test server
// (download_server.py, address in QOR_TEST_HTTP): status, length and
// Content-Disposition, a 404, a dropped connection with Retry resuming by
// Range, a digest mismatch, cancel waking a blocked read, and the handle of
// an open that cancel left behind closed when it comes.

#include <gtest/gtest.h>
#include <gcrypt.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sys/win32/wide.h"
#include "setup/download_run.h"
#include "setup/tests/memory_sink.h"
#include "setup/win32/download_source.h"

namespace {

const std::string kFull = setup_test::ServerBody(50000);

std::u16string Server(const char* path) {
  const char* base = std::getenv("QOR_TEST_HTTP");
  const std::string address = std::string(base ? base : "http://127.0.0.1:1") + path;
  return std::u16string(address.begin(), address.end());
}

SDownloadDigest DigestRow(const std::u16string& address, const std::string& bytes) {
  SDownloadDigest row{address, {}, bytes.size()};
  gcry_md_hash_buffer(GCRY_MD_SHA256, row.Digest.data(), bytes.data(), bytes.size());
  return row;
}

class DownloadOverWinInet : public ::testing::Test {
 protected:
  DownloadOverWinInet() : m_cancel(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_source(m_cancel) {}
  ~DownloadOverWinInet() override { CloseHandle(m_cancel); }

  void Add(const char* path, const std::string& expected, const char* path2 = nullptr) {
    SDownloadItem item;
    item.Name = Server(path);
    item.Address1 = Server(path);
    item.LocalPath1 = u"D\\";
    m_digests.push_back(DigestRow(item.Address1, expected));
    if (path2) {
      item.Address2 = Server(path2);
      item.LocalPath2 = u"D\\";
      m_digests.push_back(DigestRow(item.Address2, kFull.substr(0, 1000)));
    }
    m_items.push_back(item);
  }
  EDownloadsEnd Run() { return RunDownloads(m_items, m_digests, m_source, m_sink); }

  HANDLE m_cancel;
  CWinInetSource m_source;
  setup_test::CMemorySink m_sink;
  std::vector<SDownloadItem> m_items;
  std::vector<SDownloadDigest> m_digests;
};

TEST_F(DownloadOverWinInet, WholeFilesAndTheirNames) {
  Add("/files/pkg200.cab?x=1", kFull, "/cd/plain");
  Add("/nolength/all.cab", kFull, "/cd/quoted");
  ASSERT_EQ(Run(), EDownloadsEnd::kDone);
  ASSERT_EQ(m_items.size(), 2u);
  EXPECT_EQ(m_items[0].LocalPath1, u"D\\pkg200.cab");
  EXPECT_EQ(m_items[0].LocalPath2, u"D\\pkg.cab");
  EXPECT_EQ(m_items[1].LocalPath1, u"D\\all.cab");
  EXPECT_EQ(m_items[1].LocalPath2, u"D\\quoted pkg.cab");
  EXPECT_EQ(m_sink.Files[u"D\\pkg200.cab"], kFull);
  EXPECT_EQ(m_sink.Files[u"D\\all.cab"], kFull);
  EXPECT_EQ(m_sink.Starts.at(0), kFull.size());
  EXPECT_EQ(m_sink.Starts.at(2), 0u);  // no Content-Length
  EXPECT_EQ(m_sink.ProgressBytes, 2 * kFull.size() + 2000);
  EXPECT_TRUE(m_sink.Questions.empty());
}

TEST_F(DownloadOverWinInet, HostileNamesNotFoundShortBodiesAndWrongDigestsDropTheItem) {
  Add("/cd/hostile", kFull.substr(0, 1000));
  Add("/missing.cab", "");
  Add("/short.cab", kFull);
  Add("/files/pkg200.cab", kFull.substr(1));
  Add("/ranged/pkg.cab", kFull);
  ASSERT_EQ(Run(), EDownloadsEnd::kDone);
  // The hostile name falls back to the address's own name, "hostile".
  ASSERT_EQ(m_items.size(), 2u);
  EXPECT_EQ(m_items[0].LocalPath1, u"D\\hostile");
  EXPECT_EQ(m_items[1].LocalPath1, u"D\\pkg.cab");
  EXPECT_EQ(m_sink.Questions,
            (std::vector<EDownloadQuestion>{EDownloadQuestion::kOpenFailed, EDownloadQuestion::kReadFailed}));
  EXPECT_EQ(m_sink.Rejected, (std::vector<std::u16string>{Server("/files/pkg200.cab")}));
  EXPECT_EQ(m_sink.Files.count(u"D\\short.cab"), 0u);
  EXPECT_EQ(m_sink.Files.count(u"D\\pkg200.cab"), 0u);
}

TEST_F(DownloadOverWinInet, ADroppedConnectionResumesByRangeOnRetry) {
  Add("/short-ranged/pkg.cab", kFull);
  m_sink.Answers = {EDownloadAnswer::kRetry};
  ASSERT_EQ(Run(), EDownloadsEnd::kDone);
  EXPECT_EQ(m_sink.Questions, (std::vector<EDownloadQuestion>{EDownloadQuestion::kReadFailed}));
  EXPECT_EQ(m_sink.Files[u"D\\pkg.cab"], kFull);
  // Resumed, not started again: one start, every byte written once.
  EXPECT_EQ(m_sink.Starts.size(), 1u);
  EXPECT_EQ(m_sink.ProgressBytes, kFull.size());
}

TEST_F(DownloadOverWinInet, CancelWakesABlockedRead) {
  ASSERT_TRUE(m_source.Connect());
  SHttpAnswer answer;
  ASSERT_TRUE(m_source.Open(Server("/slow.cab"), 0, answer));
  EXPECT_EQ(answer.Status, 200u);
  std::vector<uint8_t> buffer(kDownloadChunk);
  size_t got = 0;
  size_t total = 0;
  while (total < 100) {
    ASSERT_EQ(m_source.Read(buffer.data(), buffer.size(), got), EReadResult::kData);
    total += got;
  }
  const auto started = std::chrono::steady_clock::now();
  std::thread canceller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    SetEvent(m_cancel);
    m_source.CloseAll();
  });
  EXPECT_EQ(m_source.Read(buffer.data(), buffer.size(), got), EReadResult::kFailed);
  canceller.join();
  // The server holds the body back for 15 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// The answer text of address over a synchronous session of its own.
std::string FetchText(const std::u16string& address) {
  std::string text;
  HINTERNET session = InternetOpenW(L"test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET request = session ? InternetOpenUrlW(session, W(address.c_str()), nullptr, 0,
                                                 INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                              : nullptr;
  char buffer[256];
  DWORD read = 0;
  while (request && InternetReadFile(request, buffer, sizeof(buffer), &read) && read > 0)
    text.append(buffer, read);
  if (request) InternetCloseHandle(request);
  if (session) InternetCloseHandle(session);
  return text;
}

TEST_F(DownloadOverWinInet, AnOpenLeftByCancelHasTheHandleItDeliversLaterClosed) {
  // The server holds the answer until the open's wait was woken by
  // cancel; the handle the completion then delivers must be closed, which
  // the server sees as its connection closing.
  struct SCase {
    const char* name;
    bool sourceGoneFirst;  // the source is destroyed before the answer
  };
  for (const SCase& c : {SCase{"alive", false}, SCase{"gone", true}}) {
    SCOPED_TRACE(c.name);
    const std::u16string name(c.name, c.name + std::strlen(c.name));
    ResetEvent(m_cancel);
    auto source = std::make_unique<CWinInetSource>(m_cancel);
    ASSERT_TRUE(source->Connect());
    std::thread canceller([this, &name] {
      EXPECT_EQ(FetchText(Server("/held-arrived/") + name), "arrived");
      SetEvent(m_cancel);
    });
    SHttpAnswer answer;
    EXPECT_FALSE(source->Open(Server("/held/") + name, 0, answer));
    canceller.join();
    if (c.sourceGoneFirst) source.reset();
    EXPECT_EQ(FetchText(Server("/held-release/") + name), "released");
    EXPECT_EQ(FetchText(Server("/held-closed/") + name), "closed");
  }
}

}  // namespace

namespace {

// A short stall limit, so that a server that stops sending is given up
// quickly (it holds its connection for 30 s). It bounds the waits for the
// answers the tests expect as well, which must come within it on a loaded
// machine too.
constexpr DWORD kShortStallMs = 3000;

TEST_F(DownloadOverWinInet, ABodyThatStopsComingIsAskedAboutAndResumedOnRetry) {
  CWinInetSource source(m_cancel, kShortStallMs);
  Add("/stall/body", kFull);
  std::string atQuestion;
  m_sink.WhileAsking = [&atQuestion] { atQuestion = FetchText(Server("/stall-state/body")); };
  m_sink.Answers = {EDownloadAnswer::kRetry};
  const EDownloadsEnd end = RunDownloads(m_items, m_digests, source, m_sink);
  EXPECT_EQ(FetchText(Server("/held-release/body")), "released");
  ASSERT_EQ(end, EDownloadsEnd::kDone);
  // Asked while the server still held the connection, not once it let go.
  EXPECT_EQ(atQuestion, "holding");
  EXPECT_EQ(m_sink.Questions, (std::vector<EDownloadQuestion>{EDownloadQuestion::kReadFailed}));
  EXPECT_TRUE(m_sink.Files[u"D\\body"] == kFull);
  // Resumed, not started again.
  EXPECT_EQ(m_sink.Starts.size(), 1u);
  EXPECT_EQ(m_sink.ProgressBytes, kFull.size());
}

TEST_F(DownloadOverWinInet, AnAnswerThatNeverComesIsGivenUpAndTheNextRequestGoesThrough) {
  CWinInetSource source(m_cancel, kShortStallMs);
  ASSERT_TRUE(source.Connect());
  SHttpAnswer answer;
  EXPECT_FALSE(source.Open(Server("/held/never"), 0, answer));
  EXPECT_TRUE(answer.Stalled);
  SHttpAnswer next;
  ASSERT_TRUE(source.Open(Server("/files/pkg200.cab"), 0, next));
  EXPECT_EQ(next.Status, 200u);
  EXPECT_FALSE(next.Stalled);
  source.CloseRequest();
  // The handle the late answer delivers is closed when it comes.
  EXPECT_EQ(FetchText(Server("/held-release/never")), "released");
  EXPECT_EQ(FetchText(Server("/held-closed/never")), "closed");
}

}  // namespace
