#pragma once
// The call log of the simulated device: every session call, every
// device-object call (information, status, sessions) and every device
// program's start and end, in the order the device handled them, for tests
// to assert on.

#include <cstdint>
#include <deque>
#include <string>

struct SSimCall {
  uint32_t session = 0;  // the session's id; 0 for device-object calls and programs
  std::string op;        // "CeCreateFile", "GetDeviceInfo", "program"
  std::string args;      // the arguments as text, paths in UTF-8 ("\"\\Temp\\x\" access=0x80000000 ...")
  uint64_t result = 0;   // the call's result (a handle, a count, TRUE/FALSE, an error code)
  uint32_t error = 0;    // the last error the call left (0 on success)
};

// A text argument for the log: the UTF-8 text in double quotes (control
// characters as \xNN), or null.
std::string QuoteSimText(const char16_t* text);

// A number for the log in hexadecimal ("0x104").
std::string SimHex(uint64_t value);

// One line: "s3 CeCreateFile \"\\Temp\\x\" ... -> 0x104 error 0".
std::string FormatSimCall(const SSimCall& call);

// The log keeps the newest kCapacity calls. Not thread-safe: the device
// holds its lock.
class CSimLog {
 public:
  static constexpr size_t kCapacity = 100000;

  void Add(SSimCall call);
  const std::deque<SSimCall>& Calls() const { return m_calls; }
  void Clear() { m_calls.clear(); }

 private:
  std::deque<SSimCall> m_calls;
};
