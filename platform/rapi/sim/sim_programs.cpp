// The device programs: starting them, their scripts, and the records of
// their runs.

#include "platform/rapi/sim/sim_programs.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "foundation/sys/codepage.h"
#include "platform/rapi/sim/sim_device.h"
#include "platform/rapi/sim/sim_names.h"

// The size check demands one character beyond the prefix, so that the opening quote cannot serve
// as the closing one too: `/full_backup "` fails, while `/full_backup ""` gives an empty path.
// When a quote is found inside the path, the result is false but *path has already been written.
bool ParseProgramCommandLine(const std::u16string& commandLine, const char16_t* switchText,
                             std::u16string* path) {
  const std::u16string prefix = std::u16string(switchText) + u" \"";
  if (commandLine.size() < prefix.size() + 1 || commandLine.compare(0, prefix.size(), prefix) != 0 ||
      commandLine.back() != u'"') {
    return false;
  }
  *path = commandLine.substr(prefix.size(), commandLine.size() - prefix.size() - 1);
  return path->find(u'"') == std::u16string::npos;
}

// One running program. It holds the device's lock except while it waits.
class CSimProgramThread {
 public:
  // Copies the script, because the pointer leads into the device's program list, which SetProgram
  // may change while this run goes on. The device is held by reference and must outlive the
  // thread.
  CSimProgramThread(CSimDevice& device, size_t run, const SSimProgramScript* script, uint64_t epoch,
                    uint32_t owner)
      : m_device(device), m_run(run), m_hasScript(script != nullptr), m_epoch(epoch), m_owner(owner) {
    if (script) m_script = *script;
    // A block size of 0 would divide by zero in RunBackup.
    if (m_script.blockSize == 0) m_script.blockSize = 1;
  }

  // Takes the device's lock for the whole run, so the body starts only once the caller of
  // StartProgram has let go of it. A stop may have come in the meantime, hence the first check.
  // Every way out passes through End, which those waiting for the run depend on.
  void Run() {
    std::unique_lock<std::mutex> lock(m_device.m_mutex);
    if (Aborted()) return End("stopped");
    if (!m_hasScript) return End("exited");
    const bool backup = m_script.kind == ESimProgramKind::Backup;
    std::u16string target;
    if (!ParseProgramCommandLine(Record().commandLine, backup ? u"/full_backup" : u"/external_open",
                                 &target)) {
      return End("bad-command-line");
    }
    Record().targetPath = target;
    if (!TakeLockFile()) return End("no-lock");
    backup ? RunBackup(lock, target) : RunRestore(lock, target);
  }

 private:
  // Looks the record up by index each time, since a program started during a wait can grow m_runs
  // and move its records.
  SSimProgramRun& Record() { return m_device.m_runs[m_run]; }
  // Call with the device's lock held. StopPrograms ends a run by changing the epoch, StopProgram
  // by its own flag. A run started at epoch 3 is aborted once the epoch is 4, while one started
  // after that carries 4 and goes on.
  bool Aborted() const {
    return m_device.m_destroying || m_device.m_stopEpoch != m_epoch || m_device.m_runs[m_run].stopRequested;
  }

  std::u16string LockPath() const { return m_device.m_facts.tempPath + u"\\" + kSimLockFileName; }

  // Share mode 0 keeps others from opening the file during the run. Creating it anew each time
  // means that a closed lock file left by an earlier run does not stand in the way.
  bool TakeLockFile() {
    bool existed = false;
    return m_device.m_files.Open(LockPath(), kSimGenericRead | kSimGenericWrite, 0, kSimCreateAlways,
                                 kSimAttrNormal, m_owner, &m_lockHandle, &existed) == kSimOk;
  }

  void ReleaseLockFile(bool remove) {
    // The handle is closed before the delete because it was opened without sharing.
    m_device.m_files.Close(m_lockHandle);
    if (remove) m_device.m_files.Delete(LockPath());
  }

  // The wait before block k (1-based); false when the program was stopped.
  bool BeforeBlock(std::unique_lock<std::mutex>& lock, uint32_t k) {
    auto abort = [this] { return Aborted(); };
    if (!m_device.Pause(lock, m_script.delayMs, abort)) return false;
    // Blocks count from 1, so the default gateBlock of 0 matches none of them.
    if (!m_script.gate.empty() && k == m_script.gateBlock)
      return m_device.PassGate(lock, m_script.gate, abort);
    return true;
  }

  // Goes to the registry by path, without a key handle; PutValue makes the key if it does not
  // exist yet.
  void SetDword(const char16_t* name, uint32_t value) {
    m_device.m_registry.PutValue(kSimHkeyLocalMachine, kSimExternalBackupKey, name, kSimRegDword,
                                 SimRegDwordBytes(value));
  }

  void SetText(const char16_t* name, const std::u16string& text) {
    m_device.m_registry.PutValue(kSimHkeyLocalMachine, kSimExternalBackupKey, name, kSimRegSz,
                                 SimRegTextBytes(text));
  }

  // Writes blocks 1..count of the backup; false when stopped or failing.
  bool WriteBlocks(std::unique_lock<std::mutex>& lock, uint32_t file, uint64_t size, uint32_t count) {
    std::vector<uint8_t> block(m_script.blockSize);
    for (uint32_t k = 1; k <= count; ++k) {
      if (!BeforeBlock(lock, k)) return false;
      // The offset is computed in 64 bits, and the last block is cut to what remains. For 100000
      // bytes in blocks of 65536, block 2 starts at 65536 and has 34464 bytes.
      const uint64_t at = uint64_t{k - 1} * m_script.blockSize;
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(m_script.blockSize, size - at));
      uint32_t done = 0;
      if (!SimContentBytes(m_script.content, at, block.data(), n) ||
          m_device.m_files.Write(file, block.data(), n, &done) != kSimOk) {
        return false;
      }
    }
    return true;
  }

  void RunBackup(std::unique_lock<std::mutex>& lock, const std::u16string& target) {
    uint64_t size = 0;
    uint32_t file = 0;
    bool existed = false;
    // The size comes first, so content whose size cannot be determined leaves the target file
    // unopened.
    const bool opened = SimContentSize(m_script.content, &size, nullptr) &&
                        m_device.m_files.Open(target, kSimGenericWrite, kSimShareRead, kSimCreateAlways,
                                              kSimAttrNormal, m_owner, &file, &existed) == kSimOk;
    // Rounds up, so that a partial last block counts: 100000 bytes in blocks of 65536 make 2.
    const uint32_t blocks = static_cast<uint32_t>((size + m_script.blockSize - 1) / m_script.blockSize);
    const bool whole = m_script.outcome == ESimOutcome::Ok;
    // The outcomes other than Ok stop after half the blocks, rounded down: 2 of the default 4, and
    // none at all of a single block.
    const bool written = opened && WriteBlocks(lock, file, size, whole ? blocks : blocks / 2);
    if (opened) m_device.m_files.Close(file);
    // WriteBlocks returns false both for a stop and for a failed write, so the stop has to be
    // ruled out before the failure is reported.
    if (Aborted()) return End("stopped");
    if (!written && whole) return Fail(u"The backup file could not be written.");
    switch (m_script.outcome) {
      case ESimOutcome::Ok:
        // Nothing from here to the end waits, so the device's lock is not released in between:
        // whoever takes it next finds both values set and the lock file dealt with.
        SetDword(u"StoringFinished", 1);
        ReleaseLockFile(true);
        SetDword(u"Finished", 1);
        return End("ok");
      case ESimOutcome::Error:
        return Fail(m_script.errorText);
      case ESimOutcome::ErrorSilent:
        return Fail(u"");
      // Hang and Vanish come here. NoStart cannot, because StartProgram refuses it before a run
      // exists.
      default:
        return HangOrVanish(lock);
    }
  }

  void Fail(const std::u16string& text) {
    SetDword(u"CriticalError", 1);
    // An empty text writes no ErrorText value at all, which is what sets the silent error apart.
    if (!text.empty()) SetText(u"ErrorText", text);
    SetDword(u"Finished", 1);
    ReleaseLockFile(true);
    Record().message = text;
    End("error");
  }

  void HangOrVanish(std::unique_lock<std::mutex>& lock) {
    // The lock file is closed by End but not deleted, so it stays behind.
    if (m_script.outcome == ESimOutcome::Vanish) return End("vanish");
    // The wait releases the device's lock, so other calls can proceed. Both StopProgram and
    // StopPrograms notify m_changed after changing what Aborted reads.
    m_device.m_changed.wait(lock, [this] { return Aborted(); });
    // A hang ended by StopProgram is recorded as "stopped"; one ended together with all programs
    // keeps the result "hang".
    End(Record().stopRequested ? "stopped" : "hang");
  }

  // Any failure to open, seek or read counts as no marker.
  bool EndsWithMarker(const std::u16string& path) {
    uint32_t file = 0;
    bool existed = false;
    if (m_device.m_files.Open(path, kSimGenericRead, kSimShareRead, kSimOpenExisting, 0, m_owner, &file,
                              &existed) != kSimOk) {
      return false;
    }
    uint64_t size = 0;
    uint8_t tail[kSimCompletionMarkerSize];
    uint32_t done = 0;
    const bool ok =
        m_device.m_files.GetSize(file, &size) == kSimOk && size >= kSimCompletionMarkerSize &&
        m_device.m_files.Seek(file, -int64_t{kSimCompletionMarkerSize}, kSimFileEnd, nullptr) == kSimOk &&
        m_device.m_files.Read(file, tail, kSimCompletionMarkerSize, &done) == kSimOk &&
        done == kSimCompletionMarkerSize &&
        std::memcmp(tail, kSimCompletionMarker, kSimCompletionMarkerSize) == 0;
    m_device.m_files.Close(file);
    return ok;
  }

  void RunRestore(std::unique_lock<std::mutex>& lock, const std::u16string& target) {
    // Checked before the first block, so the record shows the file as it was when the program
    // began.
    Record().targetHasMarker = EndsWithMarker(target);
    // Unlike the backup, a restore that ends in Error runs all its blocks first.
    const bool whole = m_script.outcome == ESimOutcome::Ok || m_script.outcome == ESimOutcome::Error;
    const uint32_t blocks = whole ? m_script.blocks : m_script.blocks / 2;
    for (uint32_t k = 1; k <= blocks; ++k) {
      // A restore block is nothing but this wait; no data is read or written.
      if (!BeforeBlock(lock, k)) return End("stopped");
    }
    if (!whole) return HangOrVanish(lock);
    ReleaseLockFile(true);
    if (m_script.outcome == ESimOutcome::Error) {
      Record().message = m_script.errorText;
      return End("error");
    }
    End("ok");
  }

  // Closes the run for good: the record must be final before the notification, because StopProgram
  // and the Wait methods test the running flag. They get to see it once this thread releases the
  // device's lock.
  void End(const char* result) {
    // A program that ends leaves its files closed, as the device does for a
    // process that is gone; the lock file itself stays unless it was removed.
    m_device.m_files.CloseOwned(m_owner);
    Record().running = false;
    Record().result = result;
    m_device.Log(0, "program-end", JyxUtf16ToUtf8(Record().program) + " " + result, Record().id, 0);
    m_device.m_changed.notify_all();
  }

  CSimDevice& m_device;
  size_t m_run;
  bool m_hasScript;
  SSimProgramScript m_script;
  uint64_t m_epoch;
  uint32_t m_owner;
  uint32_t m_lockHandle = 0;
};

