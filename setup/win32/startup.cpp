// Start-up, from the configuration record to the wizard.

#include "setup/win32/startup.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>


#include "foundation/localizer_core.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/ui_hooks.h"
#include "platform/connapi/connapi.h"
#include "platform/wizard/module.h"
#include "resources/setup/strings.h"
#include "setup/build_tables.h"
#include "setup/command_options.h"
#include "setup/download_digests.h"
#include "setup/file_ids.h"
#include "setup/language_table.h"
#include "setup/setup_state.h"
#include "setup/startup_messages.h"
#include "setup/win32/connapi_loader.h"
#include "setup/win32/language_dialog.h"
#include "setup/win32/main_wizard.h"
#include "setup/win32/run_folder.h"
#include "setup/win32/setup_resources.h"
#include "setup/win32/symbian_devices.h"

namespace {

// Shown when the build's own record cannot be read, so neither its string
// table nor its product name can be trusted.
constexpr char16_t kNoConfigText[] = u"Failed to load setup strings.";
constexpr char16_t kNoConfigCaption[] = u"QorSetup";

// Loads the strings of the record whose code is code, when the build has
// one; the code is kept either way.
void ApplyLanguageCode(const std::u16string& code) {
  SSetupState& state = GetSetupState();
  state.SelectedLanguageCode = code;
  std::vector<uint8_t> bytes;
  std::vector<SLanguageRecord> records;
  if (!LoadFileResource(kFileLanguageTable, bytes, true) || !ParseLanguageTable(bytes.data(), bytes.size(), records))
    return;
  const int index = FindLanguageRecord(records, code);
  if (index < 0) return;
  LoadLanguageStrings(records[size_t(index)].StringsFileId);
  state.SelectedWelcomeFileId = records[size_t(index)].WelcomeFileId;
  state.SelectedEulaFileId = records[size_t(index)].EulaFileId;
}

// Starts the phone-connectivity library; false after telling the user why
// it did not start.
bool StartConnApi() {
  const DWORD result = DMAPI_Initialize(kConnDmApiVersion, nullptr);
  if (result == kConnResultOk) return true;
  ShowSetupMessage(nullptr, LoadSetupString(GetConnApiStartupMessageId(result)), MB_ICONERROR);
  return false;
}

void InitCommonControlClasses() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);
}

// The table FILE id into bytes when the build carries it (left empty,
// which no table is, when it cannot be loaded); nullptr for one the build
// lacks.
const std::vector<uint8_t>* LoadCarriedTable(uint32_t id, std::vector<uint8_t>& bytes) {
  if (!HasFileResource(id)) return nullptr;
  LoadFileResource(id, bytes, true);
  return &bytes;
}

// Whether the component and product tables the build carries can be read;
// a build whose own tables are damaged would otherwise offer nothing and
// install none of what it was made for.
bool CheckBuildTables() {
  std::vector<uint8_t> components, screenTypes, space, screenSizes, products, digests;
  SBuildTableBytes tables;
  tables.components = LoadCarriedTable(kFileComponents, components);
  tables.screenTypes = LoadCarriedTable(kFileScreenTypes, screenTypes);
  tables.space = LoadCarriedTable(kFileSpaceNeeded, space);
  tables.screenSizes = LoadCarriedTable(kFileScreenSizes, screenSizes);
  tables.products = LoadCarriedTable(kFileProducts, products);
  tables.downloadDigests = LoadCarriedTable(kFileDownloadDigests, digests);
  return AreBuildTablesReadable(tables);
}

