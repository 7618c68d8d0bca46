// Window and dialog objects bound to their windows.

#include "foundation/win32/wnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/sys/win32/instance.h"
#include "foundation/win32/dialog.h"
#include "foundation/win32/gui_tests/test_windows.h"

namespace {

// Records what it sees; WM_CREATE may be refused.
class CRecordingWnd : public CJyxWnd {
 public:
  bool refuseCreate = false;
  std::vector<UINT> seen;
  HWND hwndDuringCreate = nullptr;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    if (message == WM_CREATE) {
      // Kept because a refused creation unbinds the object, and the test still needs the handle
      // afterwards.
      hwndDuringCreate = hwnd;
      // With -1 from WM_CREATE, Windows destroys the new window and CreateWindowExW returns null.
      if (refuseCreate) return -1;
    }
    return CJyxWnd::WindowProc(message, wParam, lParam);
  }
  bool Saw(UINT message) const {
    for (UINT m : seen)
      if (m == message) return true;
    return false;
  }
};

class WndTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramInstance(GetModuleHandleW(nullptr)); }
};

bool CreatePlain(CJyxWnd& wnd, const CJyxWnd::CClass* cls = nullptr) {
  return wnd.Create(cls, 0, L"test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                    GetProgramInstance());
}

TEST_F(WndTest, RefusedCreateLeavesObjectUnboundAndCanCreateAgain) {
  CRecordingWnd wnd;
  wnd.refuseCreate = true;
  EXPECT_FALSE(CreatePlain(wnd));
  EXPECT_EQ(wnd.GetHwnd(), nullptr);
  EXPECT_NE(wnd.hwndDuringCreate, nullptr);
  // Windows sends WM_DESTROY here, Wine only WM_NCDESTROY: either unbinds.
  EXPECT_TRUE(wnd.Saw(WM_DESTROY) || wnd.Saw(WM_NCDESTROY));
  EXPECT_EQ(GetPropW(wnd.hwndDuringCreate, kJyxSubclassProperty), nullptr);

  wnd.refuseCreate = false;
  wnd.seen.clear();
  ASSERT_TRUE(CreatePlain(wnd));
  ASSERT_NE(wnd.GetHwnd(), nullptr);
  EXPECT_EQ(wnd.hwndDuringCreate, wnd.GetHwnd());
  // An object that already has a window refuses to create another.
  EXPECT_FALSE(CreatePlain(wnd));
  DestroyWindow(wnd.GetHwnd());
  EXPECT_EQ(wnd.GetHwnd(), nullptr);
}

TEST_F(WndTest, MessagesBeforeCreateGoToDefaultProcedure) {
  CRecordingWnd wnd;
  ASSERT_TRUE(CreatePlain(wnd));
  // Windows sends WM_GETMINMAXINFO and WM_NCCREATE to an overlapped window before WM_CREATE. The
  // object must see neither, so WM_CREATE is the first message it records.
  EXPECT_FALSE(wnd.Saw(WM_NCCREATE));
  EXPECT_EQ(wnd.seen.front(), UINT(WM_CREATE));
  MINMAXINFO info{};
  // The same message reaches the object once it is bound.
  SendMessageW(wnd.GetHwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_TRUE(wnd.Saw(WM_GETMINMAXINFO));
  // The object pointer fills the window's extra bytes on 64-bit too.
  EXPECT_EQ(GetClassLongPtrW(wnd.GetHwnd(), GCL_CBWNDEXTRA), LONG_PTR(sizeof(void*)));
  DestroyWindow(wnd.GetHwnd());
}

TEST_F(WndTest, DeletingAfterDestroyDestroysNothing) {
  CRecordingWnd* wnd = new CRecordingWnd;
  ASSERT_TRUE(CreatePlain(*wnd));
  HWND hwnd = wnd->GetHwnd();
  // Destroying the window unbinds the object, so the delete below has no window left to destroy.
  DestroyWindow(hwnd);
  EXPECT_EQ(wnd->GetHwnd(), nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
  delete wnd;

  CRecordingWnd* live = new CRecordingWnd;
  ASSERT_TRUE(CreatePlain(*live));
  HWND liveHwnd = live->GetHwnd();
  // Deleting an object that is still bound takes its window with it.
  delete live;
  EXPECT_FALSE(IsWindow(liveHwnd));
}

TEST_F(WndTest, ClassObjectRegistersAndCreates) {
  CJyxWnd::CClass cls;
  CRecordingWnd wnd;
  // A class object that has not been registered yet makes creation fail.
  EXPECT_FALSE(CreatePlain(wnd, &cls));
  // The true asks for a redraw on resizing, which shows up below as the two class style bits.
  ASSERT_TRUE(cls.Register(L"QorTestClass", static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), true,
                           LoadCursorW(nullptr, IDC_ARROW)));
  ASSERT_TRUE(CreatePlain(wnd, &cls));
  wchar_t name[64] = {};
  GetClassNameW(wnd.GetHwnd(), name, 64);
  EXPECT_STREQ(name, L"QorTestClass");
  EXPECT_EQ(GetClassLongPtrW(wnd.GetHwnd(), GCL_STYLE) & (CS_HREDRAW | CS_VREDRAW),
            ULONG_PTR(CS_HREDRAW | CS_VREDRAW));
  DestroyWindow(wnd.GetHwnd());
  // Registering the same name again, with other settings, still succeeds.
  ASSERT_TRUE(cls.Register(L"QorTestClass", nullptr, false, nullptr));
  EXPECT_TRUE(cls.IsRegistered());
}

TEST_F(WndTest, SubclassTwiceFailsAndUnsubclassRestores) {
  HWND edit = CreateWindowExW(0, L"EDIT", L"text", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr,
                              GetProgramInstance(), nullptr);
  ASSERT_NE(edit, nullptr);
  // The control's own procedure, which Unsubclass has to put back.
  const LONG_PTR own = GetWindowLongPtrW(edit, GWLP_WNDPROC);
  CRecordingWnd first;
  ASSERT_TRUE(first.Subclass(edit));
  EXPECT_TRUE(first.IsSubclassed());
  EXPECT_NE(GetWindowLongPtrW(edit, GWLP_WNDPROC), own);
  // An object holds one window at a time, so even the same control is refused while it is bound.
  EXPECT_FALSE(first.Subclass(edit));

  EXPECT_EQ(WindowText(edit), u"text");
  // Reading the text of a window in the same process sends WM_GETTEXT. The object sees it first,
  // and the edit control still answers with its text.
  EXPECT_TRUE(first.Saw(WM_GETTEXT));
  first.Unsubclass();
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), own);
  EXPECT_EQ(GetPropW(edit, kJyxSubclassProperty), nullptr);
  EXPECT_EQ(first.GetHwnd(), nullptr);

  CRecordingWnd created;
  ASSERT_TRUE(CreatePlain(created));
  // The edit control is free again, but this object is bound to the window it created and so
  // cannot take it.
  EXPECT_FALSE(created.Subclass(edit));
  DestroyWindow(created.GetHwnd());
  EXPECT_FALSE(first.Subclass(nullptr));

  // After Unsubclass the object can be used again. This time the control is destroyed while
  // subclassed, and that alone must unbind the object.
  ASSERT_TRUE(first.Subclass(edit));
  DestroyWindow(edit);
  EXPECT_EQ(first.GetHwnd(), nullptr);
  EXPECT_FALSE(first.IsSubclassed());
}

