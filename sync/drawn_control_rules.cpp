// Decisions of the drawn controls.

#include "sync/drawn_control_rules.h"

// Pure decisions on values passed in: nothing here paints, takes the mouse capture or reads a
// window. CPressTracker alone keeps state, one flag that Press sets and Release or Cancel clears.
EButtonFace ChooseButtonFace(bool enabled, bool pressed) {
  if (!enabled) return EButtonFace::kDisabled;
  return pressed ? EButtonFace::kPressed : EButtonFace::kNormal;
}

bool HitsLabel(int x, int y, int clientWidth, int clientHeight, int textWidth, int textHeight, bool isLink) {
  // The far edges are outside: with clientWidth 10, x 9 can hit and x 10 misses.
  if (x < 0 || y < 0 || x >= clientWidth || y >= clientHeight) return false;
  if (!isLink) return true;
  return x < textWidth && y < textHeight;
}

bool DrawsUnderlined(bool isLink, bool pressed) {
  return isLink && !pressed;
}

bool CPressTracker::Press(bool onTarget) {
  if (!onTarget) return false;
  m_pressed = true;
  return true;
}

CPressTracker::SRelease CPressTracker::Release(bool onTarget) {
  const bool wasPressed = m_pressed;
  m_pressed = false;
  return {wasPressed, wasPressed && onTarget};
}

bool CPressTracker::Cancel() {
  const bool wasPressed = m_pressed;
  m_pressed = false;
  return wasPressed;
}