// The steps after the record: language, the build's tables, COM, the
// library, the wizard.
int RunAfterConfig(const std::vector<std::u16string>& args) {
  SSetupState& state = GetSetupState();
  state.DesktopInstallFolder = MakeDesktopInstallFolder(state.config.ProductName);
  if (state.config.MultiLanguage) {
    if (!ChooseStartupLanguage(args)) return kExitDone;
  } else if (state.config.UseSingleLocalization) {
    LoadLanguageStrings(kFileSingleLanguage);
  }
  // Told in the chosen language, before anything is offered.
  if (!CheckBuildTables()) {
    ShowSetupMessage(nullptr, LoadSetupString(IDS_BUILD_TABLES_DAMAGED), MB_ICONERROR);
    return kExitNoConfig;
  }
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const bool symbian = IsSymbianTarget(state.config);
  if (symbian && !StartConnApi()) {
    if (SUCCEEDED(com)) CoUninitialize();
    return kExitNoConnApi;
  }
  RunMainWizard(GetActiveWindow());
  // The phones' records and handle go back while the library still runs.
  DestroySymbianDeviceManager();
  if (symbian) DMAPI_Terminate(nullptr);
  if (SUCCEEDED(com)) CoUninitialize();
  return IsFailingOutcome(state.InstallOutcome) ? kExitInstallFailed : kExitDone;
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(const wchar_t* commandLine) {
  std::vector<std::u16string> args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(commandLine && *commandLine ? commandLine : L"QorSetup.exe", &count);
  if (!argv) return args;
  for (int i = 0; i < count; ++i) args.emplace_back(U(argv[i]));
  LocalFree(argv);
  return args;
}

bool LoadSetupConfig() {
  std::vector<uint8_t> bytes;
  SSetupConfig& config = GetSetupState().config;
  if (!LoadFileResource(kFileConfig, bytes, true)) return false;
  // The product name becomes a registry key and a folder: a record whose
  // name cannot be one is refused as damaged.
  return ParseSetupConfig(bytes.data(), bytes.size(), config) && IsUsableProductName(config.ProductName);
}

std::u16string MakeDesktopInstallFolder(const std::u16string& productName) {
  wchar_t folder[MAX_PATH + 1] = {};
  std::u16string path;
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, folder)) && folder[0])
    path = U(folder);
  else
    path = u"C:\\Program Files";
  return path + u"\\Velmora\\" + productName;
}

bool LoadLanguageStrings(uint32_t id) {
  std::vector<uint8_t> bytes;
  if (!LoadFileResource(id, bytes, true)) return false;
  size_t length = 0;
  char16_t* text = DecodeLanguageFileBytes(bytes.data(), bytes.size(), &length);
  if (!text) return false;
  return GetSetupLocalizer().LoadText(text, length);
}

bool ChooseStartupLanguage(const std::vector<std::u16string>& args) {
  SSetupState& state = GetSetupState();
  std::u16string detected;
  if (state.config.AutoDetectLanguage) GetDefaultLanguageCode(detected);
  const std::u16string code = PickStartupLanguageCode(args, state.config.AutoDetectLanguage, detected);
  if (!code.empty()) {
    ApplyLanguageCode(code);
    return true;
  }
  CLanguageDialog dialog;
  if (dialog.DoModal(GetActiveWindow()) != IDOK) return false;
  state.OfferedLanguageCount = dialog.GetOfferedCount();
  SLanguageRecord record;
  if (!dialog.GetSelection(record)) return true;
  LoadLanguageStrings(record.StringsFileId);
  state.SelectedLanguageCode = record.Code;
  state.SelectedWelcomeFileId = record.WelcomeFileId;
  state.SelectedEulaFileId = record.EulaFileId;
  return true;
}

int RunSetup(HINSTANCE instance, HINSTANCE resources, const wchar_t* commandLine) {
  ResetSetupState();
  GetSetupLocalizer().Clear();
  wizard::CModule& module = wizard::GetModule();
  module.Init(instance);
  if (resources != instance) module.SetResourceInstance(resources);
  InitCommonControlClasses();
  int exitCode = kExitNoConfig;
  if (!LoadSetupConfig())
    ShowMessageBox(nullptr, CString(kNoConfigText), CString(kNoConfigCaption), MB_OK);
  else
    exitCode = RunAfterConfig(SplitCommandLine(commandLine));
  RemoveSetupRunFolder();
  module.Term();
  return exitCode;
}
