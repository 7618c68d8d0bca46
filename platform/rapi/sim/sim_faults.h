#pragma once
// Faults of the simulated device's connection. Each fault applies to session
// calls only (device programs are not disturbed), to one device path or to
// every file when no path is given, and fires count times (or without end).
// Blocks are the read and write calls on the files a fault applies to,
// counted from the moment the fault was set, the first being block 1.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ESimFault {
  ReadError,      // a read that reaches offset `at` or beyond fails (kSimErrReadFault), nothing read
  ShortRead,      // a read that reaches past `at` succeeds with only the bytes before `at`
  ShortWrite,     // a write that reaches past `at` stores only the bytes before `at` and
                  // succeeds with that count
  TimeError,      // CeGetFileTime fails
  HugeSize,       // sizes read 4 GiB more (CeGetFileSize's high part and the find data)
  Delay,          // every block waits `ms` milliseconds first
  Gate,           // block `block` waits until gate `gate` is released
  Disconnect,     // the device disconnects after block `block` was done
  RefuseSession,  // IRAPISession::CeRapiInit fails
  Undeletable,    // CeRegDeleteValue of value `value` of key `key` fails (kSimErrAccessDenied)
  Status,         // IRAPIDevice::GetConnectionStatus answers `status` while connected
  InitHang,       // the flat CeRapiInit does not return until CeRapiUninit
  InitExFail,     // the flat CeRapiInitEx fails at once
  InitExSilent,   // the flat CeRapiInitEx never signals its event
  SessionHang,    // IRAPIDevice::CreateSession does not return until the device disconnects or the
                  // faults are cleared
  DeviceHang,     // IRAPIDevice::GetConnectionStatus and GetDeviceInfo do not return until the
                  // device disconnects or the faults are cleared
};

// The fixture name of a kind ("read-error"), and back.
const char* SimFaultName(ESimFault kind);
bool ParseSimFaultName(const std::string& text, ESimFault* kind);

struct SSimFault {
  ESimFault kind = ESimFault::ReadError;
  std::u16string path;  // a device path; empty: every file
  uint64_t at = 0;
  uint32_t ms = 0;
  uint32_t block = 0;
  std::string gate;
  uint32_t regRoot = 0;
  std::u16string key;
  std::u16string value;
  int32_t status = 0;
  int32_t count = -1;       // firings left; -1 without end
  uint32_t blocksSeen = 0;  // blocks counted since the fault was set
};

// What the faults say about one block of a session's read or write.
struct SSimBlockFaults {
  uint32_t delayMs = 0;
  std::vector<std::string> gates;  // gates to pass before the transfer
  bool disconnectAfter = false;
  bool readError = false;
  bool clip = false;  // the transfer is cut at clipAt
  uint64_t clipAt = 0;
};

// Not thread-safe: the device holds its lock.
class CSimFaults {
 public:
  void Add(SSimFault fault);
  void Clear() { m_faults.clear(); }
  const std::vector<SSimFault>& All() const { return m_faults; }

  // Counts one block of a read (write false) or write of count bytes at
  // position of the file at path, and says what happens to it.
  SSimBlockFaults Block(std::u16string_view path, bool write, uint64_t position, uint32_t count);
  // True (and one firing used) when a fault of this kind applies to path.
  bool Take(ESimFault kind, std::u16string_view path = {});
  bool TakeUndeletable(uint32_t root, std::u16string_view key, std::u16string_view value);
  // The status that a Status fault gives, or 1.
  int32_t Status();

 private:
  static bool AppliesTo(const SSimFault& fault, std::u16string_view path);
  static bool Fire(SSimFault& fault);

  std::vector<SSimFault> m_faults;
};
