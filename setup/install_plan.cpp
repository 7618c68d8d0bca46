// The installation's plan and command lines.

#include "setup/install_plan.h"

#include "foundation/file_name.h"
#include "foundation/wstr.h"
#include "setup/download_list.h"
#include "setup/file_ids.h"

namespace {

constexpr char16_t kInstallIni[] = u"install.ini";
constexpr char16_t kUninstaller[] = u"uninstall.exe";

bool IsSafeName(const std::u16string& name) {
  return !name.empty() && IsSafePathComponent(name.c_str(), int(name.size()));
}

uint32_t DeviceRootForName(const std::u16string& name) {
  static const struct {
    const char16_t* name;
    uint32_t root;
  } kRoots[] = {{u"HKCR", kDeviceClassesRoot},
                {u"HKCU", kDeviceCurrentUser},
                {u"HKLM", kDeviceLocalMachine},
                {u"HKU", kDeviceUsers}};
  for (const auto& entry : kRoots)
    if (JyxStrICmp(name.c_str(), entry.name) == 0) return entry.root;
  return 0;
}

// Whether name is already a file of plan (without regard to case).
bool IsNameTaken(const SInstallPlan& plan, const std::u16string& name) {
  for (const SPlannedFile& file : plan.files) {
    if (JyxStrICmp(name.c_str(), file.fileName.c_str()) == 0) return true;
  }
  return false;
}

// Whether name may become a file of plan: safe as one file name of the
// folder and not yet taken. A name that may not is listed as refused.
bool AcceptName(SInstallPlan& plan, const std::u16string& name) {
  if (IsSafeName(name) && !IsNameTaken(plan, name)) return true;
  plan.refused.push_back(name);
  return false;
}

// A package and its ini file; nothing of them is planned when either name
// is refused.
void AddPackageAndIni(SInstallPlan& plan, uint32_t packageId, const std::u16string& package, uint32_t iniId,
                      const std::u16string& ini, const std::u16string& component) {
  const bool packageAccepted = AcceptName(plan, package);
  bool iniAccepted = AcceptName(plan, ini);
  if (iniAccepted && JyxStrICmp(package.c_str(), ini.c_str()) == 0) {
    plan.refused.push_back(ini);
    iniAccepted = false;
  }
  if (!packageAccepted || !iniAccepted) return;
  plan.files.push_back(SPlannedFile{packageId, package, true, false, {}, {}});
  plan.files.push_back(SPlannedFile{iniId, ini, false, true, component, package});
  plan.iniFiles.push_back(ini);
}

void AddProducts(SInstallPlan& plan, const SOtherProducts& products) {
  for (uint32_t i = 0; i < products.Count && i < kOtherProductSlots; ++i) {
    const SOtherProduct& product = products.Slots[i];
    if (!product.Selected) continue;
    if (product.PackageFileName.empty()) {
      // A downloaded product is the download list's; one with neither is
      // never dropped without a word.
      if (product.Address1.empty()) plan.productsLeftOut.push_back(product.Name);
      continue;
    }
    AddPackageAndIni(plan, kFileProductPackageBase + i, product.PackageFileName, kFileProductIniBase + i,
                     product.Name + u".ini", product.Name);
  }
}

// The folder part of path, with its final backslash.
std::u16string FolderPart(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// Whether a downloaded file may take name: safe as one file name of the
// folder, never another file's short name, and not one of own's (the files
// the build itself writes) or plan's (the items accepted before).
bool IsUsableDownloadName(const SInstallPlan& plan, const SInstallPlan& own, const std::u16string& name) {
  return IsSafeName(name) && !IsShortNameForm(name) && !IsNameTaken(own, name) && !IsNameTaken(plan, name);
}

// The downloaded items, waiting in the run's own folder: each one's
// downloaded ini file, or one written for its package beside it. An item
// whose names clash is refused alone rather than overwritten or handed to
// the manager twice.
void AddDownloads(SInstallPlan& plan, const SInstallPlan& own, const std::vector<SDownloadItem>& downloads) {
  for (size_t index = 0; index < downloads.size(); ++index) {
    const SDownloadItem& item = downloads[index];
    const std::u16string package = GetFileNamePart(item.LocalPath1);
    const bool withIni = !item.Address2.empty();
    std::u16string ini = GetFileNamePart(item.LocalPath2);
    if (!withIni) {
      const size_t dot = package.rfind(u'.');
      ini = package.substr(0, dot) + u".ini";
    }
    SRefusedDownload refused{index, {}};
    if (!IsUsableDownloadName(plan, own, package)) refused.names.push_back(package);
    // A written ini may differ from its package only in case: one file.
    if (!IsUsableDownloadName(plan, own, ini) || JyxStrICmp(package.c_str(), ini.c_str()) == 0) {
      if (refused.names.empty() || JyxStrICmp(refused.names[0].c_str(), ini.c_str()) != 0)
        refused.names.push_back(ini);
    }
    if (!refused.names.empty()) {
      plan.refusedDownloads.push_back(std::move(refused));
      continue;
    }
    SPlannedFile packageFile{0, package, false, false, {}, {}};
    packageFile.downloaded = true;
    packageFile.source = item.LocalPath1;
    packageFile.download = index;
    plan.files.push_back(std::move(packageFile));
    SPlannedFile iniFile{0, ini, false, !withIni, item.Name, package};
    iniFile.downloaded = true;
    iniFile.source = withIni ? item.LocalPath2 : FolderPart(item.LocalPath1) + ini;
    iniFile.download = index;
    plan.files.push_back(std::move(iniFile));
    plan.iniFiles.push_back(ini);
  }
}

// A component's device switch, written for every component that has one
// (1 when checked or fixed, else 0); false when it gives a path or a value
// name but no usable switch.
bool AddSwitch(SInstallPlan& plan, const SComponentRecord& record, ECheckState state) {
  if (record.RegistryPath.empty() && record.RegistryValue.empty()) return true;
  CDeviceRegValue value;
  if (record.RegistryValue.empty() || !SplitDeviceRegistryPath(record.RegistryPath, value.root, value.key))
    return false;
  value.valueName = record.RegistryValue;
  value.type = 4;
  value.dword = state != kStateUnchecked ? 1 : 0;
  plan.registry.push_back(value);
  return true;
}

void AddComponents(SInstallPlan& plan, const CComponentsModel& components) {
  for (size_t k = 0; k < components.GetCount(); ++k) {
    const SComponentRecord& record = components.GetRecord(k);
    const ECheckState state = components.GetState(k);
    const bool chosen = state >= kStateChecked;
    if (!record.PackageFile.empty() && !record.IniFile.empty()) {
      if (chosen)
        AddPackageAndIni(plan, kFileComponentPackageBase + uint32_t(k), GetFileNamePart(record.PackageFile),
                         kFileComponentIniBase + uint32_t(k), GetFileNamePart(record.IniFile), record.Name);
      continue;
    }
    // Half a package (a downloaded one does not need it), or a switch that
    // cannot be written: never left out without a word when it was chosen.
    const bool halfPackage =
        record.Address1.empty() && (!record.PackageFile.empty() || !record.IniFile.empty());
    const bool switchWritten = AddSwitch(plan, record, state);
    if (chosen && (halfPackage || !switchWritten)) plan.leftOut.push_back(record.Name);
  }
}

// The device package, its ini file and the uninstaller.
void AddDeviceFiles(SInstallPlan& plan, const std::u16string& package) {
  if (AcceptName(plan, package))
    plan.files.push_back(SPlannedFile{kFilePackage, package, true, false, {}, {}});
  if (AcceptName(plan, kInstallIni))
    plan.files.push_back(SPlannedFile{kFileInstallIni, kInstallIni, false, false, {}, {}});
  if (AcceptName(plan, kUninstaller))
    plan.files.push_back(SPlannedFile{kFileUninstaller, kUninstaller, false, false, {}, {}});
}

template <typename T>
void InsertAt(std::vector<T>& into, size_t at, const std::vector<T>& items) {
  into.insert(into.begin() + static_cast<std::ptrdiff_t>(at), items.begin(), items.end());
}

}  // namespace

std::u16string GetPackageName(const std::u16string& cabFileName) {
  std::u16string lower = cabFileName;
  for (char16_t& c : lower) c = JyxCharLower(c);
  return lower.find(u".cab") != std::u16string::npos ? cabFileName : cabFileName + u".arm.cab";
}

bool SplitDeviceRegistryPath(const std::u16string& path, uint32_t& root, std::u16string& key) {
  const size_t slash = path.find(u'\\');
  if (slash == std::u16string::npos || slash + 1 >= path.size()) return false;
  root = DeviceRootForName(path.substr(0, slash));
  key = path.substr(slash + 1);
  return true;
}

std::u16string GetFileNamePart(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

SInstallPlan MakeInstallPlan(const SSetupConfig& config, const CComponentsModel& components,
                             const std::u16string& languageCode, const SOtherProducts* products,
                             const std::vector<SDownloadItem>* downloads) {
  SInstallPlan plan;
  if (!languageCode.empty()) {
    CDeviceRegValue language;
    language.root = config.LanguageRegRoot ? config.LanguageRegRoot : kDeviceLocalMachine;
    language.key = config.LanguageRegRoot ? config.LanguageRegKey : u"Software\\Velmora\\" + config.ProductName;
    language.valueName = u"Language";
    language.type = 1;
    language.text = languageCode;
    plan.registry.push_back(language);
  }
  // The build's own files first, so that the downloads are checked against
  // all of them; the downloads' files and ini files then go between the
  // products' and the components', in the manager's order.
  SInstallPlan own;
  if (products) AddProducts(own, *products);
  const size_t productFiles = own.files.size();
  const size_t productInis = own.iniFiles.size();
  const bool withComponents = !components.IsEmpty();
  if (withComponents) AddComponents(own, components);
  AddDeviceFiles(own, GetPackageName(config.CabFileName));
  SInstallPlan downloaded;
  if (downloads) AddDownloads(downloaded, own, *downloads);

  plan.files = std::move(own.files);
  InsertAt(plan.files, productFiles, downloaded.files);
  plan.iniFiles = std::move(own.iniFiles);
  InsertAt(plan.iniFiles, productInis, downloaded.iniFiles);
  plan.registry.insert(plan.registry.end(), own.registry.begin(), own.registry.end());
  plan.leftOut = std::move(own.leftOut);
  plan.productsLeftOut = std::move(own.productsLeftOut);
  plan.refused = std::move(own.refused);
  plan.refusedDownloads = std::move(downloaded.refusedDownloads);
  if (withComponents)
    plan.iniFiles.push_back(kInstallIni);
  else
    plan.iniFiles.insert(plan.iniFiles.begin(), kInstallIni);
  return plan;
}

std::vector<std::u16string> GetChoicesNotForPhone(const CComponentsModel& components,
                                                  const SOtherProducts* products) {
  std::vector<std::u16string> names;
  for (size_t k = 0; k < components.GetCount(); ++k) {
    const SComponentRecord& record = components.GetRecord(k);
    const bool gives = !record.PackageFile.empty() || !record.IniFile.empty() ||
                       !record.RegistryPath.empty() || !record.RegistryValue.empty();
    if (components.GetState(k) >= kStateChecked && record.Address1.empty() && gives)
      names.push_back(record.Name);
  }
  for (uint32_t i = 0; products && i < products->Count && i < kOtherProductSlots; ++i) {
    const SOtherProduct& product = products->Slots[i];
    if (product.Selected && product.Address1.empty()) names.push_back(product.Name);
  }
  return names;
}

void CheckCabHeader(uint8_t* bytes, size_t size) {
  if (size <= 40 || bytes[0] != 'M' || bytes[1] != 'S' || bytes[2] != 'C' || bytes[3] != 'F') return;
  const uint32_t field = uint32_t(bytes[8]) | uint32_t(bytes[9]) << 8 | uint32_t(bytes[10]) << 16 |
                         uint32_t(bytes[11]) << 24;
  const uint16_t flags = uint16_t(bytes[30] | bytes[31] << 8);
  constexpr uint16_t kPrevious = 0x0001, kNext = 0x0002, kReserve = 0x0004;
  if (field == size && !(flags & kReserve)) return;
  if (flags & (kPrevious | kNext) || !(flags & kReserve)) return;
  // A size that does not fit the 32-bit field is left alone.
  if (size > 0xFFFFFFFFu) return;
  for (int i = 0; i < 4; ++i) bytes[8 + i] = uint8_t(size >> (8 * i));
}

std::u16string QuoteArgument(const std::u16string& text) {
  std::u16string quoted = u"\"";
  size_t backslashes = 0;
  for (char16_t c : text) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only before a quote.
    quoted.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, u'\\');
  return quoted + u"\"";
}

std::u16string MakeAppManagerParameters(const std::u16string& folder, const std::vector<std::u16string>& iniFiles) {
  std::u16string parameters;
  for (const std::u16string& ini : iniFiles) parameters += QuoteArgument(folder + ini) + u" ";
  return parameters;
}

std::u16string MakeDesktopInstallerCommand(const std::u16string& installer, const std::u16string& folder,
                                           bool desktopShortcut, bool startMenu) {
  std::u16string command = QuoteArgument(installer) + u" /install " + u"/path:" + QuoteArgument(folder);
  if (desktopShortcut) command += u" /addtodesktop";
  if (startMenu) command += u" /addtostartmenu";
  return command;
}

std::u16string MakeUninstallCommand(const std::u16string& folder, const std::u16string& productName) {
  return QuoteArgument(folder + u"Uninstall.exe") + u" " + QuoteArgument(productName);
}

std::vector<std::u16string> MergeInstalledFiles(const std::vector<std::u16string>& earlier,
                                                const std::vector<std::u16string>& now) {
  std::vector<std::u16string> merged;
  const auto add = [&merged](const std::u16string& name) {
    if (!IsSafeName(name)) return;
    for (const std::u16string& listed : merged)
      if (JyxStrICmp(listed.c_str(), name.c_str()) == 0) return;
    merged.push_back(name);
  };
  for (const std::u16string& name : earlier) add(name);
  for (const std::u16string& name : now) add(name);
  return merged;
}
