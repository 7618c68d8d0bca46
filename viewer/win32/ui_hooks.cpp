// Message boxes, the file dialogs, the folder browser and the shell's open,
// behind test hooks.

#include "viewer/win32/ui_hooks.h"

#include <commdlg.h>
#include <shellapi.h>

#include "foundation/array.h"
#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "resources/viewer/strings.h"
#include "viewer/extract_plan.h"

namespace {

// Each prompt here first looks at its global function pointer and, when one is set, hands the call
// over and returns the hook's answer; otherwise it runs the Windows dialog or shell call. The open
// and save prompts share RunFileDialog, and the folder browser turns its result into a path
// through FolderOfItemList. The pointers are plain globals without a lock, so setters and prompts
// belong on one thread.
ViewerMessageHook g_messageHook = nullptr;
ViewerOpenFileHook g_openFileHook = nullptr;
ViewerSaveFileHook g_saveFileHook = nullptr;
ViewerBrowseFolderHook g_browseFolderHook = nullptr;
ViewerShellOpenHook g_shellOpenHook = nullptr;

// Buffer of the file dialogs' result, in characters.
constexpr DWORD kFileNameChars = 1041;
// Buffer of the folder browser's result, in characters.
constexpr int kFolderChars = MAX_PATH;
// BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE.
constexpr UINT kBrowseFlags = 0x71;

// A null defaultExtension selects the Open dialog, any other pointer the Save dialog. An empty
// result stands for a cancel as well as for a failed filter list or buffer.
CString RunFileDialog(HWND owner, const CString& filter, const CString& title,
                      const CString* defaultExtension) {
  CJyxArray<char16_t> list;
  if (!MakeFilterList(filter, list)) return CString();
  CString result;
  char16_t* buffer = result.GetBuffer(int(kFileNameChars));
  if (!buffer) return CString();
  // The dialog takes the buffer's content as the initial file name, so it must start as an empty
  // string.
  buffer[0] = 0;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(OPENFILENAMEW);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = W(list.data);
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = W(buffer);
  // The dialog is told 1040 characters of the 1041, which leaves the last element, index 1040, for
  // the terminator written after it returns.
  ofn.nMaxFile = kFileNameChars - 1;
  ofn.lpstrTitle = W(title);
  bool chosen = false;
  if (defaultExtension) {
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING;
    ofn.lpstrDefExt = W(*defaultExtension);
    chosen = GetSaveFileNameW(&ofn) != FALSE;
  } else {
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER;
    chosen = GetOpenFileNameW(&ofn) != FALSE;
  }
  buffer[kFileNameChars - 1] = 0;
  // The string was written behind the CString's back: -1 takes the length up to the terminator, 0
  // drops whatever a cancelled dialog left there.
  result.ReleaseBuffer(chosen ? -1 : 0);
  return result;
}

// The path of a chosen item list; empty after the warning that tells why.
CString FolderOfItemList(HWND owner, PCIDLIST_ABSOLUTE items) {
  CString folder;
  // SHGetPathFromIDListW is not told a size and expects room for MAX_PATH characters.
  char16_t* buffer = folder.GetBuffer(kFolderChars);
  if (!buffer) {
    ShowViewerMessageId(owner, IDS_OUT_OF_MEMORY);
    return CString();
  }
  buffer[0] = 0;
  // The call fails for items without a file-system path, and an empty path is treated the same
  // way.
  const bool ok = SHGetPathFromIDListW(items, W(buffer)) != FALSE && buffer[0] != 0;
  buffer[kFolderChars - 1] = 0;
  folder.ReleaseBuffer(ok ? -1 : 0);
  if (!ok) ShowViewerMessageId(owner, IDS_INVALID_FOLDER);
  return folder;
}

}  // namespace

void SetViewerMessageHook(ViewerMessageHook hook) {
  g_messageHook = hook;
}
void SetViewerOpenFileHook(ViewerOpenFileHook hook) {
  g_openFileHook = hook;
}
void SetViewerSaveFileHook(ViewerSaveFileHook hook) {
  g_saveFileHook = hook;
}
void SetViewerBrowseFolderHook(ViewerBrowseFolderHook hook) {
  g_browseFolderHook = hook;
}
void SetViewerShellOpenHook(ViewerShellOpenHook hook) {
  g_shellOpenHook = hook;
}

int ShowViewerMessage(HWND owner, const CString& text) {
  const UINT type = MB_OK | MB_ICONWARNING;
  if (g_messageHook) return g_messageHook(owner, text, type);
  // The caption is a temporary that lives until the whole call ends, so its pointer stays valid
  // while the box is open.
  return MessageBoxW(owner, W(text), W(LoadLocalizedString(IDS_APP_TITLE)), type);
}

int ShowViewerMessageId(HWND owner, uint32_t textId) {
  return ShowViewerMessage(owner, LoadLocalizedString(textId));
}

CString AskViewerOpenFileName(HWND owner, const CString& filter, const CString& title) {
  if (g_openFileHook) return g_openFileHook(owner, filter, title);
  return RunFileDialog(owner, filter, title, nullptr);
}

CString AskViewerSaveFileName(HWND owner, const CString& filter, const CString& title,
                              const CString& defaultExtension) {
  if (g_saveFileHook) return g_saveFileHook(owner, filter, title, defaultExtension);
  // The address is what selects the Save dialog, so even an empty extension gets there.
  return RunFileDialog(owner, filter, title, &defaultExtension);
}

CString AskViewerFolder(HWND owner, const CString& title, const CString& startFolder, BFFCALLBACK callback,
                        LPARAM data) {
  if (g_browseFolderHook) return g_browseFolderHook(owner, title, startFolder);
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || !allocator) return CString();
  wchar_t displayName[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pszDisplayName = displayName;
  info.lpszTitle = W(title);
  info.ulFlags = kBrowseFlags;
  info.lpfn = callback;
  info.lParam = data;
  // Null when the user cancels; folder then stays empty and no warning is shown.
  PIDLIST_ABSOLUTE items = SHBrowseForFolderW(&info);
  CString folder;
  if (items) {
    folder = FolderOfItemList(owner, items);
    // The caller owns the item list and must free it with the shell's allocator, after the path
    // has been taken from it and before the allocator is released.
    allocator->Free(items);
  }
  allocator->Release();
  return folder;
}

void OpenViewerFile(HWND owner, const CString& file, const CString& folder) {
  if (g_shellOpenHook) {
    g_shellOpenHook(owner, file, folder);
    return;
  }
  // The zeroed fMask leaves the shell's own error boxes on, with owner as their parent.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.hwnd = owner;
  info.lpFile = W(file);
  info.lpDirectory = W(folder);
  info.nShow = SW_SHOWDEFAULT;
  ShellExecuteExW(&info);
}
