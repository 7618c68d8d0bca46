// The fixture format: words, values, and the commands that describe facts,
// folders, files and registry values. Programs and faults are in
// sim_script_programs.cpp.

#include "platform/rapi/sim/sim_script.h"

#include "foundation/sys/codepage.h"
#include "foundation/sys/time.h"
#include "platform/rapi/sim/sim_device.h"
#include "platform/rapi/sim/sim_names.h"
#include "platform/rapi/sim/sim_script_internal.h"

namespace {

// Text passes through three stages: RunSimScript cuts it at '\n', ParseSimLine splits each piece
// into words and options, and RunSimLine carries out the command, whose handler reads its options
// through CSimOptions. Because the cut is at '\n' alone, '\r' has to count as a blank here;
// otherwise a line ending in CRLF would carry the '\r' into its last word.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes exactly the given number of digits and writes *value only on success. Callers ask for 16
// digits at most, which is what 64 bits hold.
bool ParseHex(std::string_view text, uint64_t* value, size_t digits) {
  if (text.size() != digits) return false;
  uint64_t v = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = v * 16 + d;
  }
  *value = v;
  return true;
}

// Reads one word from text at *at; false for an unclosed quote.
bool ReadWord(std::string_view text, size_t* at, std::string* word, size_t* equals) {
  word->clear();
  *equals = std::string::npos;
  bool quoted = false;
  size_t i = *at;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // A quote followed by another stands for one quote character, so "a""b" reads as a"b. A
      // single quote only ends the quoted stretch, not the word: a"b c"d is the one word ab cd.
      if (c != '"') {
        *word += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        *word += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (IsBlank(c)) {
      break;
    } else {
      // The position is counted in the finished word, not in text, so quotes that were dropped
      // before it do not shift it. Only the first unquoted '=' is noted: name="a=b" gives the word
      // name=a=b with *equals at 4.
      if (c == '=' && *equals == std::string::npos) *equals = word->size();
      *word += c;
    }
  }
  *at = i;
  return !quoted;
}

}  // namespace

bool ParseSimLine(std::string_view text, SSimLine* line, std::string* error) {
  line->words.clear();
  line->options.clear();
  size_t at = 0;
  while (true) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    // '#' is tested only where a word starts, so a#b stays one word, and a quoted "#a" is a word
    // as well because it starts with the quote.
    if (at >= text.size() || text[at] == '#') return true;
    std::string word;
    size_t equals = 0;
    if (!ReadWord(text, &at, &word, &equals)) {
      *error = "unclosed quote";
      return false;
    }
    // A quoted empty word "" arrives here as an empty positional word and is kept, which is how a
    // reg line can give an empty value name. key= gives an option with an empty value.
    if (equals == std::string::npos) {
      line->words.push_back(std::move(word));
    } else if (!line->options.emplace(word.substr(0, equals), word.substr(equals + 1)).second) {
      *error = "option '" + word.substr(0, equals) + "' given twice";
      return false;
    }
  }
}

bool ParseSimNumber(std::string_view text, uint64_t* value) {
  // A bare "0x" is too short for this branch and fails in the decimal loop at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    if (text.empty() || text.size() > 16) return false;
    return ParseHex(text, value, text.size());
  }
  // The largest 19-digit number, 9999999999999999999, is below 2^64, so the loop cannot overflow.
  // Numbers of 20 digits are refused even where they would fit; those have to be written in
  // hexadecimal.
  if (text.empty() || text.size() > 19) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

bool ParseSimGuid(std::string_view text, SJyxGuid* guid) {
  // Braces and dashes are checked by position; the digits between them are left to ParseHex, which
  // refuses anything else. *guid is written only after all five groups have parsed.
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-') {
    return false;
  }
  uint64_t a = 0, b = 0, c = 0, d = 0, e = 0;
  if (!ParseHex(text.substr(1, 8), &a, 8) || !ParseHex(text.substr(10, 4), &b, 4) ||
      !ParseHex(text.substr(15, 4), &c, 4) || !ParseHex(text.substr(20, 4), &d, 4) ||
      !ParseHex(text.substr(25, 12), &e, 12)) {
    return false;
  }
  guid->Data1 = static_cast<uint32_t>(a);
  guid->Data2 = static_cast<uint16_t>(b);
  guid->Data3 = static_cast<uint16_t>(c);
  guid->Data4[0] = static_cast<uint8_t>(d >> 8);
  guid->Data4[1] = static_cast<uint8_t>(d);
  // The last group fills Data4[2] to Data4[7] with its most significant byte first: the shift runs
  // from 40 down to 0, so 0123456789AB is stored as 01 23 45 67 89 AB.
  for (int i = 0; i < 6; ++i) guid->Data4[2 + i] = static_cast<uint8_t>(e >> (8 * (5 - i)));
  return true;
}

