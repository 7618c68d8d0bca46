// Which language file the desktop programs load.

#include "foundation/localizer_core.h"
#include "foundation/path.h"
#include "foundation/win32/localizer.h"
#include "foundation/win32/reg_key.h"
#include "foundation/win32/system_paths.h"

// Turns the registry settings into the path of one language file and loads that file into the
// process-wide localizer. LoadLocalizationFromModuleFolder supplies the program's own folder,
// LoadLocalization asks GetLocalizationFilePath for the path, and that combines the settings, the
// system's language and the folder. Nothing is cached here: the registry is read again on each
// call, so a changed setting counts from the next call on.
SLocalizerSettings ReadLocalizerSettings(HKEY root, const wchar_t* subkey) {
  SLocalizerSettings settings;
  CJyxRegKey key;
  if (!key.Open(root, subkey)) return settings;
  settings.language = key.GetString(L"Language");
  settings.localizationPath = key.GetString(L"LocalizationPath");
  settings.installDir = key.GetString(L"InstallDir");
  return settings;
}

CString GetConfiguredLanguage() {
  return ReadLocalizerSettings().language;
}

namespace {

CString FolderOf(const SLocalizerSettings& settings) {
  return settings.localizationPath.IsEmpty() ? settings.installDir : settings.localizationPath;
}

}  // namespace

CString GetLocalizationFolder() {
  return FolderOf(ReadLocalizerSettings());
}

CString GetSystemLanguageCode() {
  return CString(GetLanguageCodeForLangId(GetSystemDefaultLangID()));
}

CString GetLocalizationFilePath(const SLocalizerSettings& settings, const CString& defaultFolder) {
  return MakeLocalizationFilePath(FolderOf(settings), defaultFolder, settings.language,
                                  GetSystemLanguageCode());
}

CString GetLocalizationFilePath(const CString& defaultFolder) {
  return GetLocalizationFilePath(ReadLocalizerSettings(), defaultFolder);
}

bool LoadLocalization(const CString& defaultFolder) {
  const CString path = GetLocalizationFilePath(defaultFolder);
  // Without a path the localizer is cleared, so texts from an earlier load do not stay in use.
  if (path.IsEmpty()) {
    GetLocalizer().Clear();
    return false;
  }
  return GetLocalizer().LoadFile(path);
}

void LoadLocalizationFromModuleFolder() {
  CString folder;
  CString name;
  SplitPath(GetModuleFilePath(), folder, name);
  LoadLocalization(folder);
}
