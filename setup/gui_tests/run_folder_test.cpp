// The run's private folder: fresh, reused within a run, removed.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "setup/gui_tests/setup_gui_util.h"
#include "setup/gui_tests/uninstall_util.h"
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

// A file of the run that is still held open (a library the custom step
// left loaded, a program the desktop installer left running) cannot go at
// the run's end: the rest goes, and it and its folders are left to the
// system's next start, never kept. Asked machine-wide, so this runs in
// setup_gui_machine_test.
TEST(SetupRunFolderAtRestart, WhatCannotGoNowGoesAtTheNextStart) {
  setup_test::CScopedTempFolder temp;
  setup_test::CPendingRemovals pending;
  std::wstring run;
  ASSERT_TRUE(GetSetupRunFolder(run));
  ASSERT_TRUE(CreateDirectoryW((run + L"Downloads").c_str(), nullptr));
  const std::wstring held = run + L"Downloads\\held.cab";
  ASSERT_TRUE(setup_test::WriteTextFile(held, "held"));
  ASSERT_TRUE(setup_test::WriteTextFile(run + L"Downloads\\free.cab", "free"));
  ASSERT_TRUE(setup_test::WriteTextFile(run + L"QorCustomStep.dll", "free"));
  HANDLE handle =
      CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  RemoveSetupRunFolder();
  CloseHandle(handle);
  EXPECT_FALSE(setup_test::Exists(run + L"Downloads\\free.cab"));
  EXPECT_FALSE(setup_test::Exists(run + L"QorCustomStep.dll"));
  const std::wstring folder = run.substr(0, run.size() - 1);
  EXPECT_EQ(pending.Added(), (std::vector<std::wstring>{held, run + L"Downloads", folder}));
  // What the next start would do, so that the test leaves nothing.
  DeleteFileW(held.c_str());
  RemoveDirectoryW((run + L"Downloads").c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
