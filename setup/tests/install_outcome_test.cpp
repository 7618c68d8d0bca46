// How a Windows Mobile installation ended: the thread's report as it
// travels in its end message, and the outcome, finish title and exit code
// the page makes of it.

#include "setup/install_outcome.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "resources/setup/strings.h"

namespace {

TEST(SetupDeviceOutcome, TheThreadsReportSurvivesItsEndMessage) {
  const SDeviceInstallEnd cases[] = {
      {false, true, 0},    {true, true, 0},   {true, false, 0},       {true, true, 3},
      {true, false, 1000}, {false, false, 7}, {true, true, 0, false}, {true, false, 5, false},
  };
  for (const SDeviceInstallEnd& end : cases) {
    const SDeviceInstallEnd back = UnpackDeviceInstallEnd(PackDeviceInstallEnd(end));
    EXPECT_EQ(back.wentThrough, end.wentThrough);
    EXPECT_EQ(back.uninstallEntryWritten, end.uninstallEntryWritten);
    EXPECT_EQ(back.choicesLeftOut, end.choicesLeftOut);
    EXPECT_EQ(back.keptAtRestart, end.keptAtRestart);
  }
  // 1 is an installation that went through whole (what a stand-in posts).
  const SDeviceInstallEnd whole = UnpackDeviceInstallEnd(1);
  EXPECT_TRUE(whole.wentThrough);
  EXPECT_TRUE(whole.uninstallEntryWritten);
  EXPECT_EQ(whole.choicesLeftOut, 0u);
  EXPECT_TRUE(whole.keptAtRestart);
  // More left out than the message has room for still counts.
  SDeviceInstallEnd many{true, true, SIZE_MAX};
  EXPECT_GT(UnpackDeviceInstallEnd(PackDeviceInstallEnd(many)).choicesLeftOut, 0u);
}

// Success is said only when everything was installed, stays after the
// next start and can be removed again; everything else ends with the
// failing exit code.
TEST(SetupDeviceOutcome, OnlyAWholeInstallationWithItsEntryIsASuccess) {
  constexpr EInstallOutcome kNoEntry = EInstallOutcome::kInstalledWithoutUninstallEntry;
  constexpr EInstallOutcome kPartly = EInstallOutcome::kPartlyInstalled;
  constexpr EInstallOutcome kLost = EInstallOutcome::kInstalledButDeletedAtRestart;
  const struct {
    SDeviceInstallEnd end;
    size_t choicesLeftOut;  // the page's count, the thread's left-out components included
    EInstallOutcome outcome;
    uint32_t title;
    bool failing;
  } cases[] = {
      {{true, true, 0}, 0, EInstallOutcome::kInstalled, 0, false},
      {{true, true, 2}, 2, kPartly, IDS_FINISH_PARTLY_INSTALLED, true},
      {{true, true, 0}, 1, kPartly, IDS_FINISH_PARTLY_INSTALLED, true},
      {{true, false, 0}, 0, kNoEntry, IDS_FINISH_NO_UNINSTALL_ENTRY, true},
      {{true, false, 1}, 1, kNoEntry, IDS_FINISH_NO_UNINSTALL_ENTRY, true},
      {{false, true, 0}, 0, EInstallOutcome::kFailed, IDS_FINISH_NOT_INSTALLED, true},
      {{false, false, 1}, 1, EInstallOutcome::kFailed, IDS_FINISH_NOT_INSTALLED, true},
      {{true, true, 0, false}, 0, kLost, IDS_FINISH_DELETED_AT_RESTART, true},
      {{true, false, 1, false}, 1, kLost, IDS_FINISH_DELETED_AT_RESTART, true},
      {{false, true, 0, false}, 0, EInstallOutcome::kFailed, IDS_FINISH_NOT_INSTALLED, true},
  };
  for (const auto& c : cases) {
    const EInstallOutcome outcome = GetDeviceInstallOutcome(c.end, c.choicesLeftOut);
    EXPECT_EQ(outcome, c.outcome) << c.end.wentThrough << c.end.uninstallEntryWritten << c.choicesLeftOut
                                  << c.end.keptAtRestart;
    EXPECT_EQ(GetFinishTitleStringId(outcome), c.title);
    EXPECT_EQ(IsFailingOutcome(outcome), c.failing);
  }
}

}  // namespace
