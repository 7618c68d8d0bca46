// The licence page.

#include "setup/win32/page_licence.h"

#include "foundation/sys/wait_cursor.h"
#include "platform/wizard/controls.h"
#include "resources/setup/resource.h"
#include "setup/file_ids.h"
#include "setup/setup_state.h"
#include "setup/win32/device_queries.h"
#include "setup/win32/setup_resources.h"

// Shows the licence and ties the Next button to the accept choice. Buttons() derives the button
// set from the accept control itself, so activation and each click on either choice give the same
// answer without a stored flag. Leaving forward may first ask the device for its screen size and
// store it in the setup state.
CPropPageStep2::CPropPageStep2() : CSetupPage(IDD_LICENCE, {{IDC_LICENCE_TEXT, wizard::kResizeSizeX}}) {}

void CPropPageStep2::OnInitPage() {
  // Starting on decline means the first activation offers Back alone.
  wizard::CButton(GetDlgItem(IDC_LICENCE_DECLINE)).SetCheck(BST_CHECKED);
  // An id of 0 means no licence was selected, and the default text is loaded.
  const uint32_t licence = GetSetupState().SelectedEulaFileId;
  SetTextFromFileResource(licence ? licence : kFileAnsiLicence, GetDlgItem(IDC_LICENCE_TEXT));
}

bool CPropPageStep2::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // A read-only edit control asks for its colours with this message; it gets the window colours
  // here. The system owns the brush, so it must not be deleted.
  if (message == WM_CTLCOLORSTATIC && ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_LICENCE_TEXT) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    return true;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
      (LOWORD(wParam) == IDC_LICENCE_ACCEPT || LOWORD(wParam) == IDC_LICENCE_DECLINE)) {
    SetWizardButtons(Buttons());
    result = 0;
    return true;
  }
  return false;
}

bool CPropPageStep2::IsAccepted() const {
  return wizard::CButton(GetDlgItem(IDC_LICENCE_ACCEPT)).IsChecked();
}

DWORD CPropPageStep2::Buttons() const {
  return IsAccepted() ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK;
}

LRESULT CPropPageStep2::OnSetActive() {
  ShowHeaderPage(Buttons());
  return 0;
}

LRESULT CPropPageStep2::OnWizardNext() {
  if (!IsAccepted()) return -1;
  SSetupState& state = GetSetupState();
  if (state.config.ScreenSizeFlagA || state.config.ScreenSizeFlagB) {
    CWaitCursor wait;
    int32_t width = 0;
    int32_t height = 0;
    const EDeviceReply reply = GetDeviceScreenSize(GetPropertySheet(), width, height);
    // Cancelled meanwhile: the wizard closes from this page.
    if (reply == EDeviceReply::kCancelled) return -1;
    // Any other reply leaves the stored size as it was, and the wizard still moves on.
    if (reply == EDeviceReply::kAnswered) {
      state.DeviceScreenWidth = width;
      state.DeviceScreenHeight = height;
    }
  }
  return state.config.SkipToInstall ? IDD_INSTALLING : 0;
}
