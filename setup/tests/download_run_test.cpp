// The download rules over a stand-in connection and stand-in files: five
// tries before each question, Retry/Abort/Ignore, the status, length and
// Content-Range checks, resume, the digest check and the digest table.

#include <gtest/gtest.h>
#include <gcrypt.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "setup/download_run.h"
#include "setup/tests/memory_sink.h"

namespace {

SSha256 DigestOf(const std::string& body) {
  SSha256 digest{};
  gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), body.data(), body.size());
  return digest;
}

struct SRoute {
  SRoute(std::string body = std::string()) : Body(std::move(body)) {}  // NOLINT: converting on purpose
  std::string Body;
  uint32_t Status = 200;
  bool SendLength = true;
  bool TakesRange = true;
  std::u16string Disposition;
  size_t DropAt = 0;       // the first answer ends after these bytes (0: never)
  int OpenFailures = 0;    // requests that fail before one goes through
  int ReadFailures = 0;    // reads that fail (kFailed) after DropAt bytes, once
  int OpenStalls = 0;      // requests the server does not answer before one goes through
  size_t StallAt = 0;      // the first answer stops sending after these bytes (0: never)
};

class CFakeSource : public IDownloadSource {
 public:
  std::map<std::u16string, SRoute> Routes;
  int ConnectFailures = 0;
  int Connects = 0, Opens = 0, Pauses = 0, Reads = 0;
  std::vector<uint64_t> Offsets;
  std::vector<std::u16string> Requested;  // every address asked for

  bool Connect() override {
    ++Connects;
    return ConnectFailures-- <= 0;
  }
  bool Open(const std::u16string& address, uint64_t offset, SHttpAnswer& answer) override {
    ++Opens;
    Requested.push_back(address);
    auto found = Routes.find(address);
    if (found == Routes.end()) return false;
    SRoute& route = found->second;
    if (route.OpenFailures > 0) {
      --route.OpenFailures;
      return false;
    }
    if (route.OpenStalls > 0) {
      --route.OpenStalls;
      answer.Stalled = true;
      return false;
    }
    Offsets.push_back(offset);
    m_route = &route;
    m_at = 0;
    answer.Status = route.Status;
    answer.Disposition = route.Disposition;
    if (offset > 0 && route.TakesRange) {
      m_at = offset;
      answer.Status = 206;
      answer.ContentRange = u"bytes " + Number(offset) + u"-" + Number(route.Body.size() - 1) + u"/" +
                            Number(route.Body.size());
    }
    answer.HasLength = route.SendLength && route.Body.size() > m_at;
    answer.Length = answer.HasLength ? route.Body.size() - m_at : 0;
    return true;
  }
  EReadResult Read(uint8_t* buffer, size_t size, size_t& got) override {
    ++Reads;
    got = 0;
    if (m_route == nullptr) return EReadResult::kFailed;
    if (m_route->StallAt != 0 && m_at >= m_route->StallAt) {
      m_route->StallAt = 0;
      return EReadResult::kStalled;
    }
    if (m_route->DropAt != 0 && m_at >= m_route->DropAt) {
      m_route->DropAt = 0;
      if (m_route->ReadFailures > 0) {
        // Keeps failing until they are used up.
        if (--m_route->ReadFailures > 0) m_route->DropAt = m_at;
        return EReadResult::kFailed;
      }
      return EReadResult::kEnd;
    }
    size_t end = m_route->Body.size();
    if (m_route->DropAt != 0) end = std::min(end, m_route->DropAt);
    if (m_route->StallAt != 0) end = std::min(end, m_route->StallAt);
    if (m_at >= end) return EReadResult::kEnd;
    got = std::min<size_t>({size, end - m_at, 7});
    std::copy(m_route->Body.begin() + static_cast<std::ptrdiff_t>(m_at),
              m_route->Body.begin() + static_cast<std::ptrdiff_t>(m_at + got), buffer);
    m_at += got;
    return EReadResult::kData;
  }
  void CloseRequest() override { m_route = nullptr; }
  void Pause() override { ++Pauses; }

 private:
  static std::u16string Number(uint64_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
  }
  SRoute* m_route = nullptr;
  size_t m_at = 0;
};

