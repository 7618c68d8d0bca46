// Fixture commands for device programs and faults.

#include "foundation/sys/codepage.h"
#include "platform/rapi/sim/sim_device.h"
#include "platform/rapi/sim/sim_names.h"
#include "platform/rapi/sim/sim_script_internal.h"

namespace {

// Program and fault lines are both built up in a local object and handed to the device as the last
// step, so a line that fails its checks leaves nothing behind. This helper serves the outcome=
// option of program lines; it matches the names exactly and leaves *outcome alone when none fits.
bool ParseOutcome(const std::string& text, ESimOutcome* outcome) {
  static const struct {
    const char* name;
    ESimOutcome outcome;
  } kOutcomes[] = {{"ok", ESimOutcome::Ok},
                   {"error", ESimOutcome::Error},
                   {"error-silent", ESimOutcome::ErrorSilent},
                   {"hang", ESimOutcome::Hang},
                   {"vanish", ESimOutcome::Vanish},
                   {"no-start", ESimOutcome::NoStart}};
  for (const auto& entry : kOutcomes) {
    if (text == entry.name) {
      *outcome = entry.outcome;
      return true;
    }
  }
  return false;
}

bool ReadProgramOptions(CSimOptions& options, SSimProgramScript* script) {
  // Number writes 64-bit values and skips absent options, so size, block and blocks start from the
  // script's defaults. seed and delay fall back to 0 and gate-block to 1.
  uint64_t size = script->content.size, seed = 0, block = script->blockSize, blocks = script->blocks;
  uint64_t delay = 0, gateBlock = 1;
  // text= is the program's error text here, not file content as on a file line. The limits passed
  // to Number keep seed, block, blocks, delay and gate-block within 32 bits, which the casts below
  // rely on.
  if (!options.Allow({"outcome", "text", "size", "seed", "marker", "src", "block", "blocks", "delay", "gate",
                      "gate-block"}) ||
      !options.Number("size", kSimMaxContentSize, &size) || !options.Number("seed", 0xFFFFFFFF, &seed) ||
      !options.Number("block", 16 * 1024 * 1024, &block) || !options.Number("blocks", 1000000, &blocks) ||
      !options.Number("delay", 600000, &delay) || !options.Number("gate-block", 0xFFFFFFFF, &gateBlock) ||
      !options.Flag("marker", &script->content.marker) || !options.Text("text", &script->errorText)) {
    return false;
  }
  if (const std::string* outcome = options.Find("outcome")) {
    if (!ParseOutcome(*outcome, &script->outcome)) return options.BadValue("outcome");
  }
  // Number checks only the upper limit, so a block size of 0 has to be caught here.
  if (block == 0) return options.BadValue("block");
  if (const std::string* source = options.Find("src")) {
    script->content.kind = SSimContent::EKind::HostFile;
    script->content.hostSource = JyxUtf8ToUtf16(*source);
  }
  script->content.size = size;
  script->content.seed = static_cast<uint32_t>(seed);
  script->blockSize = static_cast<uint32_t>(block);
  script->blocks = static_cast<uint32_t>(blocks);
  script->delayMs = static_cast<uint32_t>(delay);
  if (const std::string* gate = options.Find("gate")) script->gate = *gate;
  script->gateBlock = static_cast<uint32_t>(gateBlock);
  std::string message;
  uint64_t length = 0;
  // Called last because it needs the finished content. The length is not used; the call is there
  // so that content whose size cannot be found fails the line now, with the reason in message.
  if (!SimContentSize(script->content, &length, &message)) return options.Fail(message);
  return true;
}

// The options each kind needs besides path and count.
bool CheckFaultNeeds(const SSimFault& fault, CSimOptions& options) {
  // Most cases test that an option is present, not what it holds, so at=0 is enough for a short
  // read. Options a kind does not need are not refused here. A new kind that needs one must get
  // its own case, as the default accepts everything.
  switch (fault.kind) {
    case ESimFault::ReadError:
    case ESimFault::ShortRead:
    case ESimFault::ShortWrite:
      return options.Has("at") || options.Fail("this fault needs at=");
    case ESimFault::Delay:
      return options.Has("ms") || options.Fail("delay needs ms=");
    case ESimFault::Gate:
      // A block of 0 is treated like a missing one, here and for Disconnect.
      return (options.Has("gate") && options.Has("block") && fault.block > 0) ||
             options.Fail("gate needs gate= and block=");
    case ESimFault::Disconnect:
      return (options.Has("block") && fault.block > 0) || options.Fail("disconnect needs block=");
    case ESimFault::Undeletable:
      return (options.Has("key") && options.Has("value")) ||
             options.Fail("undeletable needs key= and value=");
    case ESimFault::Status:
      return options.Has("status") || options.Fail("status needs status=");
    default:
      return true;
  }
}

}  // namespace

