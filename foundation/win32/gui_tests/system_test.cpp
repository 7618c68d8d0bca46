// File mapping, system folders, control texts, placement, DPI and the wait
// cursor on Win32.

#include <windows.h>
// Needs the types of windows.h above it.
#include <winioctl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sys/temp.h"
#include "foundation/sys/wait_cursor.h"
#include "foundation/sys/win32/instance.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/file_mapping.h"
#include "foundation/win32/screen_dpi.h"
#include "foundation/win32/system_paths.h"
#include "foundation/win32/gui_tests/test_windows.h"
#include "foundation/win32/window_placement.h"

namespace {

// Runs the Win32 helpers against real files, modules, controls and cursors, and compares what they
// return with values that the tests work out themselves. The fixture stores the program instance
// before each of its tests, and the tests that create windows read it back through
// GetProgramInstance. The file tests work in a fresh temporary folder and remove it at the end, so
// whatever holds a file there must be closed first. Strings pass between the char16_t and wchar_t
// worlds through W, and CString results are compared as std::u16string.
std::u16string Str(const CString& text) {
  return std::u16string(text.GetString());
}

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramInstance(GetModuleHandleW(nullptr));
    // Registers the list view and tree view classes, which a later CreateWindowExW looks up by
    // name.
    InitCommonControls();
  }
};

TEST_F(SystemTest, FileMappingMapsWholeFile) {
  std::u16string folder;
  ASSERT_TRUE(JyxCreateTempFolder(folder));
  const std::u16string path = folder + u"\\data.bin";
  const std::string bytes = "mapped bytes\x00\x01\x02";
  ASSERT_TRUE(WriteTestFile(path, bytes));
  const std::u16string empty = folder + u"\\empty.bin";
  ASSERT_TRUE(WriteTestFile(empty, ""));

  CFileMapping mapping;
  ASSERT_TRUE(mapping.Open(W(path.c_str())));
  ASSERT_EQ(mapping.GetSize(), bytes.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapping.GetData()), mapping.GetSize()), bytes);
  // An empty file cannot be mapped. The failed Open must also drop the mapping made above, so the
  // object ends up closed, with null data and size 0 instead of the old view.
  EXPECT_FALSE(mapping.Open(W(empty.c_str())));
  EXPECT_FALSE(mapping.IsOpen());
  EXPECT_EQ(mapping.GetData(), nullptr);
  EXPECT_EQ(mapping.GetSize(), 0u);
  EXPECT_FALSE(mapping.Open(W((folder + u"\\missing.bin").c_str())));
  EXPECT_FALSE(mapping.Open(nullptr));
  EXPECT_FALSE(mapping.Open(L""));
  // Failed calls leave the object usable: the same one opens the file again.
  ASSERT_TRUE(mapping.Open(W(path.c_str())));
  mapping.Close();
  EXPECT_FALSE(mapping.IsOpen());
  JyxRemoveTree(folder.c_str());
}

