// Message boxes and the Open dialog, behind test hooks.

#include "viewer/win32/ui_hooks.h"

#include <commdlg.h>

#include "foundation/localized_string.h"
#include "foundation/win32/wide.h"
#include "resources/viewer/strings.h"

namespace {

ViewerMessageHook g_messageHook = nullptr;
ViewerOpenFileHook g_openFileHook = nullptr;

// Buffer of the Open dialog's result, in characters.
constexpr DWORD kFileNameChars = 1041;

}  // namespace

void SetViewerMessageHook(ViewerMessageHook hook) {
  g_messageHook = hook;
}
void SetViewerOpenFileHook(ViewerOpenFileHook hook) {
  g_openFileHook = hook;
}

int ShowViewerMessage(HWND owner, const CString& text) {
  const UINT type = MB_OK | MB_ICONWARNING;
  if (g_messageHook) return g_messageHook(owner, text, type);
  return MessageBoxW(owner, W(text), W(LoadLocalizedString(IDS_APP_TITLE)), type);
}

int ShowViewerMessageId(HWND owner, uint32_t textId) {
  return ShowViewerMessage(owner, LoadLocalizedString(textId));
}

CString AskViewerOpenFileName(HWND owner, const CString& filter, const CString& title) {
  if (g_openFileHook) return g_openFileHook(owner, filter, title);
  // The bars become the NULs of the system's filter list; "||" ends it.
  CString list = filter;
  char16_t* units = list.GetBuffer(0);
  if (!units) return CString();
  for (int i = 0; i < list.GetCapacity() && units[i]; ++i)
    if (units[i] == u'|') units[i] = 0;
  CString result;
  char16_t* buffer = result.GetBuffer(int(kFileNameChars));
  if (!buffer) return CString();
  buffer[0] = 0;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(OPENFILENAMEW);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = W(units);
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = W(buffer);
  ofn.nMaxFile = kFileNameChars - 1;
  ofn.lpstrTitle = W(title);
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER;
  const bool chosen = GetOpenFileNameW(&ofn) != FALSE;
  result.ReleaseBuffer(chosen ? -1 : 0);
  return result;
}