const std::string kBody = "0123456789abcdefghijklmnopqrstuvwxyz";

class DownloadRun : public ::testing::Test {
 protected:
  void AddItem(const std::u16string& address1, const std::u16string& address2 = u"") {
    SDownloadItem item;
    item.Name = address1;
    item.Address1 = address1;
    item.LocalPath1 = u"D\\";
    if (!address2.empty()) {
      item.Address2 = address2;
      item.LocalPath2 = u"D\\";
    }
    m_items.push_back(item);
  }
  void Route(const std::u16string& address, SRoute route) {
    m_digests.push_back({address, DigestOf(route.Body), route.Body.size()});
    m_source.Routes[address] = std::move(route);
  }
  EDownloadsEnd Run() { return RunDownloads(m_items, m_digests, m_source, m_sink); }

  std::vector<SDownloadItem> m_items;
  std::vector<SDownloadDigest> m_digests;
  CFakeSource m_source;
  setup_test::CMemorySink m_sink;
};

TEST_F(DownloadRun, WholeFilesWithNamesAndProgress) {
  Route(u"http://h/files/pkg.cab?x=1", {kBody});
  SRoute named{"ini text"};
  named.Disposition = u"attachment; filename=\"pkg.ini\"; size=8";
  named.SendLength = false;
  Route(u"http://h/get?id=2", named);
  AddItem(u"http://h/files/pkg.cab?x=1", u"http://h/get?id=2");
  EXPECT_EQ(Run(), EDownloadsEnd::kDone);
  ASSERT_EQ(m_items.size(), 1u);
  EXPECT_EQ(m_items[0].LocalPath1, u"D\\pkg.cab");
  EXPECT_EQ(m_items[0].LocalPath2, u"D\\pkg.ini");
  EXPECT_EQ(m_sink.Files[u"D\\pkg.cab"], kBody);
  EXPECT_EQ(m_sink.Files[u"D\\pkg.ini"], "ini text");
  EXPECT_EQ(m_sink.Starts, (std::vector<uint64_t>{kBody.size(), 0}));
  EXPECT_EQ(m_sink.ProgressBytes, kBody.size() + 8);
  EXPECT_EQ(m_sink.Done, 2);
  EXPECT_TRUE(m_sink.Questions.empty());
}

TEST_F(DownloadRun, FiveTriesBeforeEachQuestion) {
  m_source.ConnectFailures = 7;
  SRoute flaky{kBody};
  flaky.OpenFailures = 6;
  Route(u"http://h/a.cab", flaky);
  AddItem(u"http://h/a.cab");
  m_sink.Answers = {EDownloadAnswer::kRetry, EDownloadAnswer::kRetry};
  EXPECT_EQ(Run(), EDownloadsEnd::kDone);
  EXPECT_EQ(m_sink.Questions,
            (std::vector<EDownloadQuestion>{EDownloadQuestion::kConnectFailed, EDownloadQuestion::kOpenFailed}));
  EXPECT_EQ(m_source.Connects, 8);
  EXPECT_EQ(m_source.Opens, 7);
  EXPECT_EQ(m_source.Pauses, 7 + 6);
  EXPECT_EQ(m_sink.Files[u"D\\a.cab"], kBody);
}

TEST_F(DownloadRun, NoConnectionAbortOrIgnoreEmptiesTheList) {
  for (EDownloadAnswer answer : {EDownloadAnswer::kAbort, EDownloadAnswer::kIgnore}) {
    m_items.clear();
    AddItem(u"http://h/a.cab");
    m_source.ConnectFailures = 100;
    m_sink.Answers = {answer};
    EXPECT_EQ(Run(), answer == EDownloadAnswer::kAbort ? EDownloadsEnd::kAborted : EDownloadsEnd::kIgnored);
    EXPECT_TRUE(m_items.empty());
  }
}

