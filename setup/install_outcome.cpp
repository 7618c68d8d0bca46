// The installation's outcome.

#include "setup/install_outcome.h"

#include "platform/connapi/connapi_values.h"
#include "resources/setup/strings.h"

EInstallOutcome GetSymbianInstallOutcome(uint32_t result, int32_t target, size_t choicesLeftOut) {
  if (result != kConnResultOk) return EInstallOutcome::kFailed;
  if (target != 2 && target != 3) return EInstallOutcome::kNothingInstalled;
  return choicesLeftOut > 0 ? EInstallOutcome::kPartlyInstalled : EInstallOutcome::kInstalled;
}

EInstallOutcome GetDeviceInstallOutcome(bool wentThrough, size_t choicesLeftOut) {
  if (!wentThrough) return EInstallOutcome::kFailed;
  return choicesLeftOut > 0 ? EInstallOutcome::kPartlyInstalled : EInstallOutcome::kInstalled;
}

bool IsFailingOutcome(EInstallOutcome outcome) {
  return outcome == EInstallOutcome::kFailed || outcome == EInstallOutcome::kPartlyInstalled;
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
  }
  return 0;
}
