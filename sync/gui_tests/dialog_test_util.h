#pragma once
// The settings and device-folder dialogs' tests: a simulated device behind
// the link, message boxes recorded and answered from a queue, and small
// steps for driving a dialog from a script.

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "sync/tests/sim_link.h"

// Every message box since the last Reset: texts, owners and types; the
// captions of all of them since the test began. Answers come from the
// queue, front first; an empty queue answers IDOK.
struct SMessageLog {
  std::vector<std::wstring> texts;
  std::vector<UINT> types;
  std::vector<HWND> owners;
  std::set<std::wstring> captions;
  std::deque<int> answers;
  void Reset() {
    texts.clear();
    types.clear();
    owners.clear();
  }
  // The texts joined by "|".
  std::wstring Joined() const;
  // The MB_* types in hexadecimal joined by ",".
  std::wstring Types() const;
};
SMessageLog& Messages();

// A step that finds this thread's dialog holding controlId into *dialog.
std::function<bool()> FindDialog(int controlId, HWND* dialog);
// Presses button id of dialog (WM_COMMAND with BN_CLICKED), returning when
// the dialog has handled it.
void Press(HWND dialog, int id);
// The texts from the root down to the selected item joined by "|"; empty
// when nothing is selected.
std::wstring SelectedPath(HWND tree);
// The texts of item's children joined by "|".
std::wstring ChildTexts(HWND tree, HTREEITEM item);
// The child of item with text; null when there is none.
HTREEITEM ChildNamed(HWND tree, HTREEITEM item, const wchar_t* text);

// A simulated device behind the link, the prompt hooks of testkit/win32 and
// the recording message box hook.
class DialogTestBase : public SimLinkTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};
