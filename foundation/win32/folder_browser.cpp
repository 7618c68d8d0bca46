// The shell's folder browser, behind a test hook.

#include "foundation/win32/folder_browser.h"

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/ui_hooks.h"

namespace {

BrowseFolderHook g_browseFolderHook = nullptr;

// Buffer of the browser's result, in characters.
constexpr int kFolderChars = MAX_PATH;

void ShowWarning(HWND owner, const SFolderBrowser& browser, uint32_t textId) {
  if (textId == 0) return;
  ShowMessageBox(owner, LoadLocalizedString(textId), LoadLocalizedString(browser.captionId),
                 MB_OK | MB_ICONWARNING);
}

// The browser's messages go to the description its caller gave.
int CALLBACK BrowserCallback(HWND window, UINT message, LPARAM item, LPARAM data) {
  if (!data) return 0;
  return OnFolderBrowserMessage(window, message, *reinterpret_cast<const SFolderBrowser*>(data), item);
}

// The selected folder's path as the browser's status text (empty for an
// item without one).
void ShowSelectionAsStatus(HWND window, PCIDLIST_ABSOLUTE items) {
  wchar_t path[kFolderChars] = {};
  if (!items || !SHGetPathFromIDListW(items, path)) path[0] = 0;
  SendMessageW(window, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
}

// The path of a chosen item list; empty after the warning that tells why.
CString FolderOfItemList(HWND owner, const SFolderBrowser& browser, PCIDLIST_ABSOLUTE items) {
  CString folder;
  char16_t* buffer = folder.GetBuffer(kFolderChars);
  if (!buffer) {
    ShowWarning(owner, browser, browser.outOfMemoryId);
    return CString();
  }
  buffer[0] = 0;
  const bool ok = SHGetPathFromIDListW(items, W(buffer)) != FALSE && buffer[0] != 0;
  buffer[kFolderChars - 1] = 0;
  folder.ReleaseBuffer(ok ? -1 : 0);
  if (!ok) ShowWarning(owner, browser, browser.invalidFolderId);
  return folder;
}

}  // namespace

void SetBrowseFolderHook(BrowseFolderHook hook) {
  g_browseFolderHook = hook;
}

CString BrowseForFolderPath(HWND owner, const SFolderBrowser& browser) {
  if (g_browseFolderHook) return g_browseFolderHook(owner, browser.title, browser.startFolder);
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || !allocator) return CString();
  wchar_t displayName[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pszDisplayName = displayName;
  info.lpszTitle = W(browser.title);
  info.ulFlags = browser.flags;
  info.lpfn = BrowserCallback;
  info.lParam = reinterpret_cast<LPARAM>(&browser);
  PIDLIST_ABSOLUTE items = SHBrowseForFolderW(&info);
  CString folder;
  if (items) {
    folder = FolderOfItemList(owner, browser, items);
    allocator->Free(items);
  }
  allocator->Release();
  return folder;
}

int OnFolderBrowserMessage(HWND window, UINT message, const SFolderBrowser& browser, LPARAM data) {
  switch (message) {
    case BFFM_INITIALIZED:
      SendMessageW(window, browser.expandStart ? BFFM_SETEXPANDED : BFFM_SETSELECTIONW, TRUE,
                   reinterpret_cast<LPARAM>(W(browser.startFolder)));
      return 0;
    case BFFM_SELCHANGED:
      if (browser.showSelection) ShowSelectionAsStatus(window, reinterpret_cast<PCIDLIST_ABSOLUTE>(data));
      return 0;
    case BFFM_VALIDATEFAILEDW:
      // Owned by the browser, which stays open for another try.
      ShowWarning(window, browser, browser.folderMissingId);
      return 1;
    default:
      return 0;
  }
}
