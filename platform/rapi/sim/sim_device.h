#pragma once
// A simulated Windows Mobile device: its facts, its connection, its file
// system in a host folder (sim_files.h), its registry (sim_registry.h), its
// device programs (sim_programs.h), the faults of its connection
// (sim_faults.h), named gates, and the log of every call (sim_log.h).
//
// Callers reach it as the Remote API's objects would: CreateSession gives a
// CSimSession (sim_session.h) with the Ce* calls; a desktop object answers
// GetDeviceInfo and GetConnectionStatus from Facts and ConnectionStatus. The
// other calls here are the fixture and test side.
//
// Threads: every call may come from any thread. One lock guards all state;
// waits (delays, gates, programs' blocks) happen outside it. Sessions keep
// the device alive; the destructor stops the programs and waits for them.
//
// Connection: a device is connected or not. Disconnect ends every session (its
// calls then fail with kSimErrNotConnected, also those waiting at a gate or
// in a delay); a later Connect does not revive them. Programs run on either
// way. The listener hears every change, outside the lock.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rapi/sim/sim_faults.h"
#include "platform/rapi/sim/sim_files.h"
#include "platform/rapi/sim/sim_log.h"
#include "platform/rapi/sim/sim_programs.h"
#include "platform/rapi/sim/sim_registry.h"
#include "platform/rapi/sim/sim_types.h"

class CSimSession;

class CSimDevice : public std::enable_shared_from_this<CSimDevice> {
 public:
  // A device whose files live in hostFolder (made when missing; it must be
  // empty). It starts connected, with the default facts and its temporary
  // folder made. Null with a message on failure.
  static std::shared_ptr<CSimDevice> Create(const std::u16string& hostFolder, std::string* error);
  ~CSimDevice();
  CSimDevice(const CSimDevice&) = delete;
  CSimDevice& operator=(const CSimDevice&) = delete;

  SSimFacts Facts() const;
  // Sets the facts; a new temporary folder is made on the device.
  void SetFacts(const SSimFacts& facts);

  bool IsConnected() const;
  // What IRAPIDevice::GetConnectionStatus answers: 1 while connected (or what
  // a Status fault says), 0 when not. Logged.
  int32_t ConnectionStatus();
  // The device information call of a desktop object: false when disconnected.
  // Both, under a DeviceHang fault, first wait (logged as op "fault") until
  // the device disconnects (status 0, no information then) or the faults are
  // cleared.
  bool DeviceInfo(SSimFacts* facts);
  void Connect();
  void Disconnect();
  // Heard on the thread that changed the connection, outside the lock.
  void SetConnectionListener(std::function<void(bool connected)> listener);

  // A new session, or null when the device is not connected. The session
  // works once its CeRapiInit succeeded. Logged. Under a SessionHang fault it
  // waits (logged as op "fault") until the device disconnects (null) or the
  // faults are cleared.
  std::unique_ptr<CSimSession> CreateSession();

  // Fixture and test side; each takes the lock. Errors are the device's codes.
  uint32_t PutFolder(const std::vector<std::u16string>& parts, const SSimEntrySpec& spec);
  uint32_t PutFile(const std::vector<std::u16string>& parts, const SSimContent& content,
                   const SSimEntrySpec& spec, std::string* error);
  uint32_t Stat(std::u16string_view path, SSimFindData* entry, std::u16string* hostPath = nullptr);
  uint32_t ReadFileContent(std::u16string_view path, std::string* content);
  bool PutRegKey(uint32_t root, std::u16string_view path);
  bool PutRegValue(uint32_t root, std::u16string_view path, std::u16string_view name, uint32_t type,
                   const std::string& bytes);
  bool GetRegValue(uint32_t root, std::u16string_view path, std::u16string_view name, uint32_t* type,
                   std::string* bytes) const;
  bool HasRegKey(uint32_t root, std::u16string_view path) const;

  void AddFault(SSimFault fault);
  void ClearFaults();
  std::vector<SSimFault> Faults() const;
  // One firing of a device-wide fault of this kind, for the flat functions;
  // a firing is logged as op "fault" with the kind's fixture name.
  bool TakeFault(ESimFault kind);

