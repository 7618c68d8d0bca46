#pragma once
// The language dialog (dialog 127 "Language Selection"): a combo box of the
// build's languages, each under its native name when the combo box's font
// can draw it and under its English name otherwise, preselected with the
// user-interface language. With exactly one language it closes itself at
// once as if OK had been pressed.

#include <windows.h>

#include <string>
#include <vector>

#include "platform/wizard/dialog.h"
#include "platform/wizard/gdi.h"
#include "setup/language_names.h"
#include "setup/language_table.h"

// The code of the user-interface language (GetUserDefaultUILanguage);
// false (code empty) when the build knows no code for it.
bool GetDefaultLanguageCode(std::u16string& code);

// The Unicode ranges of the font window uses (WM_GETFONT); false when they
// cannot be read.
bool GetWindowFontRanges(HWND window, std::vector<SGlyphRange>& ranges);

// Fills combo with one entry per record, in order, the record's index as
// the item data, and selects the first entry of the user-interface language
// (else entry 0).
void FillLanguageCombo(HWND combo, const CLanguageNames& names, const std::vector<SLanguageRecord>& records);

class CLanguageDialog : public wizard::CDialogImpl {
 public:
  CLanguageDialog();

  // After DoModal gave IDOK: the chosen record, or false when the combo box
  // was empty (the language table could not be read).
  bool GetSelection(SLanguageRecord& record) const;
  // The number of entries offered.
  int GetOfferedCount() const { return m_offered; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void OnInitDialog();
  // Takes the combo box's selection and ends the dialog with IDOK.
  void Accept();

  std::vector<SLanguageRecord> m_records;
  int m_selected = -1;
  int m_offered = 0;
  wizard::CIcon m_bigIcon;
  wizard::CIcon m_smallIcon;
};
