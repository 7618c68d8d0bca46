/*
 * Runs one text command against the simulated devices and collects its answer lines. Run parses
 * the command, takes off a leading device key and offers unkeyed commands to the hub. What remains
 * passes through a chain: plain device actions, queries, programs and held files, and last the
 * fixture-line interpreter. The hub, query and program stages report through handled whether the
 * command was theirs, so false with handled set is a final failure, while false without it means
 * that the next stage should try.
 */
#include "platform/rapi/wire/wire_control.h"

#include <algorithm>

#include "foundation/sys/codepage.h"
#include "foundation/sys/file.h"
#include "platform/rapi/sim/sim_device.h"
#include "platform/rapi/sim/sim_hub.h"
#include "platform/rapi/sim/sim_script.h"

namespace {

constexpr uint32_t kDefaultWaitMs = 10000;

// Keys name host folders: letters, digits, '-' and '_' only.
bool IsValidKey(const std::string& key) {
  // The key becomes a folder below the device root, so an empty key would name the root itself.
  // Dots and separators are refused below, which keeps ".." from naming a folder outside it.
  if (key.empty() || key.size() > 32) return false;
  for (char c : key) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '-' && c != '_') return false;
  }
  return true;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  // The unsigned type matters: a negative char would make c >> 4 a negative index. Byte 0xA7 gives
  // "a7".
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

// The constant false lets a caller store the message and leave in one return, or write "call ||
// Fail(...)", where the message is set only if the call failed.
bool Fail(std::string* error, const std::string& message) {
  *error = message;
  return false;
}

bool WaitOption(const SSimLine& line, uint32_t* ms, std::string* error) {
  *ms = kDefaultWaitMs;
  auto it = line.options.find("ms");
  uint64_t value = 0;
  if (it == line.options.end()) return true;
  // The ceiling is one hour in milliseconds, which also makes the cast below lossless. ms=0 is
  // accepted.
  if (!ParseSimNumber(it->second, &value) || value > 3600000) return Fail(error, "bad value for 'ms'");
  *ms = static_cast<uint32_t>(value);
  return true;
}

bool ReadHostFile(const std::string& path, std::string* text, std::string* error) {
  CJyxFile file;
  uint64_t size = 0;
  // The 16 MB limit is tested before the text is resized and keeps the size within the 32 bits
  // that Read takes.
  if (!file.OpenRead(JyxUtf8ToUtf16(path).c_str()) || !file.GetSize(&size) || size > 16 * 1024 * 1024) {
    return Fail(error, "cannot read '" + path + "'");
  }
  text->resize(size);
  uint32_t done = 0;
  // A short read is a failure too, so a caller never goes on with half a file.
  if (!file.Read(text->data(), static_cast<uint32_t>(size), &done) || done != size) {
    return Fail(error, "cannot read '" + path + "'");
  }
  return true;
}

std::string ProgramLine(const SSimProgramRun& run) {
  return std::to_string(run.id) + " " + run.result + " " + QuoteSimText(run.program.c_str()) + " " +
         QuoteSimText(run.targetPath.c_str()) + " marker=" + (run.targetHasMarker ? "yes" : "no") + " " +
         QuoteSimText(run.message.c_str());
}

bool StatLine(CSimDevice& device, const SSimLine& line, std::vector<std::string>* data, std::string* error) {
  if (line.words.size() != 2) return Fail(error, "stat PATH");
  SSimFindData entry;
  if (device.Stat(JyxUtf8ToUtf16(line.words[1]), &entry) != kSimOk) return Fail(error, "no such entry");
  data->push_back("attributes=" + SimHex(entry.attributes) + " size=" + std::to_string(entry.size) +
                  " created=" + std::to_string(entry.creationTime) + " accessed=" +
                  std::to_string(entry.lastAccessTime) + " written=" + std::to_string(entry.lastWriteTime));
  return true;
}