TEST_F(DownloadRun, BadAnswersDropTheItemAndTheNextMovesUp) {
  SRoute missing{"not found page"};
  missing.Status = 404;
  Route(u"http://h/missing.cab", missing);
  SRoute shortBody{kBody};
  shortBody.DropAt = 10;  // a dropped connection reads like an end
  Route(u"http://h/short.cab", shortBody);
  SRoute wrong{kBody};
  Route(u"http://h/wrong.cab", wrong);
  m_digests.back().Digest[0] ^= 1;
  m_source.Routes[u"http://h/unlisted.cab"] = {kBody};
  Route(u"http://h/good.cab", {kBody});
  Route(u"http://h/ini-missing.cab", {kBody});
  m_digests.push_back({u"http://h/none.ini", {}, 3});  // known, but not on the server
  AddItem(u"http://h/missing.cab");
  AddItem(u"http://h/short.cab");
  AddItem(u"http://h/wrong.cab");
  AddItem(u"http://h/unlisted.cab");
  AddItem(u"http://h/ini-missing.cab", u"http://h/none.ini");
  AddItem(u"http://h/good.cab");
  m_sink.Answers = {EDownloadAnswer::kAbort, EDownloadAnswer::kIgnore, EDownloadAnswer::kAbort};
  EXPECT_EQ(Run(), EDownloadsEnd::kDone);
  ASSERT_EQ(m_items.size(), 1u);
  EXPECT_EQ(m_items[0].Address1, u"http://h/good.cab");
  EXPECT_EQ(m_sink.Questions, (std::vector<EDownloadQuestion>{EDownloadQuestion::kOpenFailed,
                                                              EDownloadQuestion::kReadFailed,
                                                              EDownloadQuestion::kOpenFailed}));
  EXPECT_EQ(m_sink.Rejected, (std::vector<std::u16string>{u"http://h/wrong.cab", u"http://h/unlisted.cab"}));
  EXPECT_EQ(m_sink.Refusals, (std::vector<EFileRefusal>{EFileRefusal::kDamaged, EFileRefusal::kDamaged}));
  // A file the build knows nothing of is not even asked for.
  EXPECT_EQ(std::count(m_source.Requested.begin(), m_source.Requested.end(), u"http://h/unlisted.cab"), 0);
  // Nothing of a dropped item stays on disk.
  EXPECT_EQ(m_sink.Files.size(), 1u);
  EXPECT_EQ(m_sink.Files[u"D\\good.cab"], kBody);
}

// Retry after a broken body: a server that takes the Range request goes on
// where the file stopped; one that sends the whole file again restarts it
// and its bar.
// Two servers may give the same name: the later file would replace the
// earlier, checked one. A second run over the kept list (the page shown
// again) keeps the names as they are.
TEST_F(DownloadRun, ANameAnEarlierFileTookFailsAndARunAgainKeepsTheNames) {
  Route(u"http://h/a/pkg.cab", {kBody});
  Route(u"http://h/b/PKG.cab", {"other"});
  SRoute sameAsPackage{"ini"};
  sameAsPackage.Disposition = u"attachment; filename=Pkg.cab";
  Route(u"http://h/c/pkg.ini", sameAsPackage);
  Route(u"http://h/c/c.cab", {kBody});
  AddItem(u"http://h/a/pkg.cab");
  AddItem(u"http://h/b/PKG.cab");
  AddItem(u"http://h/c/c.cab", u"http://h/c/pkg.ini");
  EXPECT_EQ(Run(), EDownloadsEnd::kDone);
  ASSERT_EQ(m_items.size(), 1u);
  EXPECT_EQ(m_sink.Files, (std::map<std::u16string, std::string>{{u"D\\pkg.cab", kBody}}));
  // Each refusal is told.
  EXPECT_EQ(m_sink.Rejected, (std::vector<std::u16string>{u"http://h/b/PKG.cab", u"http://h/c/pkg.ini"}));
  EXPECT_EQ(m_sink.Refusals, (std::vector<EFileRefusal>{EFileRefusal::kNameTaken, EFileRefusal::kNameTaken}));
  EXPECT_EQ(Run(), EDownloadsEnd::kDone);
  ASSERT_EQ(m_items.size(), 1u);
  EXPECT_EQ(m_items[0].LocalPath1, u"D\\pkg.cab");
  EXPECT_EQ(m_sink.Files, (std::map<std::u16string, std::string>{{u"D\\pkg.cab", kBody}}));
}

TEST_F(DownloadRun, RetryResumesOrStartsAgainAsTheServerAnswers) {
  struct SCase {
    bool takesRange;
    int readFailures;  // the broken body ends in failing reads, or just short
    std::vector<uint64_t> starts;
    size_t progress;
  };
  const SCase cases[] = {{true, kDownloadTries, {kBody.size()}, kBody.size()},
                         {false, 0, {kBody.size(), kBody.size()}, 14 + kBody.size()}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.takesRange ? "range" : "whole");
    m_items.clear();
    m_digests.clear();
    m_source = CFakeSource();
    m_sink = setup_test::CMemorySink();
    SRoute broken{kBody};
    broken.DropAt = 14;
    broken.ReadFailures = c.readFailures;
    broken.TakesRange = c.takesRange;
    Route(u"http://h/r.cab", broken);
    AddItem(u"http://h/r.cab");
    m_sink.Answers = {EDownloadAnswer::kRetry};
    EXPECT_EQ(Run(), EDownloadsEnd::kDone);
    EXPECT_EQ(m_source.Offsets, (std::vector<uint64_t>{0, 14}));
    EXPECT_EQ(m_sink.Files[u"D\\r.cab"], kBody);
    EXPECT_EQ(m_sink.Starts, c.starts);
    EXPECT_EQ(m_sink.ProgressBytes, c.progress);
  }
}

// A server that stops sending, before its answer or in the body: the
// source gave up after its bound, and the user is asked at once (each
// further try would wait as long again); Retry resumes the file.
TEST_F(DownloadRun, AServerThatStopsSendingIsAskedAboutAtOnce) {
  struct SCase {
    const char* name;
    int openStalls;
    size_t stallAt;
    EDownloadQuestion question;
    std::vector<uint64_t> offsets;  // of the requests answered
  };
  const SCase cases[] = {{"before its answer", 1, 0, EDownloadQuestion::kOpenFailed, {0}},
                         {"in the body", 0, 14, EDownloadQuestion::kReadFailed, {0, 14}}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_items.clear();
    m_digests.clear();
    m_source = CFakeSource();
    m_sink = setup_test::CMemorySink();
    SRoute route{kBody};
    route.OpenStalls = c.openStalls;
    route.StallAt = c.stallAt;
    Route(u"http://h/s.cab", route);
    AddItem(u"http://h/s.cab");
    m_sink.Answers = {EDownloadAnswer::kRetry};
    EXPECT_EQ(Run(), EDownloadsEnd::kDone);
    EXPECT_EQ(m_sink.Questions, std::vector<EDownloadQuestion>{c.question});
    EXPECT_EQ(m_source.Pauses, 0);
    EXPECT_EQ(m_source.Opens, 2);
    EXPECT_EQ(m_source.Offsets, c.offsets);
    EXPECT_EQ(m_sink.Files[u"D\\s.cab"], kBody);
  }
}

TEST_F(DownloadRun, AFileThatCannotBeCreatedOrCompletedIsNotDownloadedAndTold) {
  Route(u"http://h/a.cab", {kBody});
  for (bool create : {true, false}) {
    SCOPED_TRACE(create ? "create" : "close");
    m_items.clear();
    m_sink = setup_test::CMemorySink();
    AddItem(u"http://h/a.cab");
    (create ? m_sink.FailCreate : m_sink.FailClose) = true;
    EXPECT_EQ(Run(), EDownloadsEnd::kDone);
    EXPECT_TRUE(m_items.empty());
    EXPECT_TRUE(m_sink.Files.empty());
    EXPECT_EQ(m_sink.Done, 0);
    EXPECT_EQ(m_sink.Refusals, std::vector<EFileRefusal>{EFileRefusal::kNotWritten});
  }
}

// A server whose only name for the file is unsafe: the item is dropped and
// the user told, never a silent drop.
TEST_F(DownloadRun, AFileWithoutASafeNameIsToldAndNothingIsCreated) {
  const struct {
    const char16_t* address;
    const char16_t* disposition;
  } cases[] = {{u"http://h/files/", u""},
               {u"http://h/files/", u"attachment; filename=..\\evil.cab"},
               {u"http://h/CONIN$", u""},
               {u"http://h/x/", u"attachment; filename=clock$.cab"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address)));
    m_items.clear();
    m_sink = setup_test::CMemorySink();
    SRoute route{kBody};
    route.Disposition = c.disposition;
    Route(c.address, route);
    AddItem(c.address);
    EXPECT_EQ(Run(), EDownloadsEnd::kDone);
    EXPECT_TRUE(m_items.empty());
    EXPECT_TRUE(m_sink.Files.empty());
    EXPECT_TRUE(m_sink.Starts.empty());
    EXPECT_EQ(m_sink.Rejected, std::vector<std::u16string>{c.address});
    EXPECT_EQ(m_sink.Refusals, std::vector<EFileRefusal>{EFileRefusal::kUnsafeName});
  }
}

