#pragma once
// The localizer's window side: dialogs, combo boxes and menus translated by
// their whole English text, the process-wide localizer, and the language
// settings. String-table texts are CQorLocalizerAPI's
// (foundation/sys/win32/localizer_api.h).
//
// Language settings live in HKEY_LOCAL_MACHINE "SOFTWARE\Velmora\Qor Backup"
// (Language, LocalizationPath, InstallDir) and are only read here.

#include <windows.h>

#include "foundation/string.h"
#include "foundation/sys/win32/localizer_api.h"

inline constexpr wchar_t kQorSettingsKey[] = L"SOFTWARE\\Velmora\\Qor Backup";

// The localizer's window side, and the type of the process-wide localizer of
// the viewer and the sync program.
class CQorLocalizerWTL : public CQorLocalizerAPI {
 public:
  CQorLocalizerWTL() = default;
  ~CQorLocalizerWTL() override = default;

  // Replaces the window's text with its translation, when it has one.
  // Nothing for a handle that is no window.
  void TranslateWindowText(HWND window) const;
  // Translates each item of a combo box in place. A translated item is
  // inserted before the old one is deleted, so a failed insert loses
  // nothing; item data and selection are kept, and so is the order.
  void TranslateComboBox(HWND combo) const;
  // The window's own text and each direct child's text (grandchildren are
  // left alone), and the items of child combo boxes. Dialogs call it while
  // handling WM_INITDIALOG.
  void TranslateDialog(HWND window) const;
  // Every string item of menu and its submenus; separators, bitmaps and
  // owner-drawn items are left alone. Nothing for null.
  void TranslateMenu(HMENU menu) const;
  // A modeless dialog from the template id with a procedure that handles
  // nothing; null on failure. (windows.h makes CreateDialog a macro, hence
  // the longer name.)
  virtual HWND CreateDialogFromTemplate(HINSTANCE instance, UINT templateId, HWND parent);
};

// The singleton, built on first use and destroyed at process exit; building it
// makes it the localizer of LoadLocalizedString (SetStringLocalizer). Start-up
// builds it before any other thread exists.
CQorLocalizerWTL& GetLocalizer();

// The three settings values; empty when the key or a value is missing.
struct SLocalizerSettings {
  CString language;
  CString localizationPath;
  CString installDir;
};

// Reads the settings from root\subkey with read access only, so a standard
// user reads them too. Missing key or values leave the fields empty.
SLocalizerSettings ReadLocalizerSettings(HKEY root = HKEY_LOCAL_MACHINE,
                                         const wchar_t* subkey = kQorSettingsKey);

// The configured language code (Language), empty when missing. Not checked
// here; MakeLocalizationFilePath refuses codes that are no safe name.
CString GetConfiguredLanguage();
// LocalizationPath, or InstallDir when that is empty, or empty.
CString GetLocalizationFolder();
// The code of the system's language (GetSystemDefaultLangID).
CString GetSystemLanguageCode();
// The language file's path from the settings and the system language, with
// defaultFolder standing for the program's own folder.
CString GetLocalizationFilePath(const CString& defaultFolder);
// As GetLocalizationFilePath with the settings given (tests, other keys).
CString GetLocalizationFilePath(const SLocalizerSettings& settings, const CString& defaultFolder);
// Loads the language file of GetLocalizationFilePath into the singleton.
bool LoadLocalization(const CString& defaultFolder);
// Start-up step: LoadLocalization from the folder of the program's file.
// Without a language file the program stays English.
void LoadLocalizationFromModuleFolder();
