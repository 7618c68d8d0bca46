// The user-interface thread's wait for a device call of its own: what it
// handles while it waits.

#include "sync/win32/window_wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "sync/tests/sim_link.h"

namespace {

// A plain window of its own class that counts its paints.
class PaintCountingWindow {
 public:
  PaintCountingWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QorWindowWaitTest";
    RegisterClassW(&windowClass);
    m_hwnd = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                             nullptr, nullptr, windowClass.hInstance, nullptr);
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, LONG_PTR(this));
    UpdateWindow(m_hwnd);
  }
  ~PaintCountingWindow() { DestroyWindow(m_hwnd); }
  PaintCountingWindow(const PaintCountingWindow&) = delete;
  PaintCountingWindow& operator=(const PaintCountingWindow&) = delete;

  HWND hwnd() const { return m_hwnd; }
  int paints() const { return m_paints; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
    auto* self = reinterpret_cast<PaintCountingWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) ++self->m_paints;
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    EndPaint(hwnd, &paint);
    return 0;
  }

  HWND m_hwnd = nullptr;
  int m_paints = 0;
};

// A paint that was pending before the wait began, already seen by the
// thread (the queue's news cleared, as a GetMessage that took another
// message would have), is drawn during the wait, not after it.
TEST(WindowWaitTest, PaintPendingWhenTheWaitBeginsIsDrawn) {
  PaintCountingWindow window;
  ASSERT_NE(window.hwnd(), nullptr);
  // What showing the window brings is handled first.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  const int before = window.paints();
  InvalidateRect(window.hwnd(), nullptr, TRUE);
  GetQueueStatus(QS_ALLINPUT);
  const DWORD status = GetQueueStatus(QS_PAINT);
  ASSERT_EQ(HIWORD(status) & QS_PAINT, UINT(QS_PAINT)) << "no paint is pending";
  ASSERT_EQ(LOWORD(status) & QS_PAINT, 0u) << "the paint still counts as new";
  CWindowThreadWaiter waiter;
  // Never ends by itself: true only once the paint came.
  EXPECT_TRUE(waiter.WaitFor([&] { return window.paints() > before; }, kTestWaitMs));
}

}  // namespace
