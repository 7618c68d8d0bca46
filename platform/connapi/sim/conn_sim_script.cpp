// The simulated phones' script commands and queries.

#include <chrono>
#include <set>

#include "foundation/sys/codepage.h"
#include "platform/connapi/sim/conn_sim.h"
#include "platform/rapi/sim/sim_log.h"
#include "platform/rapi/sim/sim_script.h"

namespace {

using Options = std::map<std::string, std::string>;

// The calls a fault may name.
const std::set<std::string> kCallNames = {
    "DMAPI_Initialize",      "DMAPI_Terminate", "CONAOpenDM",        "CONACloseDM",
    "CONAGetDeviceCount",    "CONAGetDevices",  "CONAGetDeviceInfo", "FSAPI_Initialize",
    "FSAPI_Terminate",       "CONAOpenFS",      "CONACloseFS",       "CONARegisterFSNotifyCallback",
    "CONAInstallApplication"};

// Options of a command, each known and each number valid.
class COptionReader {
 public:
  // Runs the text commands that set up, steer and inspect the simulated phones. Command parses a
  // line, takes the lock and either waits on m_changed for a gate or a call, or hands over to
  // RunLocked, which sets faults and resets, and passes on to AddPhone, SetInstall or, for the
  // rest, Query. COptionReader checks a command's options and writes the error text, so a handler
  // can stop at the first false. Handlers read options into local objects and store them only once
  // all are valid, so a failed command changes no phone, fault or install script.
  COptionReader(const Options& options, std::string& error) : m_options(options), m_error(error) {}

  // An empty list means that the command takes no options at all. The options lie in a sorted map,
  // so of several unknown ones the alphabetically first is named.
  bool Check(std::initializer_list<const char*> known) {
    for (const auto& [key, value] : m_options) {
      bool found = false;
      for (const char* name : known) found = found || key == name;
      if (!found) return Fail("unknown option " + key);
    }
    return true;
  }
  // A missing option is no error and leaves out at the caller's default. 4294967295 is the largest
  // value taken; 4294967296 would be cut to 0 by the cast, so it is refused first.
  bool Number(const char* name, uint32_t& out) {
    auto found = m_options.find(name);
    if (found == m_options.end()) return true;
    uint64_t value = 0;
    if (!ParseSimNumber(found->second, &value) || value > 0xFFFFFFFFu)
      return Fail(std::string("bad ") + name);
    out = uint32_t(value);
    return true;
  }
  bool Flag(const char* name, bool& out) {
    auto found = m_options.find(name);
    if (found == m_options.end()) return true;
    if (found->second != "yes" && found->second != "no") return Fail(std::string("bad ") + name);
    out = found->second == "yes";
    return true;
  }
  // Cannot fail, and keeps the caller's default when the option is missing. The type of out picks
  // the overload: phone facts are converted to UTF-16, gate names stay as typed.
  void Text(const char* name, std::u16string& out) const {
    auto found = m_options.find(name);
    if (found != m_options.end()) out = JyxUtf8ToUtf16(found->second);
  }
  void Text(const char* name, std::string& out) const {
    auto found = m_options.find(name);
    if (found != m_options.end()) out = found->second;
  }

 private:
  bool Fail(const std::string& message) {
    m_error = message;
    return false;
  }
  // Both members are references, so a reader must not outlive the options and the error text it
  // was made with.
  const Options& m_options;
  std::string& m_error;
};

}  // namespace

bool CConnSim::Command(const std::string& text, std::vector<std::string>& answer, std::string& error) {
  answer.clear();
  error.clear();
  SSimLine line;
  if (!ParseSimLine(text, &line, &error)) return false;
  if (line.words.empty()) return true;
  // A unique_lock is needed because WaitFor has to release it while waiting; other commands hold
  // it to their end, so library calls see each of them whole.
  std::unique_lock<std::mutex> lock(m_mutex);
  const std::string& command = line.words[0];
  COptionReader reader(line.options, error);
  if (command == "wait-gate" || command == "wait-call") {
    uint32_t count = 1;
    if (line.words.size() != 2) {
      error = command + " needs a name";
      return false;
    }
    if (!reader.Check({"ms", "count"}) || !reader.Number("count", count)) return false;
    const std::string name = line.words[1];
    // Runs with the lock held, on every wake-up. wait-gate asks whether an installation is waiting
    // there now; wait-call counts from the start of the log, so calls made before the command
    // count too, and count=2 returns at once if two are already logged.
    auto done = [&] {
      if (command == "wait-gate") return m_waiting[name] > 0;
      uint32_t seen = 0;
      for (const SCall& call : m_calls) seen += call.name == name ? 1 : 0;
      return seen >= count;
    };
    if (WaitFor(line.options, done, lock)) return true;
    error = "timeout";
    return false;
  }
  return RunLocked(line.words, line.options, answer, error);
}

