// The setup's program-wide state.

#include "setup/setup_state.h"

SSetupState& GetSetupState() {
  static SSetupState state;
  return state;
}

void ResetSetupState() {
  GetSetupState() = SSetupState();
}
