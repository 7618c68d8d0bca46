// The language dialog and its combo box.

#include "setup/win32/language_dialog.h"

#include <cstddef>

#include "foundation/sys/win32/wide.h"
#include "platform/wizard/controls.h"
#include "platform/wizard/module.h"
#include "resources/setup/resource.h"
#include "resources/setup/strings.h"
#include "setup/file_ids.h"
#include "setup/setup_state.h"
#include "setup/setup_text.h"
#include "setup/win32/setup_resources.h"

// Lets the user pick one of the build's languages and keeps the choice as an index into the parsed
// language table. On WM_INITDIALOG the dialog reads the names and the table from its resources and
// fills the combo box; a single entry is accepted at once. Entries carry their record's index as
// item data, and both the preselection and Accept go by that, not by position. Accept stores the
// index before it ends the dialog, so GetSelection is meant for afterwards. An unreadable table
// leaves the list empty, and OK then ends the dialog with no selection.
bool GetDefaultLanguageCode(std::u16string& code) {
  return GetLanguageCodeForUiLanguage(GetUserDefaultUILanguage(), code);
}

bool GetWindowFontRanges(HWND window, std::vector<SGlyphRange>& ranges) {
  ranges.clear();
  HDC dc = GetDC(window);
  if (!dc) return false;
  // The window's own font, not the device context's default one, decides
  // what the entries can show.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  // Without a buffer the call returns the byte count needed, 0 on failure; the second call must
  // return the same count for the ranges to be used.
  const DWORD size = GetFontUnicodeRanges(dc, nullptr);
  std::vector<uint8_t> buffer(size >= sizeof(GLYPHSET) ? size : 0);
  GLYPHSET* set = reinterpret_cast<GLYPHSET*>(buffer.data());
  const bool read = set && GetFontUnicodeRanges(dc, set) == size;
  if (old) SelectObject(dc, old);
  ReleaseDC(window, dc);
  if (!read) return false;
  // GLYPHSET declares a one-element array, so the entries that fit are worked out from the size:
  // 56 bytes less the 16 before the array, at 4 bytes a range, give 10. The loop stops at the
  // smaller of this and cRanges.
  const size_t room = (size - offsetof(GLYPHSET, ranges)) / sizeof(WCRANGE);
  for (size_t i = 0; i < set->cRanges && i < room; ++i)
    ranges.push_back(SGlyphRange{set->ranges[i].wcLow, set->ranges[i].cGlyphs});
  return true;
}

void FillLanguageCombo(HWND combo, const CLanguageNames& names, const std::vector<SLanguageRecord>& records) {
  wizard::CComboBox box(combo);
  box.ResetContent();
  std::vector<SGlyphRange> ranges;
  const bool haveRanges = GetWindowFontRanges(combo, ranges);
  const CEnglishLanguageNames english;
  for (size_t i = 0; i < records.size(); ++i) {
    const std::u16string text = ChooseLanguageItemText(records[i].Code, names, english, haveRanges ? &ranges : nullptr);
    const int item = box.AddString(W(text.c_str()));
    // A sorted combo box may place an entry elsewhere than at i, so the record's index goes with
    // the entry.
    if (item >= 0) box.SetItemData(item, LPARAM(i));
  }
  // Entry 0 stays selected when the user's language has no code or no entry matches it.
  box.SetCurSel(0);
  std::u16string code;
  if (!GetDefaultLanguageCode(code)) return;
  for (int item = 0; item < box.GetCount(); ++item) {
    const LRESULT index = box.GetItemData(item);
    if (index >= 0 && size_t(index) < records.size() && records[size_t(index)].Code == code) {
      box.SetCurSel(item);
      return;
    }
  }
}

CLanguageDialog::CLanguageDialog() : CDialogImpl(IDD_LANGUAGE) {}

bool CLanguageDialog::GetSelection(SLanguageRecord& record) const {
  // The index is -1 until Accept stores one, so a cancelled dialog gives false.
  if (m_selected < 0 || size_t(m_selected) >= m_records.size()) return false;
  record = m_records[size_t(m_selected)];
  return true;
}

bool CLanguageDialog::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  if (message == WM_INITDIALOG) {
    OnInitDialog();
    result = TRUE;
    return true;
  }
  if (message != WM_COMMAND) return false;
  if (LOWORD(wParam) == IDOK) {
    Accept();
  } else if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(IDCANCEL);
  } else {
    return false;
  }
  result = 0;
  return true;
}

void CLanguageDialog::OnInitDialog() {
  CenterWindow();
  HINSTANCE resources = wizard::GetModule().GetResourceInstance();
  m_bigIcon.Attach(static_cast<HICON>(LoadImageW(resources, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0)));
  m_smallIcon.Attach(static_cast<HICON>(LoadImageW(resources, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
  SetIcon(m_bigIcon, true);
  SetIcon(m_smallIcon, false);
  const std::u16string prompt =
      FormatText(LoadSetupString(IDS_SELECT_LANGUAGE).c_str(), GetSetupState().config.ProductName.c_str());
  SetDlgItemText(IDC_LANGUAGE_TEXT, W(prompt.c_str()));

  CLanguageNames names;
  std::vector<uint8_t> bytes;
  // Without the names file the names stay empty and the dialog still opens.
  if (LoadFileResource(kFileLanguageNames, bytes, false)) names.Parse(bytes.data(), bytes.size());
  if (!LoadFileResource(kFileLanguageTable, bytes, true) ||
      !ParseLanguageTable(bytes.data(), bytes.size(), m_records))
    m_records.clear();
  HWND combo = GetDlgItem(IDC_LANGUAGE_COMBO);
  FillLanguageCombo(combo, names, m_records);
  m_offered = wizard::CComboBox(combo).GetCount();
  if (m_offered == 1) Accept();
}

void CLanguageDialog::Accept() {
  wizard::CComboBox combo(GetDlgItem(IDC_LANGUAGE_COMBO));
  const int item = combo.GetCurSel();
  const LRESULT index = item >= 0 ? combo.GetItemData(item) : -1;
  // An empty combo box gives item -1 and so m_selected -1, yet the dialog still ends with IDOK;
  // callers have to check GetSelection's result.
  m_selected = index >= 0 && size_t(index) < m_records.size() ? int(index) : -1;
  EndDialog(IDOK);
}
