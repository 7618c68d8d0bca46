// Helpers of the Win32 foundation tests.

#include "foundation/win32/gui_tests/test_windows.h"

#include "foundation/sys/file.h"
#include "foundation/win32/control_text.h"

// Builds dialog templates in memory as a run of 16-bit words, and supplies the text and file
// helpers that the tests share. The constructor writes the header, including the font that
// DS_SETFONT announces, and each AddItem appends one control behind it. The order of the Put calls
// is the binary layout that Windows reads, so none may be moved or left out.
CDialogTemplateBuilder::CDialogTemplateBuilder(const wchar_t* caption, DWORD style, short cx, short cy) {
  PutDword(style | DS_SETFONT);
  PutDword(0);  // extended style
  PutWord(0);   // item count, set by Get
  PutWord(10);  // x
  PutWord(10);  // y
  PutWord(WORD(cx));
  PutWord(WORD(cy));
  PutWord(0);  // no menu
  PutWord(0);  // default class
  PutText(caption);
  PutWord(8);  // font size
  PutText(L"MS Shell Dlg");
}

void CDialogTemplateBuilder::PutDword(DWORD d) {
  PutWord(WORD(d & 0xFFFF));
  PutWord(WORD(d >> 16));
}

void CDialogTemplateBuilder::PutText(const wchar_t* text) {
  for (const wchar_t* p = text; *p; ++p) PutWord(WORD(*p));
  PutWord(0);
}

void CDialogTemplateBuilder::AlignToDword() {
  // Each item must start on a DWORD boundary, so an odd number of words gets one of padding.
  if (words_.size() % 2) PutWord(0);
}

void CDialogTemplateBuilder::AddItem(WORD classAtom, WORD id, const wchar_t* text, DWORD style, short x,
                                     short y, short cx, short cy) {
  AlignToDword();
  PutDword(style | WS_CHILD | WS_VISIBLE);
  PutDword(0);
  PutWord(WORD(x));
  PutWord(WORD(y));
  PutWord(WORD(cx));
  PutWord(WORD(cy));
  PutWord(id);
  // 0xFFFF announces that a class atom follows and not a class name.
  PutWord(0xFFFF);
  PutWord(classAtom);
  PutText(text);
  PutWord(0);  // no creation data
  ++count_;
}

const DLGTEMPLATE* CDialogTemplateBuilder::Get() {
  // Style and extended style take two words each, which puts the item count at index 4.
  words_[4] = count_;
  return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
}

std::u16string WindowText(HWND window) {
  return std::u16string(GetWindowTextString(window).GetString());
}

bool WriteTestFile(const std::u16string& path, const std::string& bytes) {
  CJyxFile file;
  return file.Create(path.c_str()) && file.Write(bytes.data(), uint32_t(bytes.size())) && file.Close();
}

std::string Utf16LanguageFile(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  }
  return bytes;
}