bool CConnSim::WaitFor(const Options& options, const std::function<bool()>& done,
                       std::unique_lock<std::mutex>& lock) {
  uint32_t ms = 10000;
  auto found = options.find("ms");
  uint64_t value = 0;
  // A missing, unreadable or larger ms leaves the default of 10 seconds.
  if (found != options.end() && ParseSimNumber(found->second, &value) && value <= 600000)
    ms = uint32_t(value);
  return m_changed.wait_for(lock, std::chrono::milliseconds(ms), done);
}

// Lines before a failing one keep their effect, and the answers of queries are dropped.
bool CConnSim::RunScript(const std::string& text, std::string& error) {
  size_t start = 0;
  int number = 0;
  // With no newline left, end becomes the text's size and start one more, which ends the loop. A
  // text ending in a newline gives one last empty line, which Command accepts.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++number;
    std::vector<std::string> answer;
    if (!Command(line, answer, error)) {
      error = "line " + std::to_string(number) + ": " + error;
      return false;
    }
    start = end + 1;
  }
  return true;
}

// Needs m_mutex held and at least one word; Command sees to both.
bool CConnSim::RunLocked(const std::vector<std::string>& words, const Options& options,
                         std::vector<std::string>& answer, std::string& error) {
  const std::string& command = words[0];
  COptionReader reader(options, error);
  if (command == "phone") return AddPhone(words, options, error);
  if (command == "install") return SetInstall(words, options, error);
  if (command == "fault") {
    SFault fault;
    if (words.size() != 2 || !kCallNames.count(words[1])) {
      error = "fault needs a call's name";
      return false;
    }
    // Kept apart from the number because value=0 is a valid answer, different from giving no
    // value.
    fault.hasValue = options.count("value") != 0;
    if (!reader.Check({"result", "count", "after", "value"}) || !reader.Number("result", fault.result) ||
        !reader.Number("count", fault.count) || !reader.Flag("after", fault.after) ||
        !reader.Number("value", fault.value))
      return false;
    if ((fault.after && words[1] != "CONAGetDevices") ||
        (fault.hasValue && words[1] != "CONAGetDeviceCount")) {
      error = "after only for CONAGetDevices, value only for CONAGetDeviceCount";
      return false;
    }
    // Replaces an earlier fault of the same call together with what was left of its count.
    m_faults[words[1]] = fault;
    return true;
  }
  if (!reader.Check({})) return false;
  if (command == "reset") {
    m_phones.clear();
    m_faults.clear();
    m_gates.clear();
    m_calls.clear();
    // m_nextHandle and m_nextNumber are not set back, so a handle from before the reset does not
    // become valid again. m_waiting is left too: each waiting installation takes itself off when
    // it wakes, and clearing the map here would bring its gate to -1.
    m_dmStarted = m_fsStarted = false;
    m_dmHandles.clear();
    m_fsHandles.clear();
    m_liveRecords = m_liveInfos = 0;
    ++m_resets;
    m_changed.notify_all();
    return true;
  }
  if (command == "clear-faults" || command == "clear-log") {
    if (command == "clear-faults") m_faults.clear();
    if (command == "clear-log") m_calls.clear();
    return true;
  }
  return Query(command, words, answer, error);
}

