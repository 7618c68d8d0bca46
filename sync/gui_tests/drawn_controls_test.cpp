// The status panel's drawn controls driven with mouse messages under Wine:
// which presses and releases report a click to the parent, where links
// react, what happens to a press when the capture goes or the button is
// disabled, and which face, font and background each paint uses.

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "foundation/sys/win32/instance.h"
#include "foundation/win32/wnd.h"
#include "resources/sync/resource.h"
#include "sync/win32/button_wnd.h"
#include "sync/win32/img_wnd.h"
#include "sync/win32/text_wnd.h"
#include "testkit/win32/gui_test_util.h"

namespace {

constexpr UINT kBackgroundMessage = WM_USER + 204;

// The parent: records each WM_COMMAND with the sender's state at that
// moment, and each background request.
class CHostWnd : public CJyxWnd {
 public:
  struct SCommand {
    WPARAM wParam;
    LPARAM lParam;
    HWND captureAtCommand;
  };
  std::vector<SCommand> commands;
  std::vector<HWND> backgroundAskers;
  std::vector<HDC> backgroundDcs;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) {
      commands.push_back({wParam, lParam, GetCapture()});
      return 0;
    }
    if (message == kBackgroundMessage) {
      backgroundAskers.push_back(reinterpret_cast<HWND>(wParam));
      backgroundDcs.push_back(reinterpret_cast<HDC>(lParam));
      return 0;
    }
    return CJyxWnd::WindowProc(message, wParam, lParam);
  }
};

LPARAM Point(int x, int y) {
  return MAKELPARAM(WORD(short(x)), WORD(short(y)));
}

void Press(HWND window, int x, int y) {
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
}

void Release(HWND window, int x, int y) {
  SendMessageW(window, WM_LBUTTONUP, 0, Point(x, y));
}

void Click(HWND window, int x, int y) {
  Press(window, x, y);
  Release(window, x, y);
}

// Paints window now, whether or not it asked for it.
void Repaint(HWND window) {
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

bool HasPendingPaint(HWND window) {
  return GetUpdateRect(window, nullptr, FALSE) != FALSE;
}

// Handles what is waiting, and what comes within a short while.
void Pump() {
  for (int round = 0; round < 2; ++round) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (round == 0) Sleep(20);
  }
}

// The mouse button messages this thread has taken from its queue, counted
// by a WH_GETMESSAGE hook while the real-input tests run.
int g_buttonMessagesTaken = 0;

LRESULT CALLBACK CountButtonMessages(int code, WPARAM removal, LPARAM message) {
  const UINT id = reinterpret_cast<const MSG*>(message)->message;
  if (code == HC_ACTION && removal == PM_REMOVE && id >= WM_LBUTTONDOWN && id <= WM_MBUTTONDBLCLK)
    ++g_buttonMessagesTaken;
  return CallNextHookEx(nullptr, code, removal, message);
}

// The mouse as the user moves it: to a client point of window, then the
// left button down or up (or neither), through the system's input queue.
// A button returns once its message has been handled (the moves before it
// came first), however slow the machine.
void RealMouse(HWND window, POINT point, DWORD buttonFlag) {
  ClientToScreen(window, &point);
  SetCursorPos(point.x, point.y);
  Pump();
  if (!buttonFlag) return;
  const int taken = g_buttonMessagesTaken;
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = buttonFlag;
  SendInput(1, &input, sizeof(input));
  EXPECT_TRUE(gui_test::PumpUntil([&] { return g_buttonMessagesTaken > taken; })) << "the button never came";
}

class DrawnControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shown without taking the foreground from GUI tests running beside.
    ASSERT_TRUE(host.Create(nullptr, 0, L"drawn controls", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 600, 560, 420,
                            260, nullptr, nullptr, GetProgramInstance()));
    ShowWindow(host.GetHwnd(), SW_SHOWNOACTIVATE);
    ASSERT_TRUE(Child(button, L"Sync", IDC_SYNC_BUTTON, 5, 6, 150, 37));
    EXPECT_TRUE(button.SetBitmaps(IDB_SYNC_NORMAL, IDB_SYNC_PRESSED, IDB_SYNC_DISABLED));
    button.SetColors(RGB(255, 255, 255), RGB(255, 255, 255), RGB(98, 98, 98));
    button.MakeCaptionFont();
    ASSERT_TRUE(Child(link, L"Show Details", IDC_DETAILS_LINK, 10, 60, 300, 24));
    link.SetColors(RGB(0, 0, 255), CTextWnd::kNoBackground);
    link.SetBackgroundMessage(kBackgroundMessage);
    link.SetLink(true);
    link.MakeFonts(15);
    ASSERT_TRUE(Child(label, L"Synchronized", IDC_STATE_TEXT, 10, 90, 360, 40));
    label.SetColors(RGB(0, 0, 0), CTextWnd::kNoBackground);
    label.SetBackgroundMessage(kBackgroundMessage);
    label.SetMultiLine(true);
    label.MakeFonts(15);
    UpdateWindow(host.GetHwnd());
  }
  void TearDown() override {
    ReleaseCapture();
    DestroyWindow(host.GetHwnd());
  }

  bool Child(CJyxWnd& control, const wchar_t* text, int id, int x, int y, int width, int height) {
    return control.Create(nullptr, 0, text, WS_CHILD | WS_VISIBLE, x, y, width, height, host.GetHwnd(),
                          reinterpret_cast<HMENU>(INT_PTR(id)), GetProgramInstance());
  }

  // The link text's size, measured apart from the control with its font.
  SIZE LinkTextSize() {
    HDC dc = GetDC(link.GetHwnd());
    HGDIOBJ old = SelectObject(dc, link.GetFont());
    SIZE size{};
    GetTextExtentPoint32W(dc, L"Show Details", 12, &size);
    SelectObject(dc, old);
    ReleaseDC(link.GetHwnd(), dc);
    return size;
  }

  CHostWnd host;
  CButtonWnd button;
  CTextWnd link;
  CTextWnd label;
};

TEST_F(DrawnControlsTest, PressThenReleaseOnTheButtonSendsOneCommandAfterTheCaptureIsGone) {
  Press(button.GetHwnd(), 20, 10);
  EXPECT_TRUE(button.IsPressed());
  EXPECT_EQ(GetCapture(), button.GetHwnd());
  EXPECT_TRUE(host.commands.empty());
  Release(button.GetHwnd(), 21, 11);
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0].wParam, WPARAM(IDC_SYNC_BUTTON));  // high word 0
  EXPECT_EQ(host.commands[0].lParam, reinterpret_cast<LPARAM>(button.GetHwnd()));
  // The parent may show a message box for the click: the button is not
  // held any more by then.
  EXPECT_NE(host.commands[0].captureAtCommand, button.GetHwnd());
  EXPECT_FALSE(button.IsPressed());
}

TEST_F(DrawnControlsTest, ReleaseOffTheButtonSendsNothingAndDrawsItNormal) {
  const POINT outside[] = {{-5, 10}, {150, 10}, {20, 37}, {20, -1}, {400, 300}};
  for (const POINT& p : outside) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    Press(button.GetHwnd(), 20, 10);
    UpdateWindow(button.GetHwnd());
    EXPECT_EQ(button.GetPaintedFace(), EButtonFace::kPressed);
    Release(button.GetHwnd(), p.x, p.y);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_NE(GetCapture(), button.GetHwnd());
    EXPECT_TRUE(HasPendingPaint(button.GetHwnd()));
    UpdateWindow(button.GetHwnd());
    EXPECT_EQ(button.GetPaintedFace(), EButtonFace::kNormal);
  }
  EXPECT_TRUE(host.commands.empty());
}

TEST_F(DrawnControlsTest, ReleaseWithoutPressSendsNothing) {
  for (HWND control : {button.GetHwnd(), link.GetHwnd(), label.GetHwnd()}) {
    Release(control, 5, 5);
    // The press of a click that began elsewhere and ends here.
    Press(host.GetHwnd(), 5, 5);
    Release(control, 6, 6);
  }
  EXPECT_TRUE(host.commands.empty());
}

TEST_F(DrawnControlsTest, LosingTheCaptureWhilePressedEndsThePressWithoutAClick) {
  for (const bool takenByAnother : {true, false}) {
    SCOPED_TRACE(takenByAnother ? "another window takes the capture" : "the capture is released");
    Press(button.GetHwnd(), 20, 10);
    ASSERT_TRUE(button.IsPressed());
    if (takenByAnother) SetCapture(host.GetHwnd());
    else ReleaseCapture();
    EXPECT_FALSE(button.IsPressed());
    UpdateWindow(button.GetHwnd());
    EXPECT_EQ(button.GetPaintedFace(), EButtonFace::kNormal);
    Release(button.GetHwnd(), 20, 10);
    ReleaseCapture();
  }
  EXPECT_TRUE(host.commands.empty());
}

