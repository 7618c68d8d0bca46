// The device queries of the licence and products pages through the Remote
// API stand-in: RAPI.dll for the screen, the desktop object for the
// platform, against a simulated device hosted by the test, each asked on
// a device thread within its limit.

#include "setup/win32/device_queries.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/bounded_calls.h"
#include "platform/rapi/com/tests/com_test_util.h"
#include "platform/wizard/module.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "testkit/win32/gui_test_util.h"

namespace {

constexpr char16_t kSilentText[] =
    u"Your device did not answer in time. Setup goes on as if no device were connected.";

class SetupDeviceQueries : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_TRUE(m_resources.Get());
    m_oldResources = wizard::GetModule().SetResourceInstance(m_resources.Get());
    SetDeviceQueries(nullptr);
    gui_test::InstallPromptHooks();
    gui_test::Prompts().Reset();
    m_scope = std::make_unique<CDeviceCallScope>();
  }
  void TearDown() override {
    SetDeviceCallLimits(0, 0);
    // A call that still hangs returns before the scope and the host go.
    Control("clear-faults");
    m_scope.reset();
    wizard::GetModule().SetResourceInstance(m_oldResources);
    ComTest::TearDown();
  }

  // The told texts come from the setup's string table.
  setup_test::CProfileResources m_resources{L"wizard"};
  HINSTANCE m_oldResources = nullptr;
  std::unique_ptr<CDeviceCallScope> m_scope;
};

TEST_F(SetupDeviceQueries, TheScreenAndPlatformComeFromTheConnectedDevice) {
  const struct {
    const char* platform;
    uint16_t mask;
  } cases[] = {{"PocketPC", 1}, {"smartphone", 2}, {"WindowsCE", 4096}};
  Control("add a");
  for (const auto& test : cases) {
    Control(std::string("@a device platform=") + test.platform + " screen=240x320");
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_EQ(GetDeviceScreenSize(nullptr, width, height), EDeviceReply::kAnswered);
    EXPECT_EQ(width, 240);
    EXPECT_EQ(height, 320);
    EDeviceReply reply = EDeviceReply::kNoDevice;
    EXPECT_EQ(GetDevicePlatformMask(nullptr, &reply), test.mask) << test.platform;
    EXPECT_EQ(reply, EDeviceReply::kAnswered);
  }
  EXPECT_TRUE(gui_test::Prompts().messages.empty());
}

TEST_F(SetupDeviceQueries, NoDeviceAnswersNothing) {
  std::u16string platform = u"old";
  EXPECT_EQ(GetDevicePlatformName(nullptr, platform), EDeviceReply::kAnswered);
  EXPECT_TRUE(platform.empty());
  EXPECT_EQ(GetDevicePlatformMask(nullptr), 4096);
  Control("add a");
  Control("fault initex-fail count=1");
  int32_t width = 7;
  int32_t height = 9;
  EXPECT_EQ(GetDeviceScreenSize(nullptr, width, height), EDeviceReply::kNoDevice);
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 9);
  // A connection that never comes is no device either, within its limit:
  // a short one for the connection, and the default for the call around it,
  // which must not be given up on.
  SetDeviceCallLimits(200, 0);
  Control("fault initex-silent count=1");
  EXPECT_EQ(GetDeviceScreenSize(nullptr, width, height), EDeviceReply::kNoDevice);
  EXPECT_FALSE(HasDeviceCallsGivenUp());
  EXPECT_TRUE(gui_test::Prompts().messages.empty());
}

// The platform's question while the device's information hangs: no
// device, told once for as long as it stays silent (the next question
// answers at once, on no other thread), and answered again once it is
// released; a new silence is told again.
TEST_F(SetupDeviceQueries, ASilentDeviceIsNoneToldOnceAndAnswersOnceReleased) {
  constexpr uint32_t kLimitMs = 200;
  SetDeviceCallLimits(0, kLimitMs);
  Control("add a");
  Control("@a device platform=PocketPC");
  Control("@a fault device-hang");
  EDeviceReply reply = EDeviceReply::kAnswered;
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(GetDevicePlatformMask(nullptr, &reply), 4096);
  EXPECT_EQ(reply, EDeviceReply::kNoAnswer);
  EXPECT_GE(GetTickCount64() - start, kLimitMs);
  EXPECT_LT(GetTickCount64() - start, kLimitMs + 2000);
  EXPECT_TRUE(HasDeviceCallsGivenUp());
  // The default limits (seconds) from here: the next question answers at
  // once, not after its limit, and the answer once the device is released
  // comes within it, where a loaded machine's delays stay far below them.
  SetDeviceCallLimits(0, 0);
  start = GetTickCount64();
  int32_t width = 0;
  int32_t height = 0;
  EXPECT_EQ(GetDeviceScreenSize(nullptr, width, height), EDeviceReply::kNoAnswer);
  EXPECT_LT(GetTickCount64() - start, kDeviceConnectLimitMs / 2);
  EXPECT_EQ(gui_test::Prompts().messages, std::vector<std::u16string>{kSilentText});
  EXPECT_EQ(gui_test::Prompts().messageTypes, std::vector<UINT>{MB_ICONWARNING});

  Control("@a clear-faults");
  ASSERT_TRUE(setup_test::WaitUntilNoDeviceCallGivenUp());
  EXPECT_EQ(GetDevicePlatformMask(nullptr, &reply), 1);
  EXPECT_EQ(reply, EDeviceReply::kAnswered);
  SetDeviceCallLimits(0, kLimitMs);
  Control("@a fault device-hang");
  EXPECT_EQ(GetDevicePlatformMask(nullptr, &reply), 4096);
  EXPECT_EQ(reply, EDeviceReply::kNoAnswer);
  EXPECT_EQ(gui_test::Prompts().messages, (std::vector<std::u16string>{kSilentText, kSilentText}));
}

// The scope of the wizard's device calls ends in time while a call still
// hangs; that call's thread is joined once the device answers it.
TEST_F(SetupDeviceQueries, TheScopeEndsInTimeWhileACallStillHangs) {
  SetDeviceCallLimits(0, 100);
  Control("add a");
  Control("@a fault device-hang");
  std::u16string platform;
  EXPECT_EQ(GetDevicePlatformName(nullptr, platform), EDeviceReply::kNoAnswer);
  const ULONGLONG start = GetTickCount64();
  m_scope.reset();
  EXPECT_LT(GetTickCount64() - start, 2000u);
  EXPECT_GE(CBoundedCalls::LingeringThreadCount(), 1u);
  // Without a scope nothing is asked.
  EXPECT_EQ(GetDevicePlatformName(nullptr, platform), EDeviceReply::kNoDevice);
  Control("@a clear-faults");
  const ULONGLONG end = GetTickCount64() + 30000;
  while (CBoundedCalls::LingeringThreadCount() > 0 && GetTickCount64() < end) Sleep(10);
  EXPECT_EQ(CBoundedCalls::LingeringThreadCount(), 0u);
  m_scope = std::make_unique<CDeviceCallScope>();
  SetDeviceCallLimits(0, 0);
  EXPECT_EQ(GetDevicePlatformName(nullptr, platform), EDeviceReply::kAnswered);
}

}  // namespace