bool CConnSim::AddPhone(const std::vector<std::string>& words, const Options& options, std::string& error) {
  COptionReader reader(options, error);
  if (words.size() != 2) {
    error = "phone needs a serial number";
    return false;
  }
  SSimPhone phone;
  phone.facts.serial = JyxUtf8ToUtf16(words[1]);
  // Unplugged phones count as well, because the serial is the key by which commands find a phone.
  if (FindPhone(phone.facts.serial, false)) {
    error = "phone " + words[1] + " exists";
    return false;
  }
  phone.facts.name = phone.facts.serial;
  phone.facts.manufacturer = u"Nokia";
  if (!reader.Check({"name", "model", "maker", "type", "connected"}) ||
      !reader.Number("type", phone.deviceType) || !reader.Flag("connected", phone.connected))
    return false;
  reader.Text("name", phone.facts.name);
  reader.Text("model", phone.facts.model);
  reader.Text("maker", phone.facts.manufacturer);
  // Taken only after all checks, so a refused command uses up no number.
  phone.number = m_nextNumber++;
  m_phones.push_back(std::move(phone));
  m_changed.notify_all();
  return true;
}

bool CConnSim::SetInstall(const std::vector<std::string>& words, const Options& options, std::string& error) {
  COptionReader reader(options, error);
  SSimPhone* phone = words.size() == 2 ? FindPhone(JyxUtf8ToUtf16(words[1]), false) : nullptr;
  if (!phone) {
    error = "install needs a known phone";
    return false;
  }
  // Starts from the defaults, so options left out go back to them and do not keep the phone's
  // earlier setting.
  SSimInstallScript script;
  if (!reader.Check({"steps", "delay", "gate", "gate-step", "disconnect-step", "result"}) ||
      !reader.Number("steps", script.steps) || !reader.Number("delay", script.delayMs) ||
      !reader.Number("gate-step", script.gateStep) ||
      !reader.Number("disconnect-step", script.disconnectStep) || !reader.Number("result", script.result))
    return false;
  reader.Text("gate", script.gate);
  // RunInstallSteps divides by steps and multiplies by 100, which these limits keep valid.
  if (script.steps == 0 || script.steps > 1000 || script.delayMs > 10000) {
    error = "steps from 1 to 1000, delay at most 10000";
    return false;
  }
  phone->install = script;
  return true;
}

bool CConnSim::Query(const std::string& command, const std::vector<std::string>& words,
                     std::vector<std::string>& answer, std::string& error) {
  if (command == "log" || command == "calls") {
    for (const SCall& call : m_calls) answer.push_back(command == "log" ? call.text : call.name);
    return true;
  }
  // Shows what callers have not given back; after a complete cleanup all four numbers are 0.
  if (command == "live") {
    answer.push_back("records=" + std::to_string(m_liveRecords) + " infos=" + std::to_string(m_liveInfos) +
                     " dm=" + std::to_string(m_dmHandles.size()) +
                     " fs=" + std::to_string(m_fsHandles.size()));
    return true;
  }
  if (command == "release") {
    if (words.size() != 2) {
      error = "release needs a gate";
      return false;
    }
    // The gate stays open until a reset, so a release given before the installation arrives works
    // too, and later installations pass without stopping.
    m_gates[words[1]] = true;
    m_changed.notify_all();
    return true;
  }
  // The commands below all need a phone, so a misspelt command without a known serial ends here as
  // well.
  SSimPhone* phone = words.size() == 2 ? FindPhone(JyxUtf8ToUtf16(words[1]), false) : nullptr;
  if (!phone) {
    error = command + ": unknown command or phone";
    return false;
  }
  if (command == "connect" || command == "disconnect") {
    // Copied first because erase makes the pointer invalid. Files, installed applications and
    // number move along, so a phone plugged in again keeps them. With A, B, C in the list, connect
    // A gives B, C, A.
    SSimPhone moved = *phone;
    moved.connected = command == "connect";
    // A phone plugged in again comes last in the list, as a new connection.
    m_phones.erase(m_phones.begin() + (phone - m_phones.data()));
    m_phones.push_back(std::move(moved));
    // Wakes installations waiting at a gate, which give up if their phone is now unplugged.
    m_changed.notify_all();
    return true;
  }
  if (command == "installed") {
    for (const SSimInstalled& app : phone->installed)
      answer.push_back(QuoteSimText(app.fileName.c_str()) + " folder=" + QuoteSimText(app.folder.c_str()) +
                       " kind=" + std::to_string(app.kind) + " options=" + SimHex(app.options));
    return true;
  }
  if (command == "files") {
    for (const auto& [path, bytes] : phone->files)
      answer.push_back(QuoteSimText(path.c_str()) + " size=" + std::to_string(bytes.size()));
    return true;
  }
  // Reached only when the second word names a known phone but the command is none of the above.
  error = "unknown command " + command;
  return false;
}