bool RunSimProgramLine(CSimDevice& device, const SSimLine& line, std::string* error) {
  CSimOptions options(line, error);
  std::vector<std::u16string> parts;
  if (line.words.size() != 3) return options.Fail("program PATH backup|restore [options]");
  if (!SimDevicePathWord(line, 1, &parts, error)) return false;
  // The root has no components and cannot be a program.
  if (parts.empty()) return options.BadValue("path");
  SSimProgramScript script;
  // For backup the script keeps the kind it was constructed with; the second test only rejects
  // other words.
  if (line.words[2] == "restore") {
    script.kind = ESimProgramKind::Restore;
  } else if (line.words[2] != "backup") {
    return options.Fail("program kind is backup or restore");
  }
  if (!ReadProgramOptions(options, &script)) return false;
  // The device gets the path as rebuilt from its components, not as it was typed.
  return device.SetProgram(JoinDevicePath(parts, parts.size()), script) == kSimOk ||
         options.Fail("the program path is in the way");
}

bool RunSimFaultLine(CSimDevice& device, const SSimLine& line, std::string* error) {
  CSimOptions options(line, error);
  SSimFault fault;
  if (line.words.size() != 2) return options.Fail("fault KIND [options]");
  if (!ParseSimFaultName(line.words[1], &fault.kind))
    return options.Fail("unknown fault '" + line.words[1] + "'");
  uint64_t count = 0, at = 0, ms = 0, block = 0, status = 0;
  if (!options.Allow({"path", "count", "at", "ms", "block", "gate", "root", "key", "value", "status"}) ||
      !options.Number("count", 0x7FFFFFFF, &count) || !options.Number("at", ~0ull, &at) ||
      !options.Number("ms", 600000, &ms) || !options.Number("block", 0xFFFFFFFF, &block) ||
      !options.Number("status", 0x7FFFFFFF, &status) || !options.Text("path", &fault.path) ||
      !options.Text("key", &fault.key) || !options.Text("value", &fault.value)) {
    return false;
  }
  // Has is needed to tell count=0, which is kept as 0, from no count at all, which gives 1 for a
  // gate and -1 for the other kinds.
  fault.count = options.Has("count") ? static_cast<int32_t>(count) : (fault.kind == ESimFault::Gate ? 1 : -1);
  fault.at = at;
  fault.ms = static_cast<uint32_t>(ms);
  fault.block = static_cast<uint32_t>(block);
  // Fits because Number capped status at 0x7FFFFFFF. Negative values cannot be given, as
  // ParseSimNumber takes no sign.
  fault.status = static_cast<int32_t>(status);
  if (const std::string* gate = options.Find("gate")) fault.gate = *gate;
  // Local machine is the root unless root= names another.
  fault.regRoot = kSimHkeyLocalMachine;
  if (const std::string* root = options.Find("root")) {
    if (!ParseSimRoot(*root, &fault.regRoot)) return options.BadValue("root");
  }
  std::vector<std::u16string> parts;
  // Only a check: the components are dropped and the fault keeps the path as written. An empty
  // path= is treated like none.
  if (!fault.path.empty() && !SplitDevicePath(fault.path, parts, nullptr)) return options.BadValue("path");
  // Must come after the fields are filled, because it reads fault.kind and fault.block as well as
  // the options.
  if (!CheckFaultNeeds(fault, options)) return false;
  // The fault is moved from and must not be used after this call.
  device.AddFault(std::move(fault));
  return true;
}
