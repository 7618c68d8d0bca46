#pragma once
// Simulated phones behind the phone-connectivity library's stand-in
// (platform/connapi/dll): the connected phones with their facts, each
// phone's file system and installed applications, scripted results for any
// call, installations that report progress, wait at gates and can be
// cancelled, and a log of every call in the order the library took them.
// Portable C++: the library converts the Win32 types; native tests drive
// this class directly.
//
// Every method may be called from any thread. Installation runs on the
// caller's thread and calls its progress function without holding the
// lock, so that a callback may call back in.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The facts of one phone as the device list gives them.
struct SSimPhoneFacts {
  std::u16string serial;
  std::u16string name;
  std::u16string model;
  std::u16string manufacturer;
};

// How a phone's installations run: a first report without a percentage,
// then steps reports of the percentage, each after delayMs; the report of
// step gateStep waits first at gate (until released), step disconnectStep
// unplugs the phone; then result is answered (0: the package is installed).
struct SSimInstallScript {
  uint32_t steps = 4;
  uint32_t delayMs = 0;
  std::string gate;
  uint32_t gateStep = 1;
  uint32_t disconnectStep = 0;  // 0: never
  uint32_t result = 0;
};

// One installed application.
struct SSimInstalled {
  std::u16string fileName;
  std::u16string folder;
  uint32_t kind = 0;
  uint32_t options = 0;
};

struct SSimPhone {
  SSimPhoneFacts facts;
  uint32_t deviceType = 0;
  uint32_t number = 0;  // the device id CONAOpenFS gives
  bool connected = true;
  SSimInstallScript install;
  std::map<std::u16string, std::vector<uint8_t>> files;  // path on the phone -> content
  std::vector<SSimInstalled> installed;
};

// What an installation asks for; the package's bytes are read by the
// library from folder + fileName on the desktop.
struct SSimInstallRequest {
  uint32_t fileSystem = 0;
  uint32_t kind = 0;
  std::u16string fileName;
  std::u16string folder;
  uint32_t options = 0;
  bool packageFound = false;
  std::vector<uint8_t> package;
};

// Progress reports of an installation: (state, progress) -> the answer;
// kConnResultCancelled asks the installation to stop.
using SimProgress = std::function<uint32_t(uint32_t state, uint32_t progress)>;

class CConnSim {
 public:
  CConnSim() = default;
  CConnSim(const CConnSim&) = delete;
  CConnSim& operator=(const CConnSim&) = delete;

  // Runs one line of the script format (platform/connapi/README.md):
  // answer gets the lines a query gives. False with a message for an
  // unknown command or a bad value; nothing changes then.
  bool Command(const std::string& line, std::vector<std::string>& answer, std::string& error);
  // Runs the lines of text in order; stops at the first failure, whose
  // message begins with "line N: ".
  bool RunScript(const std::string& text, std::string& error);

  // The library's calls, in portable types. Each is logged with its
  // arguments and result; a scripted fault of the call's name answers
  // instead (nothing else happens then). Handles are small numbers, 0 is
  // none.
  uint32_t DmInitialize(uint32_t version);
  uint32_t DmTerminate();
  uint32_t OpenDm(uint32_t& handle);
  uint32_t CloseDm(uint32_t handle);
  // A fault with value= answers that count.
  uint32_t GetDeviceCount(uint32_t handle, uint32_t& count);
  // room: the records the caller has; phones gets at most that many, in
  // the order of connection, and the library reports their number. A fault
  // with after=yes fills phones (counted as given out) and then answers
  // its result.
  uint32_t GetDevices(uint32_t handle, uint32_t room, std::vector<SSimPhoneFacts>& phones);
  // count records given out by GetDevices are released.
  uint32_t FreeDevices(uint32_t count);
  uint32_t GetDeviceType(uint32_t handle, const std::u16string& serial, uint32_t infoType,
                         uint32_t& deviceType);
  uint32_t FreeDeviceInfo(uint32_t infoType);
  uint32_t FsInitialize(uint32_t version);
  uint32_t FsTerminate();
  uint32_t OpenFs(const std::u16string& serial, uint32_t& media, uint32_t& handle, uint32_t& deviceId);
  uint32_t CloseFs(uint32_t handle);
  uint32_t RegisterNotify(uint32_t handle, uint32_t action, bool hasCallback);
  // Runs the installation on the caller's thread; progress is the
  // registered callback (null without one).
  uint32_t Install(const SSimInstallRequest& request, const SimProgress& progress);

  // The log, one call a line ("CONAGetDeviceCount dm=1 -> 0x0 count=2"),
  // and the calls' names alone.
  std::vector<std::string> Log() const;
  std::vector<std::string> CallNames() const;

 private:
  struct SFault {
    uint32_t result = 0;
    uint32_t count = 0;     // 0: every call
    bool after = false;     // CONAGetDevices: the records are filled first
    bool hasValue = false;  // CONAGetDeviceCount: the count answered
    uint32_t value = 0;
  };
  struct SCall {
    std::string name;
    std::string text;
  };
  struct SFileSystem {
    std::u16string serial;
    bool hasCallback = false;
  };

  bool RunLocked(const std::vector<std::string>& words, const std::map<std::string, std::string>& options,
                 std::vector<std::string>& answer, std::string& error);
  bool AddPhone(const std::vector<std::string>& words, const std::map<std::string, std::string>& options,
                std::string& error);
  bool SetInstall(const std::vector<std::string>& words, const std::map<std::string, std::string>& options,
                  std::string& error);
  bool Query(const std::string& command, const std::vector<std::string>& words,
             std::vector<std::string>& answer, std::string& error);
  bool WaitFor(const std::map<std::string, std::string>& options, const std::function<bool()>& done,
               std::unique_lock<std::mutex>& lock);
  SSimPhone* FindPhone(const std::u16string& serial, bool connectedOnly);
  // The fault of name, used once; true with its result when one applies.
  bool TakeFault(const char* name, uint32_t& result);
  // The same, with the whole fault.
  bool TakeFault(const char* name, SFault& fault);
  uint32_t Log(const char* name, const std::string& args, uint32_t result);
  uint32_t ConnectedCount() const;
  // The reports and waits of one installation, without the lock; reports
  // counts the progress reports made.
  uint32_t RunInstallSteps(const std::u16string& serial, const SSimInstallScript& script,
                           const SimProgress& progress, uint32_t& reports);

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<SSimPhone> m_phones;  // in the order of connection
  std::map<std::string, SFault> m_faults;
  std::map<std::string, bool> m_gates;   // name -> released
  std::map<std::string, int> m_waiting;  // gate -> installations waiting there
  std::vector<SCall> m_calls;
  bool m_dmStarted = false;
  bool m_fsStarted = false;
  uint32_t m_nextHandle = 1;
  uint32_t m_nextNumber = 1;
  std::map<uint32_t, bool> m_dmHandles;
  std::map<uint32_t, SFileSystem> m_fsHandles;
  uint32_t m_liveRecords = 0;
  uint32_t m_liveInfos = 0;
  uint64_t m_resets = 0;  // ends every wait at a gate
};
