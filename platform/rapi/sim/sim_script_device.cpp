// Fixture commands for the device's facts, folders, files and registry, and
// the dispatch of every fixture command.

#include "foundation/sys/codepage.h"
#include "platform/rapi/sim/sim_device.h"
#include "platform/rapi/sim/sim_names.h"
#include "platform/rapi/sim/sim_script.h"
#include "platform/rapi/sim/sim_script_internal.h"

namespace {

// "A.B" into two numbers, or "WxH".
bool ParsePair(const std::string& text, char separator, uint64_t* a, uint64_t* b) {
  // Splits at the first separator, so "5.2.1" fails on the second half "2.1", and a width cannot
  // be written with 0x because its own 'x' would be taken as the separator. The upper limit lets
  // both halves fit an int32_t. *a may already be written when the second half fails.
  const size_t at = text.find(separator);
  return at != std::string::npos && ParseSimNumber(std::string_view(text).substr(0, at), a) &&
         ParseSimNumber(std::string_view(text).substr(at + 1), b) && *a <= 0x7FFFFFFF && *b <= 0x7FFFFFFF;
}

bool RunDeviceLine(CSimDevice& device, const SSimLine& line, std::string* error) {
  CSimOptions options(line, error);
  if (line.words.size() != 1) return options.Fail("device takes only options");
  if (!options.Allow({"name", "platform", "os", "id", "screen", "temp"})) return false;
  // All changes go into a copy that is handed back in one step at the end. Options not given keep
  // their present values, and a bad one returns before the device is touched.
  SSimFacts facts = device.Facts();
  uint64_t a = 0, b = 0;
  if (const std::string* os = options.Find("os")) {
    if (!ParsePair(*os, '.', &a, &b)) return options.BadValue("os");
    facts.osMajor = static_cast<uint32_t>(a);
    facts.osMinor = static_cast<uint32_t>(b);
  }
  if (const std::string* screen = options.Find("screen")) {
    if (!ParsePair(*screen, 'x', &a, &b)) return options.BadValue("screen");
    facts.screenWidth = static_cast<int32_t>(a);
    facts.screenHeight = static_cast<int32_t>(b);
  }
  if (const std::string* id = options.Find("id")) {
    // A failed parse can at most concern the copy, never the device's own id.
    if (!ParseSimGuid(*id, &facts.id)) return options.BadValue("id");
  }
  std::vector<std::u16string> parts;
  // A temp path without components, such as the root, is refused along with malformed ones. The
  // path is stored further down as rebuilt from its components, not as it was typed.
  if (options.Has("temp") &&
      (!SplitDevicePath(JyxUtf8ToUtf16(*options.Find("temp")), parts, nullptr) || parts.empty())) {
    return options.BadValue("temp");
  }
  options.Text("name", &facts.name);
  options.Text("platform", &facts.platform);
  if (options.Has("temp")) facts.tempPath = JoinDevicePath(parts, parts.size());
  device.SetFacts(facts);
  return true;
}

// The path of a folder or file line: its components, the last one replaced
// by a name= option (which may hold any characters, backslashes too).
bool EntryPath(const SSimLine& line, CSimOptions& options, std::vector<std::u16string>* parts,
               std::string* error) {
  // The command counts as a word, so two words mean one path.
  if (line.words.size() != 2) return options.Fail("one device path expected");
  if (!SimDevicePathWord(line, 1, parts, error)) return false;
  if (const std::string* name = options.Find("name")) {
    if (name->empty()) return options.BadValue("name");
    // Added as one more component after those of the path and never split, so a backslash in it
    // stays part of the name: \Temp with name=a\b gives the two components Temp and a\b.
    parts->push_back(JyxUtf8ToUtf16(*name));
  }
  // Tested after name= has been added, so the root is accepted as the path when name= supplies the
  // entry.
  if (parts->empty()) return options.Fail("the root folder cannot be given");
  return true;
}

// Fills the spec from the options, with times= as the fallback for the three single times.
bool ReadEntrySpec(CSimOptions& options, SSimEntrySpec* spec) {
  std::optional<uint64_t> all;
  uint64_t attributes = 0;
  if (!options.Time("times", &all) || !options.Time("created", &spec->creation) ||
      !options.Time("accessed", &spec->lastAccess) || !options.Time("written", &spec->lastWrite) ||
      !options.Number("attributes", 0xFFFFFFFF, &attributes)) {
    return false;
  }
  // Runs after all four options are read, so their order on the line does not matter and a single
  // time wins over times=. With times=100 written=200 the creation and access times become 100 and
  // the write time 200.
  if (all) {
    if (!spec->creation) spec->creation = all;
    if (!spec->lastAccess) spec->lastAccess = all;
    if (!spec->lastWrite) spec->lastWrite = all;
  }
  // Copied only when given; otherwise the local's 0 would replace the spec's own default.
  if (options.Has("attributes")) spec->attributes = static_cast<uint32_t>(attributes);
  return true;
}

bool RunFolderLine(CSimDevice& device, const SSimLine& line, std::string* error) {
  CSimOptions options(line, error);
  std::vector<std::u16string> parts;
  SSimEntrySpec spec;
  // Every check comes before PutFolder, so a line refused here leaves the device as it was. Allow
  // goes first, so a misspelt option is reported before any bad value.
  if (!options.Allow({"name", "times", "created", "accessed", "written", "attributes"}) ||
      !EntryPath(line, options, &parts, error) || !ReadEntrySpec(options, &spec)) {
    return false;
  }
  if (device.PutFolder(parts, spec) != kSimOk) return options.Fail("a file is in the way");
  return true;
}

// The content options of a file or an append: size (with seed and marker),
// text or src.
bool ReadContent(CSimOptions& options, SSimContent* content) {
  uint64_t seed = 0;
  if (!options.Number("size", kSimMaxContentSize, &content->size) ||
      !options.Number("seed", 0xFFFFFFFF, &seed) || !options.Flag("marker", &content->marker)) {
    return false;
  }
  // Without seed= this stores 0, whatever the content held before.
  content->seed = static_cast<uint32_t>(seed);
  // Each Has counts as 0 or 1, so the sum is the number of sources given. None at all passes here;
  // RunAppendLine checks for that itself.
  if (options.Has("text") + options.Has("src") + options.Has("size") > 1) {
    return options.Fail("give one of size, text and src");
  }
  if (const std::string* text = options.Find("text")) {
    content->kind = SSimContent::EKind::Bytes;
    // The bytes of the word as they stand in the fixture, UTF-8 without conversion or terminator.
    content->bytes = *text;
  } else if (const std::string* source = options.Find("src")) {
    content->kind = SSimContent::EKind::HostFile;
    content->hostSource = JyxUtf8ToUtf16(*source);
  }
  // Only text= and src= change the kind above, so this refuses marker=yes next to either of them.
  // marker=no is accepted with any source.
  if (content->marker && content->kind != SSimContent::EKind::Pattern)
    return options.Fail("marker needs size");
  return true;
}

bool RunFileLine(CSimDevice& device, const SSimLine& line, std::string* error) {
  CSimOptions options(line, error);
  std::vector<std::u16string> parts;
  SSimEntrySpec spec;
  SSimContent content;
  if (!options.Allow({"name", "times", "created", "accessed", "written", "attributes", "size", "seed",
                      "marker", "text", "src"}) ||
      !EntryPath(line, options, &parts, error) || !ReadEntrySpec(options, &spec) ||
      !ReadContent(options, &content)) {
    return false;
  }
  std::string message;
  // The device may explain a failure in message; the general text below is used when it leaves
  // message empty.
  const uint32_t result = device.PutFile(parts, content, spec, &message);
  if (result == kSimOk) return true;
  return options.Fail(message.empty() ? "the path is in the way or the file is open" : message);
}

bool RunAppendLine(CSimDevice& device, const SSimLine& line, std::string* error) {
  CSimOptions options(line, error);
  SSimContent content;
  if (line.words.size() != 2)
    return options.Fail("append PATH [size=N [seed=N] [marker=yes]] [text=T] [src=F]");
  if (!options.Allow({"size", "seed", "marker", "text", "src"}) || !ReadContent(options, &content))
    return false;
  // A file line may leave its content out, an append may not. seed= or marker= alone does not
  // count as content, while size=0 does.
  if (!options.Has("size") && !options.Has("text") && !options.Has("src"))
    return options.Fail("nothing to append");
  std::string message;
  // The path goes to the device as one string, not as the component list that a file line builds.
  const uint32_t result = device.AppendToFile(JyxUtf8ToUtf16(line.words[1]), content, &message);
  if (result == kSimOk) return true;
  return options.Fail(message.empty() ? "no such file (error " + std::to_string(result) + ")" : message);
}

// Turns a type word and a value word into the type number and the stored bytes. The binary case
// appends to *bytes, so the caller must pass it in empty.
bool RegistryBytes(const std::string& type, const std::string& value, uint32_t* typeNumber,
                   std::string* bytes) {
  uint64_t number = 0;
  if (type == "sz") {
    *typeNumber = kSimRegSz;
    *bytes = SimRegTextBytes(JyxUtf8ToUtf16(value));
    return true;
  }
  if (type == "dword") {
    // The number is parsed with 64 bits, so one above 0xFFFFFFFF is refused and not cut off by the
    // cast.
    if (!ParseSimNumber(value, &number) || number > 0xFFFFFFFF) return false;
    *typeNumber = kSimRegDword;
    *bytes = SimRegDwordBytes(static_cast<uint32_t>(number));
    return true;
  }
  if (type == "binary") {
    // Two digits make one byte, so an odd count is refused. An empty value passes and gives a
    // binary value of no bytes.
    if (value.size() % 2 != 0) return false;
    *typeNumber = kSimRegBinary;
    for (size_t i = 0; i < value.size(); i += 2) {
      // The added 0x makes ParseSimNumber read the pair as hexadecimal: 0AFF gives the bytes 0A
      // and FF. A pair holding any other character fails the whole value.
      if (!ParseSimNumber("0x" + value.substr(i, 2), &number)) return false;
      *bytes += static_cast<char>(number);
    }
    return true;
  }
  return false;
}

bool RunRegLine(CSimDevice& device, const SSimLine& line, std::string* error) {
  CSimOptions options(line, error);
  uint32_t root = 0;
  // reg takes no options at all, so a key, name or value containing '=' has to be quoted, or it is
  // read as an option and refused.
  if (!options.Allow({})) return false;
  // Three words make just a key; six also set a value in it. An empty name must be written as ""
  // to keep the count right.
  if (line.words.size() != 3 && line.words.size() != 6) return options.Fail("reg ROOT KEY [NAME TYPE VALUE]");
  if (!ParseSimRoot(line.words[1], &root)) return options.Fail("unknown root '" + line.words[1] + "'");
  const std::u16string key = JyxUtf8ToUtf16(line.words[2]);
  if (line.words.size() == 3) {
    return device.PutRegKey(root, key) || options.Fail("bad key path");
  }
  uint32_t type = 0;
  std::string bytes;
  // The value is converted before the device is called, so a bad type or value leaves the registry
  // unchanged.
  if (!RegistryBytes(line.words[4], line.words[5], &type, &bytes)) return options.Fail("bad value or type");
  return device.PutRegValue(root, key, JyxUtf8ToUtf16(line.words[3]), type, bytes) ||
         options.Fail("bad key path");
}

}  // namespace

// Commands are matched exactly, in lower case. The command stays in words[0], so the handlers find
// their arguments from index 1 and include it in their word counts.
bool RunSimLine(CSimDevice& device, const SSimLine& line, std::string* error) {
  // A blank or comment line counts as success and does nothing.
  if (line.words.empty()) return true;
  const std::string& command = line.words[0];
  if (command == "device") return RunDeviceLine(device, line, error);
  if (command == "folder") return RunFolderLine(device, line, error);
  if (command == "file") return RunFileLine(device, line, error);
  if (command == "append") return RunAppendLine(device, line, error);
  if (command == "reg") return RunRegLine(device, line, error);
  if (command == "program") return RunSimProgramLine(device, line, error);
  if (command == "fault") return RunSimFaultLine(device, line, error);
  *error = "unknown command '" + command + "'";
  return false;
}
