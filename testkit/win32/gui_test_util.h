#pragma once
// Driving a program's real windows in-process: message pumps, scripted
// steps run from a thread timer (so they also run inside modal loops),
// finders for the dialogs, and hooks (foundation/win32) that answer message
// boxes, the file dialogs, the folder browser and the pop-up menus, and
// record the shell's opens.

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "foundation/sys/win32/wide.h"

namespace gui_test {

// One Save dialog as the program asked for it.
struct SSaveDialog {
  std::u16string filter;
  std::u16string title;
  std::u16string defaultExtension;
};

// One opening of a viewed file through the shell.
struct SShellOpen {
  std::u16string file;
  std::u16string folder;
};

// Every message box (text, owner, caption and MB_* type, one entry each)
// shown since the last Reset, the Open and Save dialogs, the folder browsers
// (the folder each would open on), the pop-up menus (their resource ids) and
// the shell opens. The message boxes, Save dialogs, folder browsers and
// pop-up menus take their answers from the queues, front first; an empty
// queue answers OK for a message box, else Cancel (a menu: no command).
struct SPrompts {
  std::vector<std::u16string> messages;
  std::vector<HWND> messageOwners;
  std::vector<std::u16string> messageCaptions;
  std::vector<UINT> messageTypes;
  // The buttons the message boxes answer with, front first; an empty queue
  // answers IDOK.
  std::vector<int> messageAnswers;
  // Called with the owner while a message box is up (before it answers),
  // as the box's own loop would dispatch what comes meanwhile.
  std::function<void(HWND owner)> whileMessage;
  int openDialogs = 0;
  std::vector<SSaveDialog> saveDialogs;
  std::vector<std::u16string> browseStarts;
  std::vector<UINT> menus;
  std::vector<SShellOpen> shellOpens;
  std::vector<std::u16string> saveAnswers;
  std::vector<std::u16string> browseAnswers;
  std::vector<UINT> menuAnswers;
  void Reset() { *this = SPrompts(); }
  // Forgets the message boxes seen so far; the answers still queued stay.
  void ClearMessages();
  // The message box texts joined by "|".
  std::wstring JoinedMessages() const;
  // The message boxes' MB_* types in hexadecimal, joined by ",".
  std::wstring JoinedMessageTypes() const;
};
SPrompts& Prompts();
// Installs the hooks (answers: OK, a cancelled Open dialog, and the queues
// for the Save dialogs, folder browsers and pop-up menus; the shell opens
// nothing).
void InstallPromptHooks();

// Runs steps one after another from a 10 ms thread timer: each is called
// on every tick until it returns true. The steps of an earlier script are
// dropped.
void RunScript(std::vector<std::function<bool()>> steps);
// True once every step of the last script has returned true.
bool ScriptDone();
// Drops the steps of the last script (done or not) and stops its timer, so
// that no step outlives what it refers to.
void StopScript();

// Dispatches messages until done() is true or a WM_QUIT arrives (returned
// in *quit when given); false when neither came within the guard of 60
// seconds, so that a fault fails the test instead of hanging it.
bool PumpUntil(const std::function<bool()>& done, bool* quit = nullptr);
// Dispatches what is waiting and drops a pending WM_QUIT.
void DrainMessages();

// The window with the keyboard focus once dialog is the active window.
// Another test program on the same display may hold the activation, and
// then this thread has no focus at all; a dialog that is activated again
// gives the focus back to the control that had it.
HWND FocusWhenActive(HWND dialog);

// The first direct child of parent (TVI_ROOT: a top-level item) in tree
// whose text is text; null when none.
HTREEITEM FindTreeChild(HWND tree, HTREEITEM parent, const std::wstring& text);
// Selects the item that texts name from the top level down, expanding each
// step on the way (lazy folders fill then); null when a step is missing.
HTREEITEM SelectTreePath(HWND tree, const std::vector<std::wstring>& texts);

// A dialog (class #32770) of this thread that has a child with id; null.
HWND FindDialogWithControl(int controlId);
// A visible top-level window of another process (processId) whose class is
// className; null when there is none.
HWND FindProcessWindow(DWORD processId, const wchar_t* className);
// The text of a window, also of another process (WM_GETTEXT, at most 4095
// characters); empty when it has none.
std::wstring WindowText(HWND window);

// A new empty folder under the system's temporary folder, removed with its
// files by the destructor; the path has no final backslash.
class CTempFolder {
 public:
  explicit CTempFolder(const wchar_t* name);
  ~CTempFolder();
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;
  const std::wstring& path() const { return m_path; }
  std::wstring Write(const std::wstring& name, const std::vector<uint8_t>& bytes) const;

 private:
  std::wstring m_path;
};

// A copy of text for comparisons with wide literals.
inline std::wstring Wide(const CString& text) {
  return std::wstring(W(text));
}

}  // namespace gui_test