bool RegGetLine(CSimDevice& device, const SSimLine& line, std::vector<std::string>* data,
                std::string* error) {
  uint32_t root = 0;
  // The word count comes first because the root is only parsed, and words[1] only touched, when
  // all four words are there.
  if (line.words.size() != 4 || !ParseSimRoot(line.words[1], &root))
    return Fail(error, "reg-get ROOT KEY NAME");
  uint32_t type = 0;
  std::string bytes;
  if (!device.GetRegValue(root, JyxUtf8ToUtf16(line.words[2]), JyxUtf8ToUtf16(line.words[3]), &type,
                          &bytes)) {
    return Fail(error, "no such value");
  }
  data->push_back("type=" + std::to_string(type) + " " + Hex(bytes));
  return true;
}

// access= and share= of hold: none, read, write or read-write.
bool AccessBits(const SSimLine& line, const char* name, const char* fallback, uint32_t read, uint32_t write,
                uint32_t* bits) {
  // Serves both options of hold: the caller passes the bits that stand for read and write, and
  // "read-write" joins them. An unknown word returns false without a message, since the caller
  // answers with its usage line.
  auto it = line.options.find(name);
  const std::string value = it == line.options.end() ? fallback : it->second;
  if (value == "none") {
    *bits = 0;
  } else if (value == "read") {
    *bits = read;
  } else if (value == "write") {
    *bits = write;
  } else if (value == "read-write") {
    *bits = read | write;
  } else {
    return false;
  }
  return true;
}

bool ParseId(const std::string& text, uint32_t* id) {
  uint64_t value = 0;
  // The range is checked before the cast; otherwise 4294967297 would turn into id 1. Zero is
  // refused as well.
  if (!ParseSimNumber(text, &value) || value == 0 || value > 0xFFFFFFFFu) return false;
  *id = static_cast<uint32_t>(value);
  return true;
}

// Device programs started and ended from outside, and files held open as
// another program on the device would.
bool RunProgramOrHold(CSimDevice& device, const SSimLine& line, std::vector<std::string>* data,
                      std::string* error, bool* handled) {
  const std::string& name = line.words[0];
  const bool oneArgument = line.words.size() == 2 && line.options.empty();
  uint32_t id = 0;
  *handled = true;
  if (name == "start-program") {
    if (line.words.size() != 3 || !line.options.empty())
      return Fail(error, "start-program PATH COMMAND-LINE");
    const uint32_t result =
        device.RunProgram(JyxUtf8ToUtf16(line.words[1]), JyxUtf8ToUtf16(line.words[2]), &id);
    if (result != kSimOk) return Fail(error, "not started (error " + std::to_string(result) + ")");
    data->push_back(std::to_string(id));
    return true;
  }
  if (name == "stop-program") {
    if (!oneArgument || !ParseId(line.words[1], &id)) return Fail(error, "stop-program ID");
    return device.StopProgram(id) || Fail(error, "no such running program");
  }
  if (name == "hold") {
    uint32_t access = 0;
    uint32_t share = 0;
    // Without options the file is held for reading and shared with nobody. The last test refuses
    // other options: access=read with foo=1 makes two entries, but the counts add up to one.
    if (line.words.size() != 2 ||
        !AccessBits(line, "access", "read", kSimGenericRead, kSimGenericWrite, &access) ||
        !AccessBits(line, "share", "none", kSimShareRead, kSimShareWrite, &share) ||
        line.options.size() > line.options.count("access") + line.options.count("share")) {
      return Fail(error, "hold PATH [access=read|write|read-write] [share=none|read|write|read-write]");
    }
    const uint32_t result = device.HoldFile(JyxUtf8ToUtf16(line.words[1]), access, share, &id);
    if (result != kSimOk) return Fail(error, "not opened (error " + std::to_string(result) + ")");
    data->push_back(std::to_string(id));
    return true;
  }
  if (name == "release-file") {
    if (!oneArgument || !ParseId(line.words[1], &id)) return Fail(error, "release-file HANDLE");
    return device.ReleaseFile(id) || Fail(error, "no such hold");
  }
  *handled = false;
  // Not a failure yet: handled is false and no message is set, so RunDeviceCommand goes on to the
  // fixture lines.
  return false;
}

