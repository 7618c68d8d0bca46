// The stand-in library's simulated phones.

#include "setup/gui_tests/sim_phones.h"

#include <gtest/gtest.h>

#include "setup/win32/connapi_loader.h"

namespace setup_test {

CSimPhones::CSimPhones() {
  std::wstring path;
  // A step that fails here leaves m_command null, which Loaded() reports, and no reset is sent.
  if (GetConnApiLibraryPath(HKEY_LOCAL_MACHINE, kConnApiKey, path)) m_module = LoadLibraryW(path.c_str());
  if (m_module)
    m_command =
        reinterpret_cast<Command>(reinterpret_cast<void*>(GetProcAddress(m_module, "QorConnSimCommand")));
  if (m_command) Run("reset");
}

CSimPhones::~CSimPhones() {
  if (m_module) FreeLibrary(m_module);
}

CSimPhones::Lines CSimPhones::Run(const std::string& command) const {
  std::vector<char> answer(1 << 16);
  // Without the control function the status is 1, so the command counts as refused.
  const DWORD status = m_command ? m_command(command.c_str(), answer.data(), DWORD(answer.size())) : 1;
  EXPECT_EQ(status, 0u) << command << ": " << answer.data();
  Lines lines;
  std::string text(answer.data());
  // A line counts once its '\n' is found: "a\nb\n" gives a and b, and text after the last '\n' is
  // dropped.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

void CSimPhones::Script(const std::vector<std::string>& lines) const {
  for (const std::string& line : lines) Run(line);
}

}  // namespace setup_test