// A file one byte past what is mapped, made sparse so that it costs no disk.
TEST_F(SystemTest, FileMappingRefusesAFileOverTheLimit) {
  std::u16string folder;
  ASSERT_TRUE(JyxCreateTempFolder(folder));
  const std::u16string path = folder + u"\\huge.bin";
  HANDLE file = CreateFileW(W(path.c_str()), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD returned = 0;
  // The sparse mark has to be set before the file grows, or the new range would take up disk
  // space.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end{};
  end.QuadPart = LONGLONG(CFileMapping::kMaxSize + 1);
  // SetEndOfFile puts the end at the file pointer, so the pointer must move first.
  const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  // The file was opened with share mode 0. While this handle is open, mapping.Open would fail on
  // sharing and not on the size.
  CloseHandle(file);
  ASSERT_TRUE(sized) << GetLastError();
  CFileMapping mapping;
  EXPECT_FALSE(mapping.Open(W(path.c_str())));
  EXPECT_FALSE(mapping.IsOpen());
  EXPECT_EQ(mapping.GetSize(), 0u);
  JyxRemoveTree(folder.c_str());
}

TEST_F(SystemTest, SystemFolders) {
  const CString module = GetModuleFilePath();
  // 26 is the length of the expected name with its backslash, so this holds only while the
  // executable keeps that name.
  EXPECT_EQ(Str(module).substr(module.GetLength() - 26), u"\\foundation_win32_test.exe");
  EXPECT_NE(GetFileAttributesW(W(module)), INVALID_FILE_ATTRIBUTES);
  const CString temp = GetTempFolder();
  ASSERT_FALSE(temp.IsEmpty());
  EXPECT_EQ(temp[temp.GetLength() - 1], u'\\');
  const CString documents = GetDocumentsFolder();
  ASSERT_FALSE(documents.IsEmpty());
  // Unlike the temporary folder, this one comes without a closing backslash, so a caller must add
  // one before a file name.
  EXPECT_NE(documents[documents.GetLength() - 1], u'\\');
}

// A copy of this program in a deep folder, loaded as a module and stored as
// the program instance: its path is longer than the first buffer.
TEST_F(SystemTest, ModulePathLongerThanFirstBufferGrows) {
  std::u16string folder;
  ASSERT_TRUE(JyxCreateTempFolder(folder));
  std::u16string deep = folder;
  // Each level adds a backslash and 70 letters, so four add 284 characters. With the 26 of the
  // file name the path is 310 longer than the folder, which clears the 300 asserted below.
  for (int i = 0; i < 4; ++i) {
    deep += u"\\" + std::u16string(70, char16_t(u'a' + i));
    ASSERT_TRUE(CreateDirectoryW(W(deep.c_str()), nullptr));
  }
  const std::u16string copy = deep + u"\\foundation_win32_test.exe";
  ASSERT_GT(copy.size(), 300u);
  // The stored instance is still the running program here, so its own executable is what gets
  // copied.
  ASSERT_TRUE(CopyFileW(W(GetModuleFilePath()), W(copy.c_str()), FALSE));
  // The flag maps the image without loading its imports or running its entry point. The handle is
  // needed only to ask for its path.
  HMODULE module = LoadLibraryExW(W(copy.c_str()), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(module, nullptr) << GetLastError();
  SetProgramInstance(module);
  const CString path = GetModuleFilePath();
  // The real instance goes back before the module is freed, so the stored one never refers to an
  // unloaded image.
  SetProgramInstance(GetModuleHandleW(nullptr));
  // Windows does not delete the file of a loaded image, so this must come before the tree is
  // removed.
  FreeLibrary(module);
  EXPECT_EQ(Str(path), copy);
  JyxRemoveTree(folder.c_str());
}

TEST(SystemPathsTest, ModulePathBufferGrowsToTheLongestWin32Path) {
  std::vector<uint32_t> sizes;
  // The size doubles until the cap: 16704 would become 33408 but gives 32768, and the call after
  // that returns 0, which ends the loop. The limit of 20 sizes stops the loop if 0 never comes.
  for (uint32_t chars = 261; chars != 0 && sizes.size() < 20; chars = NextPathBufferChars(chars)) sizes.push_back(chars);
  const std::vector<uint32_t> expected = {261, 522, 1044, 2088, 4176, 8352, 16704, 32768};
  EXPECT_EQ(sizes, expected);
}

TEST_F(SystemTest, ListAndTreeTextsComeBackWhole) {
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT, 0, 0, 300, 200, nullptr, nullptr,
                              GetProgramInstance(), nullptr);
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                              GetProgramInstance(), nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(tree, nullptr);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  column.cx = 100;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
  for (int length : {0, 5, 286, 287, 288, 431, 1000}) {
    SCOPED_TRACE(length);
    const std::u16string text(size_t(length), u'v');
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // Every pass inserts at row 0 and pushes the earlier rows down, so the lookups below must use
    // the index just returned.
    item.iItem = 0;
    item.pszText = const_cast<wchar_t*>(L"name");
    // The list counts from 4000 and the tree from 5000, so length 5 gives 4005 and 5005, and a
    // value read from another item or control shows up.
    item.lParam = 4000 + length;
    const int index = int(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<wchar_t*>(W(text.c_str()));
    SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(index), reinterpret_cast<LPARAM>(&sub));
    // No column is passed, and the text expected is that of column 1, not the "name" in column 0.
    EXPECT_EQ(Str(GetListItemText(list, index)), text);
    EXPECT_EQ(GetListItemParam(list, index), 4000 + length);

    TVINSERTSTRUCTW insert{};
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(W(text.c_str()));
    insert.item.lParam = 5000 + length;
    HTREEITEM node = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Str(GetTreeItemText(tree, node)), text);
    EXPECT_EQ(GetTreeItemParam(tree, node), 5000 + length);
  }
  EXPECT_TRUE(GetTreeItemText(nullptr, nullptr).IsEmpty());
  EXPECT_EQ(GetListItemParam(nullptr, 0), 0);
  EXPECT_EQ(GetListItemParam(list, 999), 0);
  DestroyWindow(list);
  DestroyWindow(tree);
}