// The caller must hold the device's lock, as RunProgram does; the run list, the script list and
// the epoch are used here without taking it.
uint32_t CSimDevice::StartProgram(const std::u16string& application, const std::u16string& commandLine,
                                  uint32_t* runId) {
  const SSimProgramScript* script = nullptr;
  for (const SProgram& program : m_programs) {
    if (DeviceNamesEqual(program.path, application)) script = &program.script;
  }
  // Refused before a record is made, so the run list and *runId stay as they were.
  if (script && script->outcome == ESimOutcome::NoStart) return kSimErrBadExeFormat;
  SSimProgramRun run;
  // The run's id is also the owner of the files it opens, which lets End close exactly those.
  run.id = NextOwner();
  run.program = application;
  run.commandLine = commandLine;
  run.result = "running";
  // The record goes in before the thread is made, since the thread finds it by its index.
  m_runs.push_back(run);
  *runId = run.id;
  Log(0, "program-start", QuoteSimText(application.c_str()) + " " + QuoteSimText(commandLine.c_str()), run.id,
      0);
  // The epoch is read under the lock, so a StopPrograms that comes before the thread gets going
  // still reaches this run.
  auto program = std::make_shared<CSimProgramThread>(*this, m_runs.size() - 1, script, m_stopEpoch, run.id);
  // The lambda shares ownership of the program object, which keeps it alive after this function
  // returns.
  m_threads.emplace_back([program] { program->Run(); });
  return kSimOk;
}