TEST_F(DrawnControlsTest, DisabledButtonDrawsDisabledAndRepaintsItselfWhenEnabled) {
  Press(button.GetHwnd(), 20, 10);
  UpdateWindow(button.GetHwnd());
  EnableWindow(button.GetHwnd(), FALSE);
  EXPECT_FALSE(button.IsPressed());
  EXPECT_NE(GetCapture(), button.GetHwnd());
  Release(button.GetHwnd(), 20, 10);
  EXPECT_TRUE(host.commands.empty());
  EXPECT_TRUE(HasPendingPaint(button.GetHwnd()));
  UpdateWindow(button.GetHwnd());
  EXPECT_EQ(button.GetPaintedFace(), EButtonFace::kDisabled);

  EnableWindow(button.GetHwnd(), TRUE);
  EXPECT_TRUE(HasPendingPaint(button.GetHwnd()));
  UpdateWindow(button.GetHwnd());
  EXPECT_EQ(button.GetPaintedFace(), EButtonFace::kNormal);
  Click(button.GetHwnd(), 20, 10);
  EXPECT_EQ(host.commands.size(), 1u);
}

TEST_F(DrawnControlsTest, LinkReactsOnlyOverItsText) {
  const SIZE text = LinkTextSize();
  ASSERT_GT(text.cx, 20);
  ASSERT_LT(text.cx, 250);
  ASSERT_LT(text.cy, 23);
  struct SCase {
    int x, y;
    bool clicks;
  };
  const SCase cases[] = {{1, 1, true},
                         {int(text.cx) - 1, int(text.cy) / 2, true},
                         {int(text.cx) + 1, int(text.cy) / 2, false},
                         {290, 5, false},
                         {5, int(text.cy) + 1, false},
                         {-1, 5, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    host.commands.clear();
    EXPECT_EQ(link.HitTest(c.x, c.y), c.clicks);
    Press(link.GetHwnd(), c.x, c.y);
    EXPECT_EQ(link.IsPressed(), c.clicks);
    EXPECT_EQ(GetCapture() == link.GetHwnd(), c.clicks);
    Release(link.GetHwnd(), c.x, c.y);
    ASSERT_EQ(host.commands.size(), c.clicks ? 1u : 0u);
    if (c.clicks) {
      EXPECT_EQ(host.commands[0].wParam, WPARAM(IDC_DETAILS_LINK));
    }
    EXPECT_FALSE(link.IsPressed());
  }
  // Pressed on the text, released right of it: no click.
  host.commands.clear();
  Press(link.GetHwnd(), 2, 2);
  Release(link.GetHwnd(), int(text.cx) + 5, 2);
  EXPECT_TRUE(host.commands.empty());
}

TEST_F(DrawnControlsTest, PlainLabelReactsOverItsWholeWindow) {
  for (const POINT& p : {POINT{1, 1}, POINT{355, 35}}) {
    host.commands.clear();
    Click(label.GetHwnd(), p.x, p.y);
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0].wParam, WPARAM(IDC_STATE_TEXT));
    EXPECT_EQ(host.commands[0].lParam, reinterpret_cast<LPARAM>(label.GetHwnd()));
  }
}

TEST_F(DrawnControlsTest, HandCursorOnlyOverTheLinkText) {
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  const SIZE text = LinkTextSize();
  SendMessageW(link.GetHwnd(), WM_MOUSEMOVE, 0, Point(2, 2));
  EXPECT_EQ(GetCursor(), hand);
  SendMessageW(link.GetHwnd(), WM_MOUSEMOVE, 0, Point(int(text.cx) + 10, 2));
  EXPECT_EQ(GetCursor(), arrow);
  SendMessageW(label.GetHwnd(), WM_MOUSEMOVE, 0, Point(2, 2));
  EXPECT_EQ(GetCursor(), arrow);

}

TEST_F(DrawnControlsTest, LinkIsUnderlinedExceptWhilePressed) {
  Repaint(link.GetHwnd());
  EXPECT_TRUE(link.WasPaintedUnderlined());
  Press(link.GetHwnd(), 2, 2);
  EXPECT_TRUE(HasPendingPaint(link.GetHwnd()));
  UpdateWindow(link.GetHwnd());
  EXPECT_FALSE(link.WasPaintedUnderlined());
  Release(link.GetHwnd(), 2, 2);
  UpdateWindow(link.GetHwnd());
  EXPECT_TRUE(link.WasPaintedUnderlined());
  Repaint(label.GetHwnd());
  EXPECT_FALSE(label.WasPaintedUnderlined());
}

TEST_F(DrawnControlsTest, LabelWithoutColourAsksTheParentForItsBackground) {
  host.backgroundAskers.clear();
  host.backgroundDcs.clear();
  Repaint(link.GetHwnd());
  ASSERT_EQ(host.backgroundAskers.size(), 1u);
  EXPECT_EQ(host.backgroundAskers[0], link.GetHwnd());
  EXPECT_NE(host.backgroundDcs[0], nullptr);

  // With a colour of its own (the header) it fills itself.
  link.SetColors(RGB(0, 0, 0), RGB(0, 161, 231));
  Repaint(link.GetHwnd());
  EXPECT_EQ(host.backgroundAskers.size(), 1u);
}

