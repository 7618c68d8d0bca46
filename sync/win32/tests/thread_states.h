#pragma once
// The engine's states as a test hears them from the engine's threads.

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "sync/sync_engine.h"

class CThreadStates : public CSyncEngine::ISyncCallBack {
 public:
  void OnStateChanged(int state) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_states.push_back(state);
  }
  void OnFilesChanged() override {}
  // The states heard so far, joined by blanks.
  std::string Joined() {
    std::lock_guard<std::mutex> guard(m_mutex);
    std::string text;
    for (int state : m_states) text += (text.empty() ? "" : " ") + std::to_string(state);
    return text;
  }
  // Waits until the states heard end with tail; false after timeoutMs.
  bool WaitForTail(const std::string& tail, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      const std::string text = Joined();
      if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
        return true;
      Sleep(10);
    }
    return false;
  }

 private:
  std::mutex m_mutex;
  std::vector<int> m_states;
};
