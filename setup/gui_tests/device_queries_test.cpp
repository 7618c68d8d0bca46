// The device queries of the licence and products pages through the Remote
// API stand-in: RAPI.dll for the screen, the desktop object for the
// platform, against a simulated device hosted by the test.

#include "setup/win32/device_queries.h"

#include <gtest/gtest.h>

#include "platform/rapi/com/tests/com_test_util.h"

namespace {

using SetupDeviceQueries = ComTest;

TEST_F(SetupDeviceQueries, TheScreenAndPlatformComeFromTheConnectedDevice) {
  SetDeviceQueries(nullptr);
  const struct {
    const char* platform;
    uint16_t mask;
  } cases[] = {{"PocketPC", 1}, {"smartphone", 2}, {"WindowsCE", 4096}};
  Control("add a");
  for (const auto& test : cases) {
    Control(std::string("@a device platform=") + test.platform + " screen=240x320");
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_TRUE(GetDeviceScreenSize(width, height));
    EXPECT_EQ(width, 240);
    EXPECT_EQ(height, 320);
    EXPECT_EQ(GetDevicePlatformMask(), test.mask) << test.platform;
  }
}

TEST_F(SetupDeviceQueries, NoDeviceAnswersNothing) {
  SetDeviceQueries(nullptr);
  std::u16string platform = u"old";
  EXPECT_EQ(GetDevicePlatformName(platform), S_OK);
  EXPECT_TRUE(platform.empty());
  EXPECT_EQ(GetDevicePlatformMask(), 4096);
  Control("add a");
  Control("fault initex-fail count=1");
  int32_t width = 7;
  int32_t height = 9;
  EXPECT_FALSE(GetDeviceScreenSize(width, height));
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 9);
}

}  // namespace
