// The identity of another instance: spellings of one .exe path compare
// equal, another file does not, and neither this process nor one that has
// ended counts as another instance.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/system_paths.h"
#include "sync/tests/sim_link.h"
#include "sync/win32/program_instance.h"

namespace {

CString FolderOf(const CString& path) {
  int slash = -1;
  for (int i = 0; i < path.GetLength(); ++i) {
    if (path[i] == u'\\') slash = i;
  }
  return path.Left(slash);
}

TEST(ProgramInstanceTest, SpellingsOfOneFileCompareEqual) {
  const CString self = GetModuleFilePath();
  ASSERT_FALSE(self.IsEmpty());
  const CString folder = FolderOf(self);
  const CString name = self.Mid(folder.GetLength() + 1);
  const CString normal = NormalizeProgramPath(self);
  const CString same[] = {u"\\\\?\\" + self, folder + u"\\.\\" + name, folder + u"\\sub\\..\\" + name,
                          folder + u"\\\\" + name};
  for (const CString& spelling : same) {
    SCOPED_TRACE(W(spelling));
    EXPECT_EQ(NormalizeProgramPath(spelling).CompareNoCase(normal), 0);
  }
  CString upper = self;
  CharUpperW(W(upper.GetBuffer(upper.GetLength())));
  upper.ReleaseBuffer();
  EXPECT_EQ(NormalizeProgramPath(upper).CompareNoCase(normal), 0);
  EXPECT_NE(NormalizeProgramPath(folder + u"\\Other.exe").CompareNoCase(normal), 0);
}

TEST(ProgramInstanceTest, NeitherThisProcessNorAnEndedOneIsAnotherInstance) {
  EXPECT_FALSE(IsAnotherInstanceOfThisProgram(GetCurrentProcessId()));
  EXPECT_FALSE(IsAnotherInstanceOfThisProgram(0));
  EXPECT_EQ(GetProcessImagePath(GetCurrentProcessId()).CompareNoCase(GetModuleFilePath()), 0);

  // A child of this very .exe that has already ended.
  CString commandLine = u"\"" + GetModuleFilePath() + u"\" --gtest_list_tests --gtest_filter=None";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessW(nullptr, W(commandLine.GetBuffer(commandLine.GetLength())), nullptr,
                                      nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child);
  commandLine.ReleaseBuffer();
  ASSERT_TRUE(started);
  ASSERT_EQ(WaitForSingleObject(child.hProcess, kTestWaitMs), WAIT_OBJECT_0);
  EXPECT_FALSE(IsAnotherInstanceOfThisProgram(child.dwProcessId));
  EXPECT_TRUE(GetProcessImagePath(child.dwProcessId).IsEmpty());
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
}

// The mark of a running instance: held by another (a thread standing for
// an instance that is ending, its window gone), a start gets no turn within
// its limit, or gives way to a window that has come up; once the holder has
// ended without giving the mark back, the start's turn comes.
TEST(ProgramInstanceTest, InstanceTurnWaitsForAnInstanceThatIsEnding) {
  const std::wstring name = L"Local\\QorBackupSyncTest." + std::to_wstring(GetCurrentProcessId());
  const HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EInstanceTurn holderTurn = EInstanceTurn::kNoTurn;
  std::thread holder([&] {
    holderTurn = TakeInstanceTurn(name.c_str(), 1000, nullptr);
    SetEvent(holding);
    WaitForSingleObject(end, INFINITE);
  });
  ASSERT_EQ(WaitForSingleObject(holding, kTestWaitMs), WAIT_OBJECT_0);
  EXPECT_EQ(holderTurn, EInstanceTurn::kOurs);
  EXPECT_EQ(TakeInstanceTurn(name.c_str(), 200, nullptr), EInstanceTurn::kNoTurn);
  EXPECT_EQ(TakeInstanceTurn(name.c_str(), 10000, [] { return true; }), EInstanceTurn::kAnotherRuns);
  SetEvent(end);
  holder.join();
  EXPECT_EQ(TakeInstanceTurn(name.c_str(), 10000, [] { return false; }), EInstanceTurn::kOurs);
  CloseHandle(end);
  CloseHandle(holding);
}

}  // namespace