// The commands that wait or report.
bool RunQuery(CSimDevice& device, const SSimLine& line, std::vector<std::string>* data, std::string* error,
              bool* handled) {
  const std::string& name = line.words[0];
  uint32_t ms = 0;
  *handled = true;
  if (name == "wait-gate") {
    if (line.words.size() != 2) return Fail(error, "wait-gate GATE [ms=N]");
    // The wait starts only once ms= has parsed, so a bad value is reported at once and keeps its
    // own message instead of "timeout".
    return WaitOption(line, &ms, error) && (device.WaitGateHeld(line.words[1], ms) || Fail(error, "timeout"));
  }
  if (name == "wait-programs") {
    return WaitOption(line, &ms, error) && (device.WaitProgramsIdle(ms) || Fail(error, "timeout"));
  }
  if (name == "wait-call") {
    if (line.words.size() != 2) return Fail(error, "wait-call OP [ms=N]");
    return WaitOption(line, &ms, error) && (device.WaitForCall(line.words[1], ms) || Fail(error, "timeout"));
  }
  if (name == "programs") {
    for (const SSimProgramRun& run : device.ProgramRuns()) data->push_back(ProgramLine(run));
    return true;
  }
  if (name == "log") {
    for (const SSimCall& call : device.Calls()) data->push_back(FormatSimCall(call));
    return true;
  }
  if (name == "stat") return StatLine(device, line, data, error);
  if (name == "reg-get") return RegGetLine(device, line, data, error);
  if (name == "content") {
    std::string bytes;
    if (line.words.size() != 2) return Fail(error, "content PATH");
    if (device.ReadFileContent(JyxUtf8ToUtf16(line.words[1]), &bytes) != kSimOk)
      return Fail(error, "cannot read");
    // Hex keeps the answer on one line whatever bytes the file holds. An empty file gives one
    // empty line.
    data->push_back(Hex(bytes));
    return true;
  }
  *handled = false;
  return false;
}

bool RunDeviceCommand(CSimDevice& device, const SSimLine& line, std::vector<std::string>* data,
                      std::string* error) {
  const std::string& name = line.words[0];
  // These shapes are exact: "connect now" or "connect x=1" doesn't match the table below and falls
  // through to the later stages.
  const bool oneWord = line.words.size() == 1 && line.options.empty();
  const bool gateWord = line.words.size() == 2 && line.options.empty();
  // An action without arguments or a result needs only a row here; the loop calls it through the
  // member pointer and reports success.
  static const struct {
    const char* name;
    void (CSimDevice::*action)();
  } kActions[] = {{"connect", &CSimDevice::Connect},
                  {"disconnect", &CSimDevice::Disconnect},
                  {"clear-faults", &CSimDevice::ClearFaults},
                  {"clear-log", &CSimDevice::ClearCalls},
                  {"stop-programs", &CSimDevice::StopPrograms}};
  for (const auto& entry : kActions) {
    if (oneWord && name == entry.name) {
      (device.*entry.action)();
      return true;
    }
  }
  if (gateWord && (name == "arm" || name == "release")) {
    name == "arm" ? device.ArmGate(line.words[1]) : device.ReleaseGate(line.words[1]);
    return true;
  }
  bool handled = false;
  // Each stage sets handled on entry, so one flag serves both calls. It must be tested before ok
  // is believed.
  bool ok = RunQuery(device, line, data, error, &handled);
  if (handled) return ok;
  ok = RunProgramOrHold(device, line, data, error, &handled);
  if (handled) return ok;
  // RunSimLine isn't given data, so a fixture line run as a command answers without lines.
  return RunSimLine(device, line, error);
}

}  // namespace

CWireControl::CWireControl(CSimHub& hub, std::u16string deviceRoot)
    : m_hub(hub), m_deviceRoot(std::move(deviceRoot)) {}