uint32_t CSimDevice::SetProgram(std::u16string_view path, const SSimProgramScript& script) {
  std::vector<std::u16string> parts;
  uint32_t error = kSimOk;
  if (!SplitDevicePath(path, parts, &error)) return error;
  std::lock_guard<std::mutex> lock(m_mutex);
  SSimFindData entry;
  // A file already at this path is left as it is and only gets the script.
  if (m_files.Stat(path, &entry, nullptr) != kSimOk) {
    SSimContent content;
    content.kind = SSimContent::EKind::Bytes;
    content.bytes = "MZ";  // a program file only needs to be there
    if (const uint32_t failure = m_files.PutFile(parts, content, SSimEntrySpec{}, nullptr)) return failure;
  }
  // Closes the gate even if an earlier script's gate of this name had been released.
  if (!script.gate.empty()) m_gates[script.gate].open = false;
  // Rejoining the parts removes doubled and trailing backslashes, so two spellings of one path
  // share a single script entry.
  const std::u16string canonical = JoinDevicePath(parts, parts.size());
  for (SProgram& program : m_programs) {
    if (DeviceNamesEqual(program.path, canonical)) {
      // Affects later starts only; a run in progress works from its own copy.
      program.script = script;
      return kSimOk;
    }
  }
  m_programs.push_back(SProgram{canonical, script});
  return kSimOk;
}

uint32_t CSimDevice::RunProgram(const std::u16string& application, const std::u16string& commandLine,
                                uint32_t* runId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  uint32_t attributes = 0;
  if (const uint32_t error = m_files.GetAttributes(application, &attributes)) return error;
  if (attributes & kSimAttrDirectory) return kSimErrAccessDenied;
  return StartProgram(application, commandLine, runId);
}

// Returns false for an id that is unknown or whose run has already ended.
bool CSimDevice::StopProgram(uint32_t runId) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Searched anew at each check, because the wait releases the lock and a new run may then move
  // the records and leave an old iterator dangling.
  auto running = [&] {
    return std::find_if(m_runs.begin(), m_runs.end(),
                        [&](const SSimProgramRun& run) { return run.id == runId && run.running; });
  };
  auto it = running();
  if (it == m_runs.end()) return false;
  it->stopRequested = true;
  m_changed.notify_all();
  // Every wait of a program ends when it is stopped, so this wait is short.
  m_changed.wait(lock, [&] { return running() == m_runs.end(); });
  return true;
}

std::vector<SSimProgramRun> CSimDevice::ProgramRuns() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_runs;
}

// True at once when there are no runs, false when the time is up. A program started during the
// wait has to end as well.
bool CSimDevice::WaitProgramsIdle(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
    for (const SSimProgramRun& run : m_runs) {
      if (run.running) return false;
    }
    return true;
  });
}

bool CSimDevice::WaitProgramEnded(uint32_t runId, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (const SSimProgramRun& run : m_runs) {
      if (run.id == runId) return !run.running;
    }
    // An unknown id ends the wait immediately; the search after it, still under the lock, then
    // turns the answer into false.
    return true;
  }) && std::any_of(m_runs.begin(), m_runs.end(), [&](const SSimProgramRun& run) { return run.id == runId; });
}

void CSimDevice::StopPrograms() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Marks all runs so far as aborted in one step, without touching their records.
  ++m_stopEpoch;
  m_changed.notify_all();
  // Every wait of a program ends when it is stopped, so this wait is short.
  m_changed.wait(lock, [this] {
    for (const SSimProgramRun& run : m_runs) {
      if (run.running) return false;
    }
    return true;
  });
}
