// The run's private folder: fresh, reused within a run, removed.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "setup/gui_tests/setup_gui_util.h"
#include "setup/win32/run_folder.h"

namespace {

TEST(SetupRunFolder, AFreshPrivateFolderPerRun) {
  setup_test::CScopedTempFolder temp;
  std::wstring first;
  ASSERT_TRUE(GetSetupRunFolder(first));
  EXPECT_EQ(first.compare(0, temp.Path().size() + 1, temp.Path() + L"\\"), 0);
  EXPECT_EQ(first.back(), L'\\');
  std::wstring again;
  ASSERT_TRUE(GetSetupRunFolder(again));
  EXPECT_EQ(again, first);
  // Its access list is not checked here: Wine derives one from the Unix
  // file mode instead of keeping the one the folder was made with.

  const std::wstring file = first + L"probe.htm";
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  RemoveSetupRunFolder();
  EXPECT_EQ(GetFileAttributesW(first.c_str()), INVALID_FILE_ATTRIBUTES);

  std::wstring next;
  ASSERT_TRUE(GetSetupRunFolder(next));
  EXPECT_NE(next, first);
  RemoveSetupRunFolder();
  EXPECT_TRUE(temp.Entries().empty());
}

}  // namespace