// The build's length bounds the body whatever the headers say: without a
// length, or with one longer than the build's, the file is refused as soon
// as it would pass it, and never holds more.
TEST_F(DownloadRun, ABodyLongerThanTheBuildsLengthIsStoppedAndRefused) {
  struct SCase {
    const char* name;
    bool sendLength;
    bool breakFirst;  // the body breaks first; Retry's answer is the whole file again
    int reads;        // the reads made
  };
  const std::string longer(5000, 'x');
  const SCase cases[] = {{"no length", false, false, 3},
                         {"a longer length", true, false, 0},
                         {"no length after a retry", false, true, 1 + kDownloadTries + 3}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_items.clear();
    m_digests.clear();
    m_source = CFakeSource();
    m_sink = setup_test::CMemorySink();
    SRoute route{longer};
    route.SendLength = c.sendLength;
    route.TakesRange = false;
    if (c.breakFirst) {
      route.DropAt = 7;
      route.ReadFailures = kDownloadTries;
      m_sink.Answers = {EDownloadAnswer::kRetry};
    }
    m_source.Routes[u"http://h/big.cab"] = route;
    // The build knows a file of 20 bytes.
    m_digests.push_back({u"http://h/big.cab", DigestOf(longer.substr(0, 20)), 20});
    AddItem(u"http://h/big.cab");
    EXPECT_EQ(Run(), EDownloadsEnd::kDone);
    EXPECT_TRUE(m_items.empty());
    EXPECT_TRUE(m_sink.Files.empty());
    EXPECT_LE(m_sink.LargestFile, 20u);
    EXPECT_EQ(m_source.Reads, c.reads);
    EXPECT_EQ(m_sink.Refusals, std::vector<EFileRefusal>{EFileRefusal::kDamaged});
  }
}

// Cancel after some files were downloaded: the run's files are deleted,
// so nothing without an uninstall entry is left in the folder.
TEST_F(DownloadRun, CancelRemovesWhatTheRunDownloaded) {
  Route(u"http://h/a.cab", {kBody});
  Route(u"http://h/a.ini", {"ini"});
  Route(u"http://h/b.cab", {kBody});
  AddItem(u"http://h/a.cab", u"http://h/a.ini");
  AddItem(u"http://h/b.cab");
  m_sink.CancelAfterDone = 2;
  EXPECT_EQ(Run(), EDownloadsEnd::kCancelled);
  EXPECT_TRUE(m_sink.Files.empty());
  EXPECT_EQ(m_sink.Deleted, (std::vector<std::u16string>{u"D\\a.cab", u"D\\a.ini"}));
  EXPECT_TRUE(m_items.empty());
  EXPECT_TRUE(m_sink.Rejected.empty());
}

TEST_F(DownloadRun, CancelDuringAQuestionEndsTheRun) {
  SRoute broken{kBody};
  broken.DropAt = 14;
  Route(u"http://h/a.cab", broken);
  AddItem(u"http://h/a.cab");
  AddItem(u"http://h/b.cab");
  m_sink.CancelAfterQuestions = 1;
  m_sink.Answers = {EDownloadAnswer::kRetry};
  EXPECT_EQ(Run(), EDownloadsEnd::kCancelled);
  EXPECT_EQ(m_sink.Questions.size(), 1u);
  EXPECT_TRUE(m_sink.Files.empty());
}

// A cancel that comes at the last item (while its question or its refusal
// is up, or while its file is flushed and checked) ends the run as
// cancelled, with the files of the earlier items deleted too.
TEST_F(DownloadRun, ACancelAtTheLastItemEndsTheRunAndRemovesItsFiles) {
  struct SCase {
    const char* name;
    std::function<void(setup_test::CMemorySink&)> cancel;
    SRoute last;
    bool damaged;  // the last file's digest is not the build's
  };
  SRoute broken{kBody};
  broken.DropAt = 14;
  const SCase cases[] = {
      {"at its question", [](setup_test::CMemorySink& sink) { sink.CancelAfterQuestions = 1; }, broken, false},
      {"at its refusal", [](setup_test::CMemorySink& sink) { sink.CancelAfterRefusals = 1; }, SRoute{kBody}, true},
      {"at its file's end", [](setup_test::CMemorySink& sink) { sink.CancelAfterCloses = 2; }, SRoute{kBody},
       false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_items.clear();
    m_digests.clear();
    m_source = CFakeSource();
    m_sink = setup_test::CMemorySink();
    Route(u"http://h/a.cab", {kBody});
    Route(u"http://h/last.cab", c.last);
    if (c.damaged) m_digests.back().Digest[0] ^= 1;
    AddItem(u"http://h/a.cab");
    AddItem(u"http://h/last.cab");
    c.cancel(m_sink);
    EXPECT_EQ(Run(), EDownloadsEnd::kCancelled);
    EXPECT_TRUE(m_items.empty());
    EXPECT_TRUE(m_sink.Files.empty());
    EXPECT_EQ(std::count(m_sink.Deleted.begin(), m_sink.Deleted.end(), u"D\\a.cab"), 1);
  }
}

TEST(DownloadContentRange, Checks) {
  uint64_t total = 0;
  EXPECT_TRUE(CheckContentRange(u"bytes 14-35/36", 14, total));
  EXPECT_EQ(total, 36u);
  EXPECT_TRUE(CheckContentRange(u"bytes 14-35/*", 14, total));
  EXPECT_EQ(total, 0u);
  for (const char16_t* bad : {u"bytes 0-35/36", u"bytes 14-35/35", u"bytes 14-13/36", u"items 14-35/36",
                              u"bytes 14-35/36x", u"bytes 14-35", u"", u"bytes -35/36"}) {
    EXPECT_FALSE(CheckContentRange(bad, 14, total)) << std::u16string(bad).size();
  }
}

TEST(DownloadDigests, TableAndHash) {
  // SHA-256 of "abc", added in pieces.
  const SSha256 abc = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
                       0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  CSha256 hash;
  hash.Add("a", 1);
  hash.Add("bc", 2);
  SSha256 digest{};
  ASSERT_TRUE(hash.Finish(digest));
  EXPECT_EQ(digest, abc);

  std::vector<uint8_t> table = {2, 0, 0, 0, 3, 0, 0, 0, 'a', 0, '/', 0, 'b', 0};
  table.insert(table.end(), abc.begin(), abc.end());
  table.insert(table.end(), {0x03, 0x02, 0x01, 0, 0, 0, 0, 0x80});  // the length
  table.insert(table.end(), {0, 0, 0, 0});
  table.insert(table.end(), 32, 7);
  table.insert(table.end(), 8, 0);
  std::vector<SDownloadDigest> rows;
  ASSERT_TRUE(ParseDownloadDigests(table.data(), table.size(), rows));
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_NE(FindDownloadDigest(rows, u"a/b"), nullptr);
  EXPECT_EQ(FindDownloadDigest(rows, u"a/b")->Digest, abc);
  EXPECT_EQ(FindDownloadDigest(rows, u"a/b")->Length, 0x8000000000010203u);
  EXPECT_EQ(FindDownloadDigest(rows, u"a/c"), nullptr);
  EXPECT_EQ(rows[1].Address, u"");
  EXPECT_EQ(rows[1].Length, 0u);
  // Cut anywhere: refused, nothing kept.
  for (size_t size = 0; size < table.size(); ++size) {
    EXPECT_FALSE(ParseDownloadDigests(table.data(), size, rows)) << size;
    EXPECT_TRUE(rows.empty());
  }
  std::vector<uint8_t> tooLong = {1, 0, 0, 0, 0x25, 0x08, 0, 0};  // 2085 units
  tooLong.resize(tooLong.size() + 2085 * 2 + 32 + 8);
  EXPECT_FALSE(ParseDownloadDigests(tooLong.data(), tooLong.size(), rows));
}

}  // namespace
