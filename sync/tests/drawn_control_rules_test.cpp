// The drawn controls' decisions: faces, where labels react, and which
// press and release sequences make a click.

#include "sync/drawn_control_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Disabled is decided first, so a control disabled while it is held down still shows the disabled
// face.
TEST(DrawnControlRulesTest, DisabledFaceWinsOverPressed) {
  EXPECT_EQ(ChooseButtonFace(true, false), EButtonFace::kNormal);
  EXPECT_EQ(ChooseButtonFace(true, true), EButtonFace::kPressed);
  EXPECT_EQ(ChooseButtonFace(false, false), EButtonFace::kDisabled);
  EXPECT_EQ(ChooseButtonFace(false, true), EButtonFace::kDisabled);
  EXPECT_TRUE(DrawsUnderlined(true, false));
  EXPECT_FALSE(DrawsUnderlined(true, true));
  EXPECT_FALSE(DrawsUnderlined(false, false));
}

struct SHitCase {
  const char* name;
  int x, y;
  int textWidth, textHeight;
  bool isLink;
  bool hits;
};

// A 140 x 20 window.
const SHitCase kHitCases[] = {
    {"plain label, top left", 0, 0, 40, 18, false, true},
    {"plain label, far right of its text", 139, 19, 40, 18, false, true},
    {"plain label, left of the window", -1, 5, 40, 18, false, false},
    {"plain label, right of the window", 140, 5, 40, 18, false, false},
    {"plain label, below the window", 5, 20, 40, 18, false, false},
    {"link, last pixel of its text", 39, 17, 40, 18, true, true},
    {"link, just right of its text", 40, 5, 40, 18, true, false},
    {"link, far right of its text", 120, 5, 40, 18, true, false},
    {"link, below its text", 5, 18, 40, 18, true, false},
    {"link, empty text", 0, 0, 0, 18, true, false},
    {"link wider than its window, at the right edge", 139, 5, 300, 18, true, true},
    {"link wider than its window, outside it", 140, 5, 300, 18, true, false},
    {"link, above the window", 5, -1, 40, 18, true, false},
};

// Both areas are half open: in the 140 x 20 window x 139 hits and 140 misses, and for text 40 x 18
// the point 39, 17 hits while x 40 or y 18 misses. A link has to be inside both, so text 300 wide
// still misses at 140, and empty text has no pixel to hit.
TEST(DrawnControlRulesTest, LabelsReactInsideAndLinksOnlyOverTheirText) {
  for (const SHitCase& c : kHitCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HitsLabel(c.x, c.y, 140, 20, c.textWidth, c.textHeight, c.isLink), c.hits);
  }
}

// Events: P press on the control, p press elsewhere, R release on it,
// r release elsewhere, C the press cancelled (capture lost, disabled).
struct SPressCase {
  const char* events;
  int clicks;
  bool pressedAtEnd;
};

// PrR gives no click because the release elsewhere has already ended the press, and PCR none
// because of the cancel. PPR gives one, since presses do not add up.
const SPressCase kPressCases[] = {
    {"PR", 1, false},   {"R", 0, false},    {"Pr", 0, false},  {"pR", 0, false},  {"PCR", 0, false},
    {"PRR", 1, false},  {"PRPR", 2, false}, {"PrR", 0, false}, {"PP", 0, true},   {"PPR", 1, false},
    {"C", 0, false},    {"P", 0, true},
};

TEST(DrawnControlRulesTest, OnlyAReleaseThatEndsAPressClicks) {
  for (const SPressCase& c : kPressCases) {
    SCOPED_TRACE(c.events);
    CPressTracker tracker;
    int clicks = 0;
    for (const char event : std::string(c.events)) {
      // Read before the event, because Release and Cancel must report whether there was a press to
      // end, and afterwards that state is gone.
      const bool wasPressed = tracker.IsPressed();
      switch (event) {
        case 'P':
          EXPECT_TRUE(tracker.Press(true));
          break;
        case 'p':
          EXPECT_FALSE(tracker.Press(false));
          break;
        case 'R':
        case 'r': {
          const CPressTracker::SRelease release = tracker.Release(event == 'R');
          // A release ends the press wherever it happens, but clicks only on the control: the r in
          // Pr has ended true and clicked false.
          EXPECT_EQ(release.ended, wasPressed);
          clicks += release.clicked ? 1 : 0;
          break;
        }
        case 'C':
          EXPECT_EQ(tracker.Cancel(), wasPressed);
          break;
      }
    }
    EXPECT_EQ(clicks, c.clicks);
    // Catches a press that is kept or dropped wrongly, which the count alone would miss: P and C
    // both give 0 clicks.
    EXPECT_EQ(tracker.IsPressed(), c.pressedAtEnd);
  }
}

}  // namespace
