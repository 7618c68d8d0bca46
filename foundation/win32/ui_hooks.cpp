// Message boxes, the file dialogs and the shell's open, behind test hooks.

#include "foundation/win32/ui_hooks.h"

#include <commdlg.h>
#include <shellapi.h>

#include "foundation/array.h"
#include "foundation/file_filter.h"
#include "foundation/sys/win32/wide.h"

namespace {

// Puts message boxes, file dialogs and the shell's open behind four process-wide hook pointers.
// Each public function looks at its own hook first and, when one is set, passes its arguments on
// and calls no system dialog or shell function. Otherwise both file questions go through
// RunFileDialog, and the other two call the system directly.
MessageBoxHook g_messageBoxHook = nullptr;
OpenFileHook g_openFileHook = nullptr;
SaveFileHook g_saveFileHook = nullptr;
ShellOpenHook g_shellOpenHook = nullptr;

// Buffer of the file dialogs' result, in characters.
constexpr DWORD kFileNameChars = 1041;

CString RunFileDialog(HWND owner, const CString& filter, const CString& title,
                      const CString* defaultExtension) {
  CJyxArray<char16_t> list;
  if (!MakeFilterList(filter, list)) return CString();
  CString result;
  // The dialog writes straight into result's own buffer, so result is not usable as a string until
  // ReleaseBuffer.
  char16_t* buffer = result.GetBuffer(int(kFileNameChars));
  if (!buffer) return CString();
  // The dialog takes the buffer's content as the initial file name; an empty text means none.
  buffer[0] = 0;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(OPENFILENAMEW);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = W(list.data);
  // The index counts from 1, so this preselects the first filter.
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = W(buffer);
  // One less than the buffer, which leaves the last element, index 1040, for the NUL set after the
  // dialog.
  ofn.nMaxFile = kFileNameChars - 1;
  ofn.lpstrTitle = W(title);
  bool chosen = false;
  // The pointer also picks the dialog: an extension means save, null means open.
  if (defaultExtension) {
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING;
    ofn.lpstrDefExt = W(*defaultExtension);
    chosen = GetSaveFileNameW(&ofn) != FALSE;
  } else {
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER;
    chosen = GetOpenFileNameW(&ofn) != FALSE;
  }
  buffer[kFileNameChars - 1] = 0;
  // -1 takes the text up to its NUL; 0 makes the result empty after a cancel or an error, whatever
  // the buffer holds.
  result.ReleaseBuffer(chosen ? -1 : 0);
  return result;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
  g_messageBoxHook = hook;
}
void SetOpenFileHook(OpenFileHook hook) {
  g_openFileHook = hook;
}
void SetSaveFileHook(SaveFileHook hook) {
  g_saveFileHook = hook;
}
void SetShellOpenHook(ShellOpenHook hook) {
  g_shellOpenHook = hook;
}

int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) {
  if (g_messageBoxHook) return g_messageBoxHook(owner, text, caption, type);
  return MessageBoxW(owner, W(text), W(caption), type);
}

CString AskOpenFilePath(HWND owner, const CString& filter, const CString& title) {
  if (g_openFileHook) return g_openFileHook(owner, filter, title);
  return RunFileDialog(owner, filter, title, nullptr);
}

CString AskSaveFilePath(HWND owner, const CString& filter, const CString& title,
                        const CString& defaultExtension) {
  if (g_saveFileHook) return g_saveFileHook(owner, filter, title, defaultExtension);
  return RunFileDialog(owner, filter, title, &defaultExtension);
}

void ShellOpenFile(HWND owner, const CString& file, const CString& folder) {
  if (g_shellOpenHook) {
    g_shellOpenHook(owner, file, folder);
    return;
  }
  // Zeroed, so lpVerb stays null and the shell uses the file type's default verb.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.hwnd = owner;
  info.lpFile = W(file);
  info.lpDirectory = W(folder);
  info.nShow = SW_SHOWDEFAULT;
  ShellExecuteExW(&info);
}
