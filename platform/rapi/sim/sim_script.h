#pragma once
// The device fixture format: UTF-8 text, one command per line, that
// describes a simulated device (its facts, registry, files, programs and
// faults). platform/rapi/README.md documents every command; the control
// channel takes the same lines.
//
// A line is words separated by blanks; "#" at the start of a word begins a
// comment. A word may be quoted with double quotes anywhere ("a b",
// name="a b"); inside quotes a doubled quote stands for one and a backslash
// is an ordinary character. key=value words are options (an "=" inside quotes
// does not count); others are positional.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/guid.h"

class CSimDevice;

// One parsed line.
struct SSimLine {
  std::vector<std::string> words;              // positional words, the command first
  std::map<std::string, std::string> options;  // key=value words
};

// Splits a line; false with a message for an unclosed quote or an option
// given twice. An empty or comment-only line gives no words.
bool ParseSimLine(std::string_view text, SSimLine* line, std::string* error);

// Runs one fixture line (device, folder, file, append, reg, program, fault) against
// the device. False with a message (nothing changed by a line that fails
// its checks) for an unknown command or option, or a bad value.
bool RunSimLine(CSimDevice& device, const SSimLine& line, std::string* error);

// Runs every line of a fixture in order; stops at the first failure, whose
// message begins with "line N: ".
bool RunSimScript(CSimDevice& device, std::string_view text, std::string* error);

// Values of the format, shared with the control channel.
// A number in decimal or with 0x in hexadecimal.
bool ParseSimNumber(std::string_view text, uint64_t* value);
// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, hexadecimal in either case.
bool ParseSimGuid(std::string_view text, SJyxGuid* guid);
// YYYY-MM-DDTHH:MM:SS with optional .mmm (UTC), or a FILETIME number.
bool ParseSimTime(std::string_view text, uint64_t* fileTime);
// HKCR, HKCU, HKLM or HKU, and their long names.
bool ParseSimRoot(std::string_view text, uint32_t* root);
