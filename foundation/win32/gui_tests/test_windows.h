#pragma once
// Helpers of the Win32 foundation tests: dialog templates built in memory,
// window texts, and scratch files.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// A DLGTEMPLATE with its items, laid out as DialogBoxIndirectParamW reads it.
class CDialogTemplateBuilder {
 public:
  // Predefined control classes by atom.
  static constexpr WORD kButton = 0x0080;
  static constexpr WORD kEdit = 0x0081;
  static constexpr WORD kStatic = 0x0082;
  static constexpr WORD kComboBox = 0x0085;

  CDialogTemplateBuilder(const wchar_t* caption, DWORD style, short cx, short cy);
  // Adds a control of a predefined class.
  void AddItem(WORD classAtom, WORD id, const wchar_t* text, DWORD style, short x, short y, short cx,
               short cy);
  // The finished template; valid while the builder lives and is not changed.
  const DLGTEMPLATE* Get();

 private:
  void AlignToDword();
  void PutWord(WORD w) { words_.push_back(w); }
  void PutDword(DWORD d);
  void PutText(const wchar_t* text);

  std::vector<WORD> words_;
  WORD count_ = 0;
};

// Reads the text of a window (GetWindowTextW) into a std::u16string.
std::u16string WindowText(HWND window);

// Writes bytes to a new file; true on success.
bool WriteTestFile(const std::u16string& path, const std::string& bytes);

// A UTF-16 LE language file image with its FF FE mark.
std::string Utf16LanguageFile(const std::u16string& text);
