#pragma once
// The decisions of the status panel's drawn controls (sync/win32/
// button_wnd.h, text_wnd.h), kept apart from their windows: which face a
// button shows, where a label reacts to the mouse, which font a label is
// drawn with, and when a press and a release make a click.

// The picture and caption colour a drawn button paints with.
enum class EButtonFace { kNormal, kPressed, kDisabled };

// A disabled button shows its disabled face whatever else holds; an enabled
// one its pressed face while the mouse button is held on it.
EButtonFace ChooseButtonFace(bool enabled, bool pressed);

// Whether the point (client coordinates) is one a label reacts to: only
// points inside the client area (width x height); there a plain label reacts
// everywhere, a link only over its drawn text (textWidth x textHeight from
// the top left corner), not over the empty rest of its window: the empty
// room below a one-line link is as little a part of it as the room to its
// right.
bool HitsLabel(int x, int y, int clientWidth, int clientHeight, int textWidth, int textHeight, bool isLink);

// A link is drawn underlined except while the mouse button is held on it; a
// plain label never.
bool DrawsUnderlined(bool isLink, bool pressed);

// The press of one drawn control. A click is a release on the control that
// ends a press which began on it: a release without a press, a release
// elsewhere, and a press that ended otherwise (capture lost, window
// disabled) make none.
class CPressTracker {
 public:
  // A mouse button press; it starts a press only when onTarget. True when a
  // press started (the caller takes the mouse capture and repaints).
  bool Press(bool onTarget);

  // What a release did.
  struct SRelease {
    bool ended;    // a press was held and is over now (release the capture, repaint)
    bool clicked;  // report a click
  };
  // A mouse button release at a point that is (onTarget) or is not on the
  // control.
  SRelease Release(bool onTarget);
  // The press ends without a click. True when one was held (repaint).
  bool Cancel();

  bool IsPressed() const { return m_pressed; }

 private:
  bool m_pressed = false;
};
