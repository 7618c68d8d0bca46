/*
 * Keeps the faults set on the device and decides which of them strike a call. Faults stay in the
 * order they were added, and asking changes them: a match uses up a firing through Fire, and Block
 * also advances block counters. Block merges the effects of all matching faults into one answer,
 * while Take, TakeUndeletable and Status stop at the first fault that fires. The caller carries
 * out the effects.
 */
#include "platform/rapi/sim/sim_faults.h"

#include <algorithm>

#include "platform/rapi/sim/sim_names.h"

namespace {

// Read in both directions, by SimFaultName and ParseSimFaultName. A kind without a row here cannot
// be named in a fixture and shows as "?" in the log.
const struct {
  const char* name;
  ESimFault kind;
} kFaultNames[] = {{"read-error", ESimFault::ReadError},
                   {"short-read", ESimFault::ShortRead},
                   {"short-write", ESimFault::ShortWrite},
                   {"time-error", ESimFault::TimeError},
                   {"huge-size", ESimFault::HugeSize},
                   {"delay", ESimFault::Delay},
                   {"gate", ESimFault::Gate},
                   {"disconnect", ESimFault::Disconnect},
                   {"refuse-session", ESimFault::RefuseSession},
                   {"undeletable", ESimFault::Undeletable},
                   {"status", ESimFault::Status},
                   {"init-hang", ESimFault::InitHang},
                   {"initex-fail", ESimFault::InitExFail},
                   {"initex-silent", ESimFault::InitExSilent},
                   {"session-hang", ESimFault::SessionHang},
                   {"device-hang", ESimFault::DeviceHang}};

}  // namespace

const char* SimFaultName(ESimFault kind) {
  for (const auto& entry : kFaultNames) {
    if (entry.kind == kind) return entry.name;
  }
  return "?";
}

bool ParseSimFaultName(const std::string& text, ESimFault* kind) {
  for (const auto& entry : kFaultNames) {
    if (text == entry.name) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

void CSimFaults::Add(SSimFault fault) {
  // Paths are kept in the form the file system names its entries.
  std::vector<std::u16string> parts;
  // An empty path is left alone because it means every file. A path that cannot be split is kept
  // as given.
  if (!fault.path.empty() && SplitDevicePath(fault.path, parts, nullptr)) {
    fault.path = JoinDevicePath(parts, parts.size());
  }
  // Counting starts here even when the fault passed in is a copy of one already used.
  fault.blocksSeen = 0;
  m_faults.push_back(std::move(fault));
}

bool CSimFaults::AppliesTo(const SSimFault& fault, std::u16string_view path) {
  return fault.path.empty() || DeviceNamesEqual(fault.path, path);
}

bool CSimFaults::Fire(SSimFault& fault) {
  // A spent fault stays in the list and no longer fires. A count of 2 goes to 1, then 0, then
  // refuses; a negative count is never lowered.
  if (fault.count == 0) return false;
  if (fault.count > 0) --fault.count;
  return true;
}

SSimBlockFaults CSimFaults::Block(std::u16string_view path, bool write, uint64_t position, uint32_t count) {
  SSimBlockFaults block;
  // The offset just past the block. A read of 50 bytes at 100 ends at 150, so it reaches a fault
  // at 149 but not one at 150.
  const uint64_t end = position + count;
  for (SSimFault& fault : m_faults) {
    if (!AppliesTo(fault, path)) continue;
    switch (fault.kind) {
      case ESimFault::Delay:
        if (Fire(fault)) block.delayMs += fault.ms;
        break;
      case ESimFault::Gate:
        // Reads and writes share the counter, and the increment comes first, so the first block is
        // 1. Equality limits the fault to that single block, whatever its count.
        if (++fault.blocksSeen == fault.block && Fire(fault)) block.gates.push_back(fault.gate);
        break;
      case ESimFault::Disconnect:
        if (++fault.blocksSeen == fault.block && Fire(fault)) block.disconnectAfter = true;
        break;
      case ESimFault::ReadError:
        // Without the test of count, an empty read at 200 would fail for a fault at 100. Fire
        // stands last so that a block that does not match costs no firing.
        if (!write && count > 0 && end > fault.at && Fire(fault)) block.readError = true;
        break;
      case ESimFault::ShortRead:
      case ESimFault::ShortWrite:
        if (write == (fault.kind == ESimFault::ShortWrite) && end > fault.at && Fire(fault)) {
          // The lowest offset wins: faults at 300 and 100 cut at 100. It must be worked out before
          // clip is set, or the first fault would be compared with the initial 0. The offset
          // counts from the start of the file and may lie before position.
          block.clipAt = block.clip ? std::min(block.clipAt, fault.at) : fault.at;
          block.clip = true;
        }
        break;
      default:
        break;
    }
  }
  return block;
}

bool CSimFaults::Take(ESimFault kind, std::u16string_view path) {
  for (SSimFault& fault : m_faults) {
    // Later faults of the same kind keep their firings for later calls.
    if (fault.kind == kind && AppliesTo(fault, path) && Fire(fault)) return true;
  }
  return false;
}

bool CSimFaults::TakeUndeletable(uint32_t root, std::u16string_view key, std::u16string_view value) {
  for (SSimFault& fault : m_faults) {
    if (fault.kind != ESimFault::Undeletable || fault.regRoot != root) continue;
    if (DeviceNamesEqual(fault.key, key) && DeviceNamesEqual(fault.value, value) && Fire(fault)) return true;
  }
  return false;
}

int32_t CSimFaults::Status() {
  for (SSimFault& fault : m_faults) {
    if (fault.kind == ESimFault::Status && Fire(fault)) return fault.status;
  }
  return 1;
}
