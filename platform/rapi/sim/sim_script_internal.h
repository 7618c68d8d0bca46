#pragma once
// Option reading shared by the files of the fixture format.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/rapi/sim/sim_script.h"

// The options of one line. Every reader leaves the output as it was when the
// option is absent and fails (with the message stored) on a bad value.
class CSimOptions {
 public:
  CSimOptions(const SSimLine& line, std::string* error);

  // Fails for an option not named here.
  bool Allow(std::initializer_list<const char*> names);
  bool Has(const char* name) const { return Find(name) != nullptr; }
  const std::string* Find(const char* name) const;
  bool Text(const char* name, std::u16string* out);
  bool Number(const char* name, uint64_t max, uint64_t* out);
  bool Time(const char* name, std::optional<uint64_t>* out);
  // yes or no.
  bool Flag(const char* name, bool* out);
  bool Fail(const std::string& message);
  bool BadValue(const char* name);

 private:
  const SSimLine& m_line;
  std::string* m_error;
};

// The device path at words[index], split into components.
bool SimDevicePathWord(const SSimLine& line, size_t index, std::vector<std::u16string>* parts,
                       std::string* error);

// The command lines of sim_script_programs.cpp.
bool RunSimProgramLine(CSimDevice& device, const SSimLine& line, std::string* error);
bool RunSimFaultLine(CSimDevice& device, const SSimLine& line, std::string* error);