class CInitDialog : public CJyxDialog {
 public:
  LPARAM initValue = 0;
  HWND hwndAtInit = nullptr;

  INT_PTR DialogProc(UINT message, WPARAM, LPARAM lParam) override {
    if (message == WM_INITDIALOG) {
      // The value here must be the one the caller passed, 0x5A5A in the test, and not anything the
      // class adds to find its object.
      initValue = lParam;
      hwndAtInit = hwnd;
      // Posted, so it is handled when the modal loop fetches it. The dialog then closes itself and
      // the test needs no user input.
      PostMessageW(hwnd, WM_APP, 0, 0);
      return TRUE;
    }
    if (message == WM_APP) {
      // DoModalIndirect returns this value to its caller.
      EndDialog(hwnd, 42);
      return TRUE;
    }
    return FALSE;
  }
};

TEST_F(WndTest, DialogReceivesInitParameter) {
  CDialogTemplateBuilder builder(L"Modal", WS_POPUP | WS_CAPTION, 100, 50);
  builder.AddItem(CDialogTemplateBuilder::kButton, IDOK, L"OK", BS_DEFPUSHBUTTON, 5, 5, 40, 14);
  CInitDialog dialog;
  EXPECT_EQ(dialog.DoModalIndirect(builder.Get(), nullptr, 0x5A5A), 42);
  EXPECT_EQ(dialog.initValue, 0x5A5A);
  EXPECT_NE(dialog.hwndAtInit, nullptr);
  EXPECT_EQ(dialog.GetHwnd(), nullptr);
}

TEST_F(WndTest, ModelessDialogTwiceIsRefusedWhileAlive) {
  CDialogTemplateBuilder builder(L"Modeless", WS_POPUP | WS_CAPTION, 100, 50);
  CJyxDialog dialog;
  ASSERT_TRUE(dialog.CreateModelessIndirect(builder.Get(), nullptr, 7));
  HWND first = dialog.GetHwnd();
  ASSERT_NE(first, nullptr);
  // The window property holds the address of the object, which ties the window to it.
  EXPECT_EQ(GetPropW(first, kJyxDialogProperty), &dialog);
  // The refused second call must leave the first window bound and alive.
  EXPECT_FALSE(dialog.CreateModelessIndirect(builder.Get(), nullptr, 7));
  EXPECT_EQ(dialog.GetHwnd(), first);
  DestroyWindow(first);
  EXPECT_EQ(dialog.GetHwnd(), nullptr);
  // Once the window is gone, the same object can create a new one.
  ASSERT_TRUE(dialog.CreateModelessIndirect(builder.Get(), nullptr, 7));
  HWND second = dialog.GetHwnd();
  {
    CJyxDialog* scoped = new CJyxDialog;
    // A caller's value of 0 is valid here, and the object is still bound.
    ASSERT_TRUE(scoped->CreateModelessIndirect(builder.Get(), nullptr, 0));
    HWND scopedHwnd = scoped->GetHwnd();
    delete scoped;
    EXPECT_FALSE(IsWindow(scopedHwnd));
  }
  DestroyWindow(second);
}

TEST_F(WndTest, DialogWithoutParameterIsRefused) {
  CDialogTemplateBuilder builder(L"Bare", WS_POPUP | WS_CAPTION, 100, 50);
  // This goes past the class and hands its procedure a parameter of 0, so there is no object to
  // bind. The window is created all the same, but without the property.
  HWND bare = CreateDialogIndirectParamW(GetProgramInstance(), builder.Get(), nullptr,
                                         CJyxDialog::StaticDialogProc, 0);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(GetPropW(bare, kJyxDialogProperty), nullptr);
  DestroyWindow(bare);
}

}  // namespace