bool ParseSimTime(std::string_view text, uint64_t* fileTime) {
  // A plain number never contains a 'T', so its presence alone selects the date form.
  if (text.find('T') == std::string_view::npos) return ParseSimNumber(text, fileTime);
  // YYYY-MM-DDTHH:MM:SS[.mmm]
  if (text.size() != 19 && text.size() != 23) return false;
  // Start and length of each field. kSeparator[i - 1] is the character just before field i: '-' at
  // 4 before the month, '.' at 19 before the milliseconds.
  static const size_t kAt[] = {0, 5, 8, 11, 14, 17, 20};
  static const size_t kLength[] = {4, 2, 2, 2, 2, 2, 3};
  static const char kSeparator[] = "--T::.";
  uint64_t field[7] = {};
  for (size_t i = 0; i < (text.size() == 23 ? 7u : 6u); ++i) {
    if (i > 0 && text[kAt[i] - 1] != kSeparator[i - 1]) return false;
    const std::string_view digits = text.substr(kAt[i], kLength[i]);
    // ParseSimNumber would take a three-character field such as 0x1 as hexadecimal, so anything
    // but decimal digits is refused first. After that its result needs no check, as no field is
    // empty or longer than four digits.
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
    ParseSimNumber(digits, &field[i]);
  }
  SJyxSystemTime time;
  time.year = static_cast<uint16_t>(field[0]);
  time.month = static_cast<uint16_t>(field[1]);
  time.day = static_cast<uint16_t>(field[2]);
  time.hour = static_cast<uint16_t>(field[3]);
  time.minute = static_cast<uint16_t>(field[4]);
  time.second = static_cast<uint16_t>(field[5]);
  time.milliseconds = static_cast<uint16_t>(field[6]);
  // No field has been checked for its range up to here: a month of 13 gets this far, and the
  // conversion's result decides.
  return JyxSystemTimeToFileTime(time, fileTime);
}

bool ParseSimRoot(std::string_view text, uint32_t* root) {
  static const struct {
    const char* shortName;
    const char* longName;
    uint32_t root;
  } kRoots[] = {{"HKCR", "HKEY_CLASSES_ROOT", kSimHkeyClassesRoot},
                {"HKCU", "HKEY_CURRENT_USER", kSimHkeyCurrentUser},
                {"HKLM", "HKEY_LOCAL_MACHINE", kSimHkeyLocalMachine},
                {"HKU", "HKEY_USERS", kSimHkeyUsers}};
  // The comparison is exact, so hklm in lower case is not a root.
  for (const auto& entry : kRoots) {
    if (text == entry.shortName || text == entry.longName) {
      *root = entry.root;
      return true;
    }
  }
  return false;
}

// Keeps references to the line and the error string, so both must outlive this object.
CSimOptions::CSimOptions(const SSimLine& line, std::string* error) : m_line(line), m_error(error) {}

// An empty list accepts only a line without options. With several unknown options the message
// names the first in key order, not the first on the line.
bool CSimOptions::Allow(std::initializer_list<const char*> names) {
  for (const auto& [key, value] : m_line.options) {
    bool known = false;
    for (const char* name : names) known = known || key == name;
    if (!known) return Fail("unknown option '" + key + "'");
  }
  return true;
}

// Returns false in every case, so callers can write "return Fail(...)" or "condition ||
// Fail(...)".
bool CSimOptions::Fail(const std::string& message) {
  *m_error = message;
  return false;
}

bool CSimOptions::BadValue(const char* name) {
  return Fail(std::string("bad value for '") + name + "'");
}

// The pointer leads into the line's own map and holds as long as the line is not changed.
const std::string* CSimOptions::Find(const char* name) const {
  auto it = m_line.options.find(name);
  return it == m_line.options.end() ? nullptr : &it->second;
}

// Has no bad value to report and returns true so that it can be chained with the other readers. An
// option given as empty text does overwrite *out.
bool CSimOptions::Text(const char* name, std::u16string* out) {
  if (const std::string* value = Find(name)) *out = JyxUtf8ToUtf16(*value);
  return true;
}

bool CSimOptions::Number(const char* name, uint64_t max, uint64_t* out) {
  const std::string* value = Find(name);
  uint64_t number = 0;
  if (!value) return true;
  if (!ParseSimNumber(*value, &number) || number > max) return BadValue(name);
  *out = number;
  return true;
}

// *out stays as it was when the option is absent, so an empty optional tells "not given" from a
// time of 0.
bool CSimOptions::Time(const char* name, std::optional<uint64_t>* out) {
  const std::string* value = Find(name);
  uint64_t time = 0;
  if (!value) return true;
  if (!ParseSimTime(*value, &time)) return BadValue(name);
  *out = time;
  return true;
}

bool CSimOptions::Flag(const char* name, bool* out) {
  const std::string* value = Find(name);
  if (!value) return true;
  if (*value != "yes" && *value != "no") return BadValue(name);
  *out = *value == "yes";
  return true;
}

// The index counts the command as word 0, so the first argument is 1. An empty component list is
// no error here; callers that need an entry below the root check for it themselves.
bool SimDevicePathWord(const SSimLine& line, size_t index, std::vector<std::u16string>* parts,
                       std::string* error) {
  if (line.words.size() <= index) {
    *error = "a device path is missing";
    return false;
  }
  if (!SplitDevicePath(JyxUtf8ToUtf16(line.words[index]), *parts, nullptr)) {
    *error = "'" + line.words[index] + "' is no device path";
    return false;
  }
  return true;
}

bool RunSimScript(CSimDevice& device, std::string_view text, std::string* error) {
  size_t start = 0;
  // With start equal to the size one more, empty line is read, which does nothing. For "a\nb"
  // start goes 0, 2, 4, and 4 is past the size of 3. Blank and comment lines count in the number
  // too.
  for (int number = 1; start <= text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    SSimLine line;
    std::string message;
    // Each line runs before the next one is parsed, so the effects of earlier lines remain when a
    // later one fails. The text is cut before quotes are looked at, so a quoted word cannot span
    // two lines.
    if (!ParseSimLine(text.substr(start, end - start), &line, &message) ||
        (!line.words.empty() && !RunSimLine(device, line, &message))) {
      *error = "line " + std::to_string(number) + ": " + message;
      return false;
    }
    start = end + 1;
  }
  return true;
}