bool CWireControl::Run(const std::string& command, std::vector<std::string>* data, std::string* error) {
  // The stages only append to data, so lines left from an earlier command would otherwise be mixed
  // into this answer.
  data->clear();
  error->clear();
  SSimLine line;
  if (!ParseSimLine(command, &line, error)) return false;
  std::string key;
  // "@a connect" gives the key "a" and leaves "connect" as words[0], where the later stages look
  // for the command. A lone "@" is too short for a key and stays a command word.
  if (!line.words.empty() && line.words[0].size() > 1 && line.words[0][0] == '@') {
    key = line.words[0].substr(1);
    line.words.erase(line.words.begin());
  }
  // Catches a blank line and a key with nothing after it. The stages below read words[0] without
  // checking.
  if (line.words.empty()) return Fail(error, "no command");
  bool handled = false;
  // With a key the hub is skipped, so "@a devices" goes to device a and doesn't list the hub.
  if (key.empty()) {
    const bool ok = RunHubCommand(line, data, error, &handled);
    if (handled) return ok;
  }
  uint32_t id = 0;
  // Shared ownership keeps the device alive until the command ends, which matters for those that
  // wait.
  std::shared_ptr<CSimDevice> device;
  if (key.empty()) {
    const auto devices = m_hub.Devices();
    if (!devices.empty()) device = m_hub.Device(devices.front().first);
  } else {
    device = m_hub.Find(key, &id);
  }
  if (!device) return Fail(error, key.empty() ? "no device" : "no device '" + key + "'");
  return RunDeviceCommand(*device, line, data, error);
}

bool CWireControl::RunHubCommand(const SSimLine& line, std::vector<std::string>* data, std::string* error,
                                 bool* handled) {
  const std::string& name = line.words[0];
  *handled = true;
  if (name == "ping") return true;
  if (name == "quit") {
    // Only records the request for QuitRequested; the command itself succeeds at once.
    m_quit = true;
    return true;
  }
  if (name == "add") return Add(line, error);
  if (name == "wait-init") {
    uint32_t ms = 0;
    uint64_t count = 1;
    auto it = line.options.find("count");
    // The limit of 1000 also keeps the cast to int below lossless. Without the option, one waiter
    // is enough.
    if (it != line.options.end() && (!ParseSimNumber(it->second, &count) || count > 1000)) {
      return Fail(error, "bad value for 'count'");
    }
    return WaitOption(line, &ms, error) &&
           (m_hub.WaitInitWaiters(static_cast<int>(count), ms) || Fail(error, "timeout"));
  }
  if (name == "devices") {
    // Fetched once, so every line of the answer is judged by the same list.
    const std::vector<uint32_t> connected = m_hub.Connected();
    for (const auto& [id, deviceKey] : m_hub.Devices()) {
      const bool on = std::find(connected.begin(), connected.end(), id) != connected.end();
      data->push_back(std::to_string(id) + " " + deviceKey + (on ? " connected" : " disconnected"));
    }
    return true;
  }
  *handled = false;
  return false;
}

// Key, option names, fixture file and the connected value are all checked before the hub is
// called, so a line refused here adds no device.
bool CWireControl::Add(const SSimLine& line, std::string* error) {
  if (line.words.size() != 2 || !IsValidKey(line.words[1])) {
    return Fail(error, "add KEY [connected=yes|no] [fixture=FILE]");
  }
  // A misspelt option is refused because ignoring it would change the meaning: "conected=no" would
  // add a connected device.
  for (const auto& [option, value] : line.options) {
    if (option != "fixture" && option != "connected") return Fail(error, "unknown option '" + option + "'");
  }
  std::string fixture;
  auto it = line.options.find("fixture");
  if (it != line.options.end() && !ReadHostFile(it->second, &fixture, error)) return false;
  it = line.options.find("connected");
  if (it != line.options.end() && it->second != "yes" && it->second != "no") {
    return Fail(error, "bad value for 'connected'");
  }
  // The iterator now belongs to "connected", and only "yes" and "no" are left as values. A missing
  // option means connected.
  const bool connected = it == line.options.end() || it->second == "yes";
  const std::u16string folder = m_deviceRoot + u"\\" + JyxUtf8ToUtf16(line.words[1]);
  // An id of 0 from the hub counts as failure; any other id becomes plain success and isn't
  // reported.
  return m_hub.Add(line.words[1], folder, fixture, connected, error) != 0;
}
