#pragma once
// A download sink for tests: files in memory, the user's answers from a
// queue (Abort once it is empty), and what the page would have been told;
// and the bodies the download test server sends.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "setup/download_run.h"

namespace setup_test {

// The download test server's body of n bytes (download_server.py's body(n)).
inline std::string ServerBody(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 251);
  return bytes;
}

class CMemorySink : public IDownloadSink {
 public:
  std::deque<EDownloadAnswer> Answers;
  std::vector<EDownloadQuestion> Questions;
  std::map<std::u16string, std::string> Files;
  // The addresses of the refused files and why, in order.
  std::vector<std::u16string> Rejected;
  std::vector<EFileRefusal> Refusals;
  std::vector<std::u16string> Deleted;
  std::vector<uint64_t> Starts;
  size_t ProgressBytes = 0;
  size_t LargestFile = 0;  // the most bytes any file held
  int Done = 0;
  bool FailCreate = false;
  bool FailClose = false;
  int CancelAfterQuestions = -1;
  int CancelAfterDone = -1;
  int CancelAfterRefusals = -1;
  int CancelAfterCloses = -1;  // a cancel while a file is flushed and checked
  int Closes = 0;
  std::function<void()> WhileAsking;  // runs as each question is asked

  bool IsCancelled() override {
    return (CancelAfterQuestions >= 0 && static_cast<int>(Questions.size()) >= CancelAfterQuestions) ||
           (CancelAfterDone >= 0 && Done >= CancelAfterDone) ||
           (CancelAfterRefusals >= 0 && static_cast<int>(Refusals.size()) >= CancelAfterRefusals) ||
           (CancelAfterCloses >= 0 && Closes >= CancelAfterCloses);
  }
  EDownloadAnswer Ask(EDownloadQuestion question, const std::u16string&) override {
    Questions.push_back(question);
    if (WhileAsking) WhileAsking();
    if (Answers.empty()) return EDownloadAnswer::kAbort;
    const EDownloadAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  void FileStarted(size_t, bool, const std::u16string&, uint64_t length) override { Starts.push_back(length); }
  void Progress(size_t, bool, size_t bytes) override { ProgressBytes += bytes; }
  void FileDone(size_t, bool) override { ++Done; }
  void FileRefused(size_t, const std::u16string& address, EFileRefusal why) override {
    Rejected.push_back(address);
    Refusals.push_back(why);
  }
  bool CreateLocalFile(const std::u16string& path) override {
    if (FailCreate) return false;
    m_open = path;
    Files[path].clear();
    return true;
  }
  bool WriteLocalFile(const uint8_t* data, size_t size) override {
    std::string& file = Files[m_open];
    file.append(reinterpret_cast<const char*>(data), size);
    LargestFile = std::max(LargestFile, file.size());
    return true;
  }
  bool RewindLocalFile() override {
    Files[m_open].clear();
    return true;
  }
  bool CloseLocalFile() override {
    ++Closes;
    return !FailClose;
  }
  void DeleteLocalFile(const std::u16string& path) override {
    Deleted.push_back(path);
    Files.erase(path);
  }

 private:
  std::u16string m_open;
};

}  // namespace setup_test
