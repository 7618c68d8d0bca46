// The viewer's message boxes.

#include "viewer/win32/viewer_message.h"

#include "foundation/sys/localized_string.h"
#include "foundation/win32/ui_hooks.h"
#include "resources/viewer/strings.h"

// Adds the application title and warning icon to the shared ShowMessageBox; the id form loads its
// string and passes through the text form.
int ShowViewerMessage(HWND owner, const CString& text) {
  return ShowMessageBox(owner, text, LoadLocalizedString(IDS_APP_TITLE), MB_OK | MB_ICONWARNING);
}

int ShowViewerMessageId(HWND owner, uint32_t textId) {
  return ShowViewerMessage(owner, LoadLocalizedString(textId));
}

// Any result other than IDYES, including a failed box, counts as no.
bool AskViewerQuestion(HWND owner, const CString& text) {
  return ShowMessageBox(owner, text, LoadLocalizedString(IDS_APP_TITLE), MB_YESNO | MB_ICONWARNING) == IDYES;
}
