#pragma once
// The text commands of the control channel (platform/rapi/README.md lists
// them). A command may begin with "@KEY" to name a device; without it the
// first device added is meant. Every fixture line is also a command.
//
// A command has taken effect when Run returns: a connect or disconnect has
// reached every advised connection's socket, a fault is set, a gate is
// released. Commands that wait (wait-gate, wait-programs) wait at most their
// ms= option (10000 by default) and fail with "timeout" after it.
//
// Threads: Run may be called from several threads at once.

#include <atomic>
#include <string>
#include <vector>

class CSimHub;
struct SSimLine;

class CWireControl {
 public:
  // Devices made by "add KEY" live in deviceRoot\KEY.
  CWireControl(CSimHub& hub, std::u16string deviceRoot);

  // Runs one command. *data gets the lines it answers with. False with a
  // message; a command that fails changes nothing it had not checked first.
  bool Run(const std::string& command, std::vector<std::string>* data, std::string* error);
  // True once "quit" ran.
  bool QuitRequested() const { return m_quit; }

 private:
  // The commands without a device (ping, quit, add, wait-init, devices).
  bool RunHubCommand(const SSimLine& line, std::vector<std::string>* data, std::string* error, bool* handled);
  bool Add(const SSimLine& line, std::string* error);

  CSimHub& m_hub;
  std::u16string m_deviceRoot;
  std::atomic<bool> m_quit{false};
};