TEST_F(DrawnControlsTest, NothingErasesItsBackground) {
  CImgWnd image;
  ASSERT_TRUE(Child(image, L"", IDC_STATUS_BACKGROUND, 0, 140, 390, 100));
  EXPECT_TRUE(image.SetBitmap(IDB_STATUS_BACKGROUND));
  EXPECT_NE(image.GetBitmap(), nullptr);
  HDC dc = GetDC(host.GetHwnd());
  for (HWND control : {button.GetHwnd(), link.GetHwnd(), label.GetHwnd(), image.GetHwnd()})
    EXPECT_EQ(SendMessageW(control, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  ReleaseDC(host.GetHwnd(), dc);
  EXPECT_FALSE(image.SetBitmap(9999));
  EXPECT_EQ(image.GetBitmap(), nullptr);
}

TEST_F(DrawnControlsTest, FontsAreVerdanaOfTheGivenHeight) {
  struct SCase {
    HFONT font;
    LONG height;
  };
  for (const SCase& c : {SCase{button.GetFont(), -15}, SCase{link.GetFont(), -15}}) {
    LOGFONTW font{};
    ASSERT_EQ(GetObjectW(c.font, sizeof(font), &font), int(sizeof(font)));
    EXPECT_EQ(font.lfHeight, c.height);
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    EXPECT_FALSE(font.lfUnderline);
    EXPECT_STREQ(font.lfFaceName, L"Verdana");
  }
  label.MakeFonts(20);
  LOGFONTW font{};
  GetObjectW(label.GetFont(), sizeof(font), &font);
  EXPECT_EQ(font.lfHeight, -20);
}

// Tests that move the real mouse and take the foreground: a ctest entry of
// their own runs them while no other test runs (the display is shared).
class RealInputTest : public DrawnControlsTest {
 protected:
  void SetUp() override {
    DrawnControlsTest::SetUp();
    m_hook = SetWindowsHookExW(WH_GETMESSAGE, CountButtonMessages, nullptr, GetCurrentThreadId());
    ASSERT_NE(m_hook, nullptr);
    SetWindowPos(host.GetHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(host.GetHwnd());
    Pump();
  }
  void TearDown() override {
    if (m_hook) UnhookWindowsHookEx(m_hook);
    DrawnControlsTest::TearDown();
  }

  HHOOK m_hook = nullptr;
};

// The same through the input queue, as the user does it: the keyboard focus
// stays where it was (the file list keeps its selection), and a press that
// began beside the button and ends on it clicks nothing.
TEST_F(RealInputTest, MouseClicksOnlyAfterAPressOnTheButton) {
  HWND edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 180, 200, 20, host.GetHwnd(),
                              nullptr, GetProgramInstance(), nullptr);
  SetFocus(edit);
  ASSERT_EQ(GetFocus(), edit);
  // The edit's own notices (focus, activation) are not counted.
  auto buttonClicks = [&] {
    size_t count = 0;
    for (const CHostWnd::SCommand& command : host.commands)
      if (command.lParam == reinterpret_cast<LPARAM>(button.GetHwnd())) ++count;
    return count;
  };
  RealMouse(button.GetHwnd(), POINT{40, 18}, MOUSEEVENTF_LEFTDOWN);
  EXPECT_TRUE(button.IsPressed());
  RealMouse(button.GetHwnd(), POINT{41, 19}, MOUSEEVENTF_LEFTUP);
  EXPECT_EQ(buttonClicks(), 1u);
  EXPECT_EQ(GetFocus(), edit);

  RealMouse(host.GetHwnd(), POINT{300, 20}, MOUSEEVENTF_LEFTDOWN);
  RealMouse(button.GetHwnd(), POINT{40, 18}, MOUSEEVENTF_LEFTUP);
  EXPECT_EQ(buttonClicks(), 1u);
  RealMouse(button.GetHwnd(), POINT{40, 18}, MOUSEEVENTF_LEFTDOWN);
  RealMouse(host.GetHwnd(), POINT{300, 20}, 0);
  RealMouse(host.GetHwnd(), POINT{300, 20}, MOUSEEVENTF_LEFTUP);
  EXPECT_EQ(buttonClicks(), 1u);
  EXPECT_FALSE(button.IsPressed());
  EXPECT_EQ(GetFocus(), edit);
}

// WM_SETCURSOR keeps the hand, instead of the class's arrow, over the text:
// the cursor does not flicker between the two while it moves there.
TEST_F(RealInputTest, HandCursorStaysOverTheLinkText) {
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  RealMouse(link.GetHwnd(), POINT{3, 3}, 0);
  SetCursor(arrow);
  EXPECT_EQ(SendMessageW(link.GetHwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(link.GetHwnd()),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            TRUE);
  EXPECT_EQ(GetCursor(), hand);
}

}  // namespace
