// The installation's outcome.

#include "setup/install_outcome.h"

#include "platform/connapi/connapi_values.h"
#include "resources/setup/strings.h"

// Turns the way an installation ended into one outcome, and that outcome into a finish title and a
// failing or passing end. A device installation's end travels as a single number between
// PackDeviceInstallEnd and UnpackDeviceInstallEnd, then GetDeviceInstallOutcome ranks its
// troubles. A phone installation is judged here directly, its result before its target, so a
// failure on Target 1 is still kFailed.
EInstallOutcome GetSymbianInstallOutcome(uint32_t result, int32_t target, size_t choicesLeftOut) {
  if (result != kConnResultOk) return EInstallOutcome::kFailed;
  if (target != 2 && target != 3) return EInstallOutcome::kNothingInstalled;
  return choicesLeftOut > 0 ? EInstallOutcome::kPartlyInstalled : EInstallOutcome::kInstalled;
}

uintptr_t PackDeviceInstallEnd(const SDeviceInstallEnd& end) {
  constexpr uintptr_t kMostLeftOut = ~uintptr_t(0) >> 3;
  // Capped so that the shift by 3 drops no bits of the count.
  const uintptr_t leftOut = end.choicesLeftOut < kMostLeftOut ? end.choicesLeftOut : kMostLeftOut;
  // Went through, no uninstall entry, files kept and 2 left out gives 1 + 2 + 0 + 16 = 19.
  return (end.wentThrough ? 1u : 0u) | (end.uninstallEntryWritten ? 0u : 2u) | (end.keptAtRestart ? 0u : 4u) |
         leftOut << 3;
}

SDeviceInstallEnd UnpackDeviceInstallEnd(uintptr_t packed) {
  SDeviceInstallEnd end;
  end.wentThrough = (packed & 1) != 0;
  end.uninstallEntryWritten = (packed & 2) == 0;
  end.keptAtRestart = (packed & 4) == 0;
  end.choicesLeftOut = size_t(packed >> 3);
  return end;
}

// The count comes from the parameter; end.choicesLeftOut is not read here, so the caller has to
// pass it.
EInstallOutcome GetDeviceInstallOutcome(const SDeviceInstallEnd& end, size_t choicesLeftOut) {
  if (!end.wentThrough) return EInstallOutcome::kFailed;
  if (!end.keptAtRestart) return EInstallOutcome::kInstalledButDeletedAtRestart;
  if (!end.uninstallEntryWritten) return EInstallOutcome::kInstalledWithoutUninstallEntry;
  return choicesLeftOut > 0 ? EInstallOutcome::kPartlyInstalled : EInstallOutcome::kInstalled;
}

bool IsFailingOutcome(EInstallOutcome outcome) {
  // kNothingInstalled is not failing, as no installation was attempted for such a target.
  return outcome == EInstallOutcome::kFailed || outcome == EInstallOutcome::kPartlyInstalled ||
         outcome == EInstallOutcome::kInstalledWithoutUninstallEntry ||
         outcome == EInstallOutcome::kInstalledButDeletedAtRestart;
}

uint32_t GetFinishTitleStringId(EInstallOutcome outcome) {
  switch (outcome) {
    case EInstallOutcome::kInstalled:
      return 0;
    case EInstallOutcome::kFailed:
      return IDS_FINISH_NOT_INSTALLED;
    case EInstallOutcome::kNothingInstalled:
      return IDS_FINISH_NOTHING_INSTALLED;
    case EInstallOutcome::kPartlyInstalled:
      return IDS_FINISH_PARTLY_INSTALLED;
    case EInstallOutcome::kInstalledWithoutUninstallEntry:
      return IDS_FINISH_NO_UNINSTALL_ENTRY;
    case EInstallOutcome::kInstalledButDeletedAtRestart:
      return IDS_FINISH_DELETED_AT_RESTART;
  }
  // Reached only by a value outside the enumerators, which then keeps the page's own title.
  return 0;
}