  // Attaches a script to a program file, making the file when it is missing.
  uint32_t SetProgram(std::u16string_view path, const SSimProgramScript& script);
  std::vector<SSimProgramRun> ProgramRuns() const;
  // Waits until no program runs; false after timeoutMs.
  bool WaitProgramsIdle(uint32_t timeoutMs);
  // Waits until the run (SSimProgramRun::id, the process id CeCreateProcess
  // gave) has ended; false after timeoutMs or for an unknown run.
  bool WaitProgramEnded(uint32_t runId, uint32_t timeoutMs);
  // Ends every running program (a hanging one ends as "hang").
  void StopPrograms();
  // Starts a device program as CeCreateProcess would (application and its
  // command line); *runId gets the run. kSimOk or the device's error.
  uint32_t RunProgram(const std::u16string& application, const std::u16string& commandLine, uint32_t* runId);
  // Ends one run as if its process were ended: its handles close, the lock
  // file stays, nothing more is written. Waits until it has ended. False for
  // a run that is unknown or not running.
  bool StopProgram(uint32_t runId);

  // Writes content after the end of the file at path, as a writer that holds
  // the file open already would: sharing is not asked. Its last-write time
  // becomes now. kSimOk or the device's error.
  uint32_t AppendToFile(std::u16string_view path, const SSimContent& content, std::string* error);
  // Opens the file at path as another program on the device would and keeps
  // it open until ReleaseFile: access and share are CeCreateFile's
  // (kSimGenericRead, kSimShareRead, ...). *handle names the hold.
  uint32_t HoldFile(std::u16string_view path, uint32_t access, uint32_t share, uint32_t* handle);
  // Closes a hold; false for one that is not held.
  bool ReleaseFile(uint32_t handle);

  // Gates: a gate named by a fault or a script holds its block until Release.
  // Arming closes it again. WaitGateHeld waits until a call waits at the gate.
  void ArmGate(const std::string& name);
  void ReleaseGate(const std::string& name);
  bool WaitGateHeld(const std::string& name, uint32_t timeoutMs);

  std::vector<SSimCall> Calls() const;
  void ClearCalls();
  // Waits until the log holds a call of this op; false after timeoutMs.
  bool WaitForCall(const std::string& op, uint32_t timeoutMs);

 private:
  friend class CSimSession;
  friend class CSimProgramThread;

  struct SGate {
    bool open = false;
    int held = 0;
  };
  struct SProgram {
    std::u16string path;
    SSimProgramScript script;
  };

  CSimDevice();
  void Log(uint32_t session, std::string op, std::string args, uint64_t result, uint32_t error);
  void NotifyConnection(bool connected);
  uint32_t MakeTempFolder();
  // Waits while a DeviceHang fault fires (see ConnectionStatus). The lock is
  // held.
  void HangWhileFaulted(std::unique_lock<std::mutex>& lock);
  // Waits at a gate; false when abort() turned true first. The lock is held.
  bool PassGate(std::unique_lock<std::mutex>& lock, const std::string& name,
                const std::function<bool()>& abort);
  // Sleeps up to ms; false when abort() turned true first. The lock is held.
  bool Pause(std::unique_lock<std::mutex>& lock, uint32_t ms, const std::function<bool()>& abort);
  uint32_t StartProgram(const std::u16string& application, const std::u16string& commandLine,
                        uint32_t* runId);
  uint32_t NextOwner() { return ++m_nextOwner; }

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;  // gates, connection, programs, stop
  CSimHandleSource m_handles;
  CSimFileSystem m_files;
  CSimRegistry m_registry;
  CSimFaults m_faults;
  CSimLog m_log;
  SSimFacts m_facts;
  bool m_connected = true;
  uint64_t m_generation = 1;  // counts connections; a session lives in one
  bool m_destroying = false;
  uint64_t m_stopEpoch = 0;   // StopPrograms ends the programs started before it
  uint64_t m_faultEpoch = 0;  // ClearFaults counts up: a hanging session goes on
  uint32_t m_holdOwner = 0;   // the owner of the holds of HoldFile
  std::vector<uint32_t> m_holds;
  std::function<void(bool)> m_listener;
  std::map<std::string, SGate> m_gates;
  std::vector<SProgram> m_programs;
  std::vector<SSimProgramRun> m_runs;
  std::vector<std::thread> m_threads;
  uint32_t m_nextOwner = 0;
};
