#pragma once
// The stand-in phone-connectivity library's simulated phones, reached as
// the setup reaches the library (the prefix's HKLM key) and driven through
// its control function (platform/connapi/README.md). Each object starts
// from a reset simulation.

#include <windows.h>

#include <string>
#include <vector>

namespace setup_test {

class CSimPhones {
 public:
  using Lines = std::vector<std::string>;

  CSimPhones();
  ~CSimPhones();
  CSimPhones(const CSimPhones&) = delete;
  CSimPhones& operator=(const CSimPhones&) = delete;

  // False when the stand-in is not found through HKLM.
  bool Loaded() const { return m_command != nullptr; }
  // The answer's lines; a refused command fails the running test.
  Lines Run(const std::string& command) const;
  // Runs each line as a command.
  void Script(const std::vector<std::string>& lines) const;

 private:
  using Command = DWORD(WINAPI*)(const char*, char*, DWORD);
  HMODULE m_module = nullptr;
  Command m_command = nullptr;
};

}  // namespace setup_test