TEST_F(SystemTest, WindowText) {
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr,
                              GetProgramInstance(), nullptr);
  ASSERT_NE(edit, nullptr);
  // The old content shows that an empty window text counts as success and clears the string.
  CString out(u"old");
  EXPECT_TRUE(ReadWindowText(out, edit));
  EXPECT_TRUE(out.IsEmpty());
  const std::u16string text(3000, u'w');
  SendMessageW(edit, EM_LIMITTEXT, 0, 0);
  SetWindowTextW(edit, W(text.c_str()));
  EXPECT_TRUE(ReadWindowText(out, edit));
  EXPECT_EQ(Str(out), text);
  EXPECT_EQ(Str(GetWindowTextString(edit)), text);
  DestroyWindow(edit);
}

TEST_F(SystemTest, CenterWindowStaysOnScreen) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int workWidth = work.right - work.left;
  const int workHeight = work.bottom - work.top;
  // The window is 400 wider than the work area, so plain centring would put its left edge 200
  // before the area's start. The expected position is 0, with the size unchanged.
  HWND big = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 300, 300, workWidth + 400, workHeight + 300,
                             nullptr, nullptr, GetProgramInstance(), nullptr);
  ASSERT_NE(big, nullptr);
  CenterWindow(big);
  RECT rect{};
  GetWindowRect(big, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right - rect.left, workWidth + 400);

  HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr,
                               GetProgramInstance(), nullptr);
  // The odd height pins the rounding: (300 - 51) / 2 is 124, so the top is 224. The left edge is
  // 100 + 150 = 250.
  HWND owned = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 51, owner, nullptr,
                               GetProgramInstance(), nullptr);
  CenterWindow(owned);
  GetWindowRect(owned, &rect);
  EXPECT_EQ(rect.left, 100 + (400 - 100) / 2);
  EXPECT_EQ(rect.top, 100 + (300 - 51) / 2);
  DestroyWindow(owned);
  DestroyWindow(owner);
  DestroyWindow(big);
}

TEST_F(SystemTest, ScaleForScreenDpi) {
  const int dpi = GetScreenDpi();
  ASSERT_GT(dpi, 0);
  EXPECT_EQ(GetScreenDpi(), dpi);
  // Adding 48, half of 96, rounds to the nearest pixel: at 100 DPI, 1600 / 96 is 16.67 and gives
  // 17.
  EXPECT_EQ(ScaleForDpi(16), int((16LL * dpi + 48) / 96));
  EXPECT_EQ(ScaleForDpi(0), 0);
}

TEST_F(SystemTest, NestedWaitCursorsRestoreOnlyAtLast) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  SetCursor(arrow);
  // The cursors end in creation order, in reverse and mixed, since the arrow must come back with
  // the last one, whichever that is.
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}};
  for (const auto& order : orders) {
    CWaitCursor a;
    CWaitCursor b;
    CWaitCursor c;
    CWaitCursor* cursors[3] = {&a, &b, &c};
    EXPECT_EQ(GetCursor(), wait);
    cursors[order[0]]->Restore();
    EXPECT_EQ(GetCursor(), wait);
    // A second Restore on the same object must not count again. If it did, the arrow would already
    // be back after the next cursor ends, with one still held.
    cursors[order[0]]->Restore();
    EXPECT_EQ(GetCursor(), wait);
    cursors[order[1]]->Restore();
    EXPECT_EQ(GetCursor(), wait);
    cursors[order[2]]->Restore();
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_TRUE(a.IsRestored() && b.IsRestored() && c.IsRestored());
  }
}

TEST_F(SystemTest, WaitCursorOnWorkerLeavesCursorAlone) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  SetCursor(arrow);
  ASSERT_TRUE(IsUserInterfaceThread());
  // Starts as true, so only the worker's own answer can make it false.
  std::atomic<bool> workerWasUi{true};
  {
    CWaitCursor ui;
    std::thread worker([&] {
      workerWasUi = IsUserInterfaceThread();
      CWaitCursor held;
      // Neither this object nor its Restore may end the wait cursor that the test thread still
      // holds.
      held.Restore();
    });
    worker.join();
    EXPECT_EQ(GetCursor(), wait);
  }
  EXPECT_FALSE(workerWasUi);
  EXPECT_EQ(GetCursor(), arrow);
  // Here no other wait cursor is live and only the destructor ends this one, and the arrow must
  // still stay.
  std::thread worker([] { CWaitCursor held; });
  worker.join();
  EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace
