// The installation's plan: the package name, device registry paths, the
// files and ini files in the application manager's order, the device
// values, the CAB header fix-up and the command lines' quoting.

#include "setup/install_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/endian.h"

namespace {

// Checks what MakeInstallPlan works out from a configuration, the components, the ticked products
// and the downloads: files to place, ini files in their order, device values, and names refused or
// left out. The plan tests build small inputs with Config, Component, ProgramAndItem or Downloaded
// and compare whole lists, so order counts as much as content. The functions around the plan, such
// as the path splitter, the CAB header fix-up, the quoting and the merge of installed names, have
// tables of their own.
TEST(SetupInstallPlan, PackageNames) {
  const struct {
    std::u16string cab;
    std::u16string package;
  } cases[] = {{u"QORBackup.cab", u"QORBackup.cab"},
               {u"QORBackup", u"QORBackup.arm.cab"},
               {u"PACKAGE.CAB", u"PACKAGE.CAB"},
               {u"x.cabinet", u"x.cabinet"},
               {u"", u".arm.cab"}};
  // The extension is matched without regard to case and need not end the name, since x.cabinet
  // stays as it is. An empty name still gets the suffix.
  for (const auto& test : cases) EXPECT_EQ(GetPackageName(test.cab), test.package);
}

// Only the first backslash separates root from key, so HKU\S-1\k keeps S-1\k as its key. A root
// that is not one of the short names still splits, with root 0, while a missing backslash or an
// empty key makes the split fail.
TEST(SetupInstallPlan, DeviceRegistryPathsSplitAtTheFirstBackslash) {
  const struct {
    std::u16string path;
    bool split;
    uint32_t root;
    std::u16string key;
  } cases[] = {{u"HKLM\\Software\\X", true, 0x80000002, u"Software\\X"},
               {u"hkcu\\A", true, 0x80000001, u"A"},
               {u"HKCR\\.x", true, 0x80000000, u".x"},
               {u"HKU\\S-1\\k", true, 0x80000003, u"S-1\\k"},
               {u"HKEY_LOCAL_MACHINE\\Software", true, 0, u"Software"},
               {u"\\Software", true, 0, u"Software"},
               {u"HKLM", false, 7, u"old"},
               {u"HKLM\\", false, 7, u"old"}};
  for (const auto& test : cases) {
    // No successful row expects 7 or "old", so the failing rows prove that both outputs are left
    // untouched.
    uint32_t root = 7;
    std::u16string key = u"old";
    EXPECT_EQ(SplitDeviceRegistryPath(test.path, root, key), test.split);
    EXPECT_EQ(root, test.root);
    EXPECT_EQ(key, test.key);
  }
}

// The cab name has no extension, so plans made from this carry QORBackup.arm.cab unless a test
// sets another name. The language key stays unset, which selects the default key below the
// product's name.
SSetupConfig Config() {
  SSetupConfig config;
  config.ProductName = u"QOR Backup";
  config.CabFileName = u"QORBackup";
  return config;
}

// The tests give level 0 to the leading Program record and leave the records after it at 1. A name
// alone gives nothing to install; each test adds the package, ini, switch or address it needs
// before Load.
SComponentRecord Component(std::u16string name, int32_t level = 1) {
  SComponentRecord record;
  record.Name = std::move(name);
  record.Level = level;
  record.MayChange = true;
  return record;
}

// Keeps the plan's order, so comparing the result also checks the order in which the files are
// placed.
std::vector<std::u16string> FileNames(const SInstallPlan& plan) {
  std::vector<std::u16string> names;
  for (const SPlannedFile& file : plan.files) names.push_back(file.fileName);
  return names;
}

TEST(SetupInstallPlan, WithoutComponentsTheDeviceIniComesFirst) {
  SOtherProducts products;
  products.Count = 2;
  products.Slots[0].Name = u"QOR Mail";
  products.Slots[0].PackageFileName = u"QORMail.cab";
  // Only this slot is ticked; QOR Phone has a package too, yet must add neither a file nor an ini.
  products.Slots[0].Selected = true;
  products.Slots[1].Name = u"QOR Phone";
  products.Slots[1].PackageFileName = u"QORPhone.cab";
  const SInstallPlan plan = MakeInstallPlan(Config(), CComponentsModel(), u"", &products);
  // The two lists are ordered differently: install.ini leads the ini files here, while among the
  // files the product's package and ini come before the device's own.
  EXPECT_EQ(plan.iniFiles, (std::vector<std::u16string>{u"install.ini", u"QOR Mail.ini"}));
  EXPECT_EQ(FileNames(plan), (std::vector<std::u16string>{u"QORMail.cab", u"QOR Mail.ini", u"QORBackup.arm.cab",
                                                          u"install.ini", u"uninstall.exe"}));
  EXPECT_EQ(plan.files[0].resourceId, 1792u);
  EXPECT_EQ(plan.files[1].resourceId, 2048u);
  // The entry has a resource id and also the data for writing an ini in its place. The ini is
  // named after the product, not the package, hence QOR Mail.ini beside QORMail.cab.
  EXPECT_TRUE(plan.files[1].iniFallback);
  EXPECT_EQ(plan.files[1].iniComponent, u"QOR Mail");
  EXPECT_EQ(plan.files[1].iniPackage, u"QORMail.cab");
  EXPECT_EQ(plan.files[2].resourceId, 103u);
  EXPECT_TRUE(plan.files[2].package);
  EXPECT_EQ(plan.files[4].resourceId, 115u);
  // The language passed in is empty and there is no component with a switch, so nothing is to be
  // written to the device registry.
  EXPECT_TRUE(plan.registry.empty());
}

TEST(SetupInstallPlan, ComponentsGiveTheirPackagesAndSwitchesAndTheDeviceIniComesLast) {
  std::vector<SComponentRecord> records = {Component(u"Program", 0), Component(u"Today"), Component(u"Skin"),
                                           Component(u"Sounds"), Component(u"Rootless")};
  // The package and ini paths use different separators; the plan must cut both down to the file
  // name, giving Today.cab and Today.ini.
  records[1].PackageFile = u"C:\\build\\Today.cab";
  records[1].IniFile = u"pkg/Today.ini";
  records[1].CheckedByDefault = true;
  records[2].PackageFile = u"Skin.cab";
  records[2].IniFile = u"Skin.ini";
  records[3].RegistryPath = u"HKLM\\Software\\X";
  records[3].RegistryValue = u"Sounds";
  // Without a backslash this path does not split, so the component must add no registry value. It
  // is not checked either.
  records[4].RegistryPath = u"Nowhere";
  records[4].RegistryValue = u"V";
  CComponentsModel components;
  components.Load(records, 0, nullptr);
  SSetupConfig config = Config();
  config.CabFileName = u"QORBackup.cab";
  config.LanguageRegRoot = 0x80000001;
  config.LanguageRegKey = u"Software\\Lang";
  const SInstallPlan plan = MakeInstallPlan(config, components, u"de", nullptr);
  // The checked Today gets its package and ini (file names only), the
  // unchecked Skin nothing.
  EXPECT_EQ(FileNames(plan), (std::vector<std::u16string>{u"Today.cab", u"Today.ini", u"QORBackup.cab",
                                                          u"install.ini", u"uninstall.exe"}));
  EXPECT_EQ(plan.files[0].resourceId, 257u);
  EXPECT_EQ(plan.files[1].resourceId, 513u);
  EXPECT_EQ(plan.files[1].iniPackage, u"Today.cab");
  EXPECT_EQ(plan.iniFiles, (std::vector<std::u16string>{u"Today.ini", u"install.ini"}));
  EXPECT_TRUE(plan.refused.empty());
  // The language comes first, then the switch of Sounds. An unchecked component's switch is still
  // written, as 0, whereas an unchecked package is simply not placed; Rootless adds nothing.
  ASSERT_EQ(plan.registry.size(), 2u);
  EXPECT_EQ(plan.registry[0].root, 0x80000001u);
  EXPECT_EQ(plan.registry[0].key, u"Software\\Lang");
  EXPECT_EQ(plan.registry[0].valueName, u"Language");
  EXPECT_EQ(plan.registry[0].type, 1u);
  EXPECT_EQ(plan.registry[0].text, u"de");
  // The size is in bytes and includes the terminating null: "de" is two UTF-16 units plus one, 3 *
  // 2 = 6. A DWORD value counts 4.
  EXPECT_EQ(plan.registry[0].GetSize(), 6u);
  EXPECT_EQ(plan.registry[1].root, 0x80000002u);
  EXPECT_EQ(plan.registry[1].key, u"Software\\X");
  EXPECT_EQ(plan.registry[1].valueName, u"Sounds");
  EXPECT_EQ(plan.registry[1].dword, 0u);
  EXPECT_EQ(plan.registry[1].GetSize(), 4u);
  // Checked, the switch writes 1.
  components.Toggle(3);
  // The empty language drops the Language value, so the switch moves from index 1 to index 0.
  EXPECT_EQ(MakeInstallPlan(config, components, u"", nullptr).registry.at(0).dword, 1u);
}

TEST(SetupInstallPlan, TheLanguageGoesUnderTheProductsKeyByDefault) {
  // Config() names no language key, so the value goes below HKEY_LOCAL_MACHINE, under a key ending
  // in the product name.
  const SInstallPlan plan = MakeInstallPlan(Config(), CComponentsModel(), u"de", nullptr);
  ASSERT_EQ(plan.registry.size(), 1u);
  EXPECT_EQ(plan.registry[0].root, 0x80000002u);
  EXPECT_EQ(plan.registry[0].key, u"Software\\Velmora\\QOR Backup");
}

// Builds a zeroed buffer with the MSCF signature, the little-endian cabinet size at offset 8 and
// the flags at offset 30. The size must be at least 32, because the flags take up bytes 30 and 31.
// The size field may differ from the real length, which is what the rows vary.
std::vector<uint8_t> Cabinet(uint32_t sizeField, uint16_t flags, size_t size = 100) {
  std::vector<uint8_t> bytes(size, 0);
  bytes[0] = 'M';
  bytes[1] = 'S';
  bytes[2] = 'C';
  bytes[3] = 'F';
  WriteLe32(bytes.data() + 8, sizeField);
  WriteLe16(bytes.data() + 30, flags);
  return bytes;
}

TEST(SetupInstallPlan, CabHeaderRows) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t sizeAfter;
  } cases[] = {
      {"reserved area, wrong size: fixed", Cabinet(5000, 0x0004), 100},
      {"right size, no reserve: left", Cabinet(100, 0x0000), 100},
      {"wrong size, no reserve: left", Cabinet(5000, 0x0000), 5000},
      {"reserve with a previous cabinet: left", Cabinet(5000, 0x0005), 5000},
      {"reserve with a next cabinet: left", Cabinet(5000, 0x0006), 5000},
      {"right size with reserve: left", Cabinet(100, 0x0004), 100},
      {"40 bytes: left", Cabinet(5000, 0x0004, 40), 5000},
  };
  // Each row is copied, because CheckCabHeader changes the bytes in place and the table is const.
  // The size field is corrected only if the reserve flag 0x0004 is set without the previous
  // (0x0001) or next (0x0002) cabinet flag: 5000 becomes the buffer's 100 with 0x0004, but stays
  // with 0x0005 or 0x0006. A buffer of 40 bytes is left alone even with the right flag.
  for (auto test : cases) {
    CheckCabHeader(test.bytes.data(), test.bytes.size());
    EXPECT_EQ(ReadLe32(test.bytes.data() + 8), test.sizeAfter) << test.name;
  }
  // This header would be corrected if its signature were intact, so the changed first letter alone
  // must keep the 5000.
  std::vector<uint8_t> other = Cabinet(5000, 0x0004);
  other[0] = 'X';
  CheckCabHeader(other.data(), other.size());
  EXPECT_EQ(ReadLe32(other.data() + 8), 5000u);
}

TEST(SetupInstallPlan, CommandLinesQuoteEachArgumentWhole) {
  // The backslash at the end is doubled; a single one would escape the closing quote and run the
  // argument into the next.
  EXPECT_EQ(QuoteArgument(u"C:\\Program Files\\Q\\"), u"\"C:\\Program Files\\Q\\\\\"");
  // The backslash before the quote is doubled and one more escapes the quote itself, so one
  // backslash becomes three. In the next case the backslash precedes a letter and stays single.
  EXPECT_EQ(QuoteArgument(u"a\\\"b"), u"\"a\\\\\\\"b\"");
  EXPECT_EQ(QuoteArgument(u"a\\b"), u"\"a\\b\"");
  // Only the folder is quoted, not the /path: in front of it, and its final backslash is doubled
  // as in QuoteArgument. Each of the two flags adds just its own switch after it.
  EXPECT_EQ(MakeDesktopInstallerCommand(u"C:\\run\\Qor1.tmp", u"C:\\Q\\", true, false),
            u"\"C:\\run\\Qor1.tmp\" /install /path:\"C:\\Q\\\\\" /addtodesktop");
  EXPECT_EQ(MakeDesktopInstallerCommand(u"i.exe", u"D", false, true), u"\"i.exe\" /install /path:\"D\" /addtostartmenu");
  // The program name is appended straight to the folder, which therefore has to end in a
  // backslash. The product name is a separate argument with its inner quotes escaped.
  EXPECT_EQ(MakeUninstallCommand(u"C:\\CE\\QOR Backup\\", u"QOR \"Backup\""),
            u"\"C:\\CE\\QOR Backup\\Uninstall.exe\" \"QOR \\\"Backup\\\"\"");
  // Each path is followed by a space, the last one too, so the expected text ends in a blank; an
  // empty list gives an empty string, not a lone space.
  EXPECT_EQ(MakeAppManagerParameters(u"C:\\F\\", {u"install.ini", u"a b.ini"}),
            u"\"C:\\F\\install.ini\" \"C:\\F\\a b.ini\" ");
  EXPECT_EQ(MakeAppManagerParameters(u"C:\\F\\", {}), u"");
}

// The components "Program" and "Item", Item chosen or not and giving what
// the fields name.
CComponentsModel ProgramAndItem(bool checked, const std::u16string& package, const std::u16string& ini,
                                const std::u16string& path, const std::u16string& value,
                                const std::u16string& address) {
  std::vector<SComponentRecord> records = {Component(u"Program", 0), Component(u"Item")};
  // The item is chosen through its default when Load runs; the tests using this helper never
  // toggle it.
  records[1].CheckedByDefault = checked;
  records[1].PackageFile = package;
  records[1].IniFile = ini;
  records[1].RegistryPath = path;
  records[1].RegistryValue = value;
  records[1].Address1 = address;
  CComponentsModel components;
  components.Load(records, 0, nullptr);
  return components;
}

// A chosen component that the tables leave without a way to install it is
// listed, never dropped without a word; what else it gives stays, and an
// unchosen one or one that is downloaded is not listed.
TEST(SetupInstallPlan, ChosenComponentsThatCannotBeInstalledAreListed) {
  struct SCase {
    const char* name;
    bool checked;
    std::u16string package, ini, path, value, address;
    bool leftOut;
  };
  const SCase cases[] = {
      {"package without ini", true, u"a.cab", u"", u"", u"", u"", true},
      {"ini without package", true, u"", u"a.ini", u"", u"", u"", true},
      {"switch path without backslash", true, u"", u"", u"HKLM", u"V", u"", true},
      {"switch path without key", true, u"", u"", u"HKLM\\", u"V", u"", true},
      {"switch without value name", true, u"", u"", u"HKLM\\Software", u"", u"", true},
      {"value name without path", true, u"", u"", u"", u"V", u"", true},
      {"not chosen", false, u"a.cab", u"", u"HKLM", u"V", u"", false},
      {"downloaded", true, u"a.cab", u"", u"", u"", u"http://h/a.cab", false},
      {"whole package", true, u"a.cab", u"a.ini", u"", u"", u"", false},
      {"whole switch", true, u"", u"", u"HKLM\\Software", u"V", u"", false},
      {"nothing to install", true, u"", u"", u"", u"", u"", false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CComponentsModel components =
        ProgramAndItem(c.checked, c.package, c.ini, c.path, c.value, c.address);
    const SInstallPlan plan = MakeInstallPlan(Config(), components, u"", nullptr);
    EXPECT_EQ(plan.leftOut, c.leftOut ? std::vector<std::u16string>{u"Item"} : std::vector<std::u16string>{});
    // Left out and refused are separate results: incomplete data goes into leftOut, while refused
    // holds names that may not be used in the folder.
    EXPECT_TRUE(plan.refused.empty());
    // The device's own ini stays last in each row, so a component that is left out does not keep
    // the build's package from being planned.
    EXPECT_EQ(plan.iniFiles.back(), u"install.ini");
  }
  // Half a package with a usable switch: the switch is written, the
  // component still listed.
  const CComponentsModel components = ProgramAndItem(true, u"a.cab", u"", u"HKLM\\Software", u"V", u"");
  const SInstallPlan plan = MakeInstallPlan(Config(), components, u"", nullptr);
  EXPECT_EQ(plan.leftOut, std::vector<std::u16string>{u"Item"});
  ASSERT_EQ(plan.registry.size(), 1u);
  EXPECT_EQ(plan.registry[0].dword, 1u);
}

// A ticked product that carries no package and names no download could
// never be installed: it is listed, never dropped without a word; one that
// carries its package or is downloaded, and one not ticked, is not.
TEST(SetupInstallPlan, TickedProductsThatCannotBeInstalledAreListed) {
  struct SCase {
    const char* name;
    bool ticked;
    std::u16string package, address;
    bool leftOut;
  };
  // A product needs no ini here, unlike a component: with only a package, the plan takes an ini
  // named after the product. Either a package or an address is therefore enough.
  const SCase cases[] = {
      {"neither package nor address", true, u"", u"", true},
      {"not ticked", false, u"", u"", false},
      {"carried", true, u"QORMail.cab", u"", false},
      {"downloaded", true, u"", u"http://h/mail.cab", false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SOtherProducts products;
    products.Count = 1;
    products.Slots[0].Name = u"QOR Mail";
    products.Slots[0].PackageFileName = c.package;
    products.Slots[0].Address1 = c.address;
    products.Slots[0].Selected = c.ticked;
    const SInstallPlan plan = MakeInstallPlan(Config(), CComponentsModel(), u"", &products);
    // Products have a list of their own; the same name must not show up among the components left
    // out.
    EXPECT_EQ(plan.productsLeftOut,
              c.leftOut ? std::vector<std::u16string>{u"QOR Mail"} : std::vector<std::u16string>{});
    EXPECT_TRUE(plan.leftOut.empty());
    EXPECT_TRUE(plan.refused.empty());
  }
}

// A phone takes the build's package alone: the chosen components that give
// a package, an ini file or a device switch, and the ticked products, are
// named unless they are downloaded (the download list tells those).
TEST(SetupInstallPlan, ChoicesAPhoneCannotTakeAreNamed) {
  struct SCase {
    const char* name;
    bool checked;
    std::u16string package, ini, path, value, address;
    bool named;
  };
  // Unlike in the plan's leftOut list, a complete package or switch is named here too, because a
  // phone takes neither. Half a package is enough to be named, but a component with nothing to
  // install is not.
  const SCase cases[] = {
      {"package", true, u"a.cab", u"a.ini", u"", u"", u"", true},
      {"half a package", true, u"a.cab", u"", u"", u"", u"", true},
      {"switch", true, u"", u"", u"HKLM\\Software", u"V", u"", true},
      {"not chosen", false, u"a.cab", u"a.ini", u"", u"", u"", false},
      {"downloaded", true, u"", u"", u"", u"", u"http://h/a.cab", false},
      {"nothing to install", true, u"", u"", u"", u"", u"", false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CComponentsModel components =
        ProgramAndItem(c.checked, c.package, c.ini, c.path, c.value, c.address);
    EXPECT_EQ(GetChoicesNotForPhone(components, nullptr),
              c.named ? std::vector<std::u16string>{u"Item"} : std::vector<std::u16string>{});
  }
  SOtherProducts products;
  products.Count = 3;
  // These initialisers go by field order: the name is first, the package fourth, the address fifth
  // and the tick last. A field added to or moved within the slot type would shift the values.
  products.Slots[0] = {u"Carried", {}, 0, u"mail.cab", {}, {}, 1, true};
  products.Slots[1] = {u"Downloaded", {}, 0, {}, u"http://h/notes.cab", {}, 1, true};
  products.Slots[2] = {u"Unticked", {}, 0, u"phone.cab", {}, {}, 1, false};
  EXPECT_EQ(GetChoicesNotForPhone(CComponentsModel(), &products), std::vector<std::u16string>{u"Carried"});
}

// A reinstallation's entry lists what every run put into the folder: the
// earlier names first, then the new ones not among them, each once.
TEST(SetupInstallPlan, InstalledFilesOfAReinstallationAreTheUnionOfBothRuns) {
  const struct {
    const char* name;
    std::vector<std::u16string> earlier;
    std::vector<std::u16string> now;
    std::vector<std::u16string> merged;
  } cases[] = {
      {"no earlier entry", {}, {u"a.cab", u"install.ini"}, {u"a.cab", u"install.ini"}},
      {"an earlier run's component and download",
       {u"Today.cab", u"Today.ini", u"install.ini", u"maps.cab"},
       {u"QOR.cab", u"INSTALL.INI", u"uninstall.exe"},
       {u"Today.cab", u"Today.ini", u"install.ini", u"maps.cab", u"QOR.cab", u"uninstall.exe"}},
      {"unsafe or doubled earlier names are dropped",
       {u"..\\evil.cab", u"", u"x.cab", u"X.CAB", u"sub\\y.cab", u"nul.txt"},
       {u"x.cab"},
       {u"x.cab"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Names are compared without regard to case and the earlier spelling stays, so INSTALL.INI
    // adds nothing after install.ini. Earlier names that are empty or contain a path are dropped,
    // and so is nul.txt, because Windows reserves NUL as a device name even with an extension.
    EXPECT_EQ(MergeInstalledFiles(test.earlier, test.now), test.merged);
  }
}

}  // namespace

namespace {

// Describes a download that waits in a local folder under the same file name as in its address.
// Without an ini the second address and path stay empty, which is the case in which the plan has
// to provide an ini itself.
SDownloadItem Downloaded(const std::u16string& name, const std::u16string& package,
                         const std::u16string& ini) {
  SDownloadItem download;
  download.Name = name;
  download.Address1 = u"http://h/" + package;
  download.LocalPath1 = u"C:\\m\\Q\\" + package;
  if (!ini.empty()) {
    download.Address2 = u"http://h/" + ini;
    download.LocalPath2 = u"C:\\m\\Q\\" + ini;
  }
  return download;
}

}  // namespace

TEST(SetupInstallPlanDownloads, DownloadedIniFilesOrWrittenOnes) {
  const std::vector<SDownloadItem> downloads = {Downloaded(u"Extra", u"extra.cab", u"extra-setup.ini"),
                                                Downloaded(u"Plain", u"plain.v2.cab", u"")};
  const SInstallPlan plan = MakeInstallPlan(Config(), CComponentsModel(), u"", nullptr, &downloads);
  EXPECT_TRUE(plan.refused.empty());
  // The device's ini comes before those of the downloads, although the downloads' files are placed
  // first. Only the last extension is replaced for a written ini, so plain.v2.cab gives
  // plain.v2.ini.
  EXPECT_EQ(plan.iniFiles, (std::vector<std::u16string>{u"install.ini", u"extra-setup.ini", u"plain.v2.ini"}));
  EXPECT_EQ(FileNames(plan), (std::vector<std::u16string>{u"extra.cab", u"extra-setup.ini", u"plain.v2.cab",
                                                          u"plain.v2.ini", u"QORBackup.arm.cab", u"install.ini",
                                                          u"uninstall.exe"}));
  // Each downloaded file is moved into place from where it waits; the ini
  // written for a package is written beside it first.
  const std::vector<std::u16string> sources = {u"C:\\m\\Q\\extra.cab", u"C:\\m\\Q\\extra-setup.ini",
                                               u"C:\\m\\Q\\plain.v2.cab", u"C:\\m\\Q\\plain.v2.ini"};
  // The first four files are two pairs of package and ini, so i / 2 is the index of the download
  // they belong to: files 0 and 1 belong to item 0, files 2 and 3 to item 1. Resource id 0 goes
  // with files that come from the source path instead.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(plan.files[i].downloaded) << i;
    EXPECT_EQ(plan.files[i].resourceId, 0u) << i;
    EXPECT_EQ(plan.files[i].source, sources[i]);
    EXPECT_EQ(plan.files[i].download, i / 2);
  }
  // Extra brought its own ini, so none is written for it; Plain brought only a package, and its
  // entry carries the component and package names for the ini.
  EXPECT_FALSE(plan.files[1].iniFallback);
  EXPECT_TRUE(plan.files[3].iniFallback);
  EXPECT_EQ(plan.files[3].iniComponent, u"Plain");
  EXPECT_EQ(plan.files[3].iniPackage, u"plain.v2.cab");
  EXPECT_FALSE(plan.files[4].downloaded);
  // The build's own files carry this marker instead of an index, as index 0 would tie them to the
  // first download.
  EXPECT_EQ(plan.files[4].download, kNoDownload);
}

// A name that is unsafe in the folder, or that another file of the plan
// has, is refused, never silently left out: a name of the build's own
// makes the installation install nothing and say so; a downloaded item's
// refuses that item alone. The downloads are checked against every file
// the build writes, the components' too.
TEST(SetupInstallPlanDownloads, UnsafeOrClashingNamesAreRefused) {
  // What the build and the downloads give; each case changes some of it.
  struct SInputs {
    // Left unchanged, these values cause no refusal: the ticked product without a package is only
    // left out, and no component is loaded. Whatever a case finds refused therefore comes from its
    // own change.
    std::u16string cab = u"QORBackup";
    std::u16string productPackage;  // the product is ticked; empty: it carries no package
    std::u16string productName = u"QOR Mail";
    std::u16string componentPackage;  // empty: no component
    std::u16string componentIni = u"Comp.ini";
    std::vector<SDownloadItem> downloads;
  };
  struct SCase {
    const char* name;
    std::function<void(SInputs&)> change;
    std::vector<std::u16string> refused;
    // The refused downloaded items: their indices and names.
    std::vector<std::pair<size_t, std::vector<std::u16string>>> refusedDownloads = {};
  };
  // Names clash without regard to case, and a name in the 8.3 form with a tilde is refused because
  // Windows may use it as the short name of another file, as QORBAC~1.CAB could be for
  // QORBackup.arm.cab. The ini to be written is checked like the package: a~b.cabinet has too long
  // an extension for that form, but its a~b.ini fits it, so only the ini is listed.
  const SCase cases[] = {
      {"device package leaving the folder",
       [](SInputs& in) { in.cab = u"..\\..\\evil.cab"; },
       {u"..\\..\\evil.cab"}},
      {"device package in a subfolder",
       [](SInputs& in) { in.cab = u"sub\\QORBackup.cab"; },
       {u"sub\\QORBackup.cab"}},
      {"product package", [](SInputs& in) { in.productPackage = u"..\\mail.cab"; }, {u"..\\mail.cab"}},
      {"product name as its ini's",
       [](SInputs& in) {
         in.productPackage = u"mail.cab";
         // The package name is fine; the refusal comes from the ini, which is named after the
         // product and would land in a subfolder because of the backslash.
         in.productName = u"QOR\\Mail";
       },
       {u"QOR\\Mail.ini"}},
      {"component package", [](SInputs& in) { in.componentPackage = u".."; }, {u".."}},
      {"component ini without a file name",
       [](SInputs& in) {
         in.componentPackage = u"comp.cab";
         // Cutting this path down to its file name leaves nothing, so the refused name is an empty
         // string.
         in.componentIni = u"dir\\";
       },
       {u""}},
      {"component package named as the device's ini",
       [](SInputs& in) { in.componentPackage = u"Install.ini"; },
       {u"install.ini"}},
      {"download named as the device's ini",
       [](SInputs& in) {
         // Only the second item clashes, so the refusal must carry index 1 and leave Good in the
         // plan.
         in.downloads = {Downloaded(u"Good", u"good.cab", u"good.ini"), Downloaded(u"Clash", u"INSTALL.INI", u"")};
       },
       {},
       {{1, {u"INSTALL.INI"}}}},
      {"download named as the uninstaller",
       [](SInputs& in) { in.downloads = {Downloaded(u"Clash", u"x.cab", u"Uninstall.exe")}; },
       {},
       {{0, {u"Uninstall.exe"}}}},
      {"download named as the device package",
       [](SInputs& in) { in.downloads = {Downloaded(u"Device", u"QORBackup.arm.cab", u"")}; },
       {},
       {{0, {u"QORBackup.arm.cab"}}}},
      {"download named as a checked component's package",
       [](SInputs& in) {
         in.componentPackage = u"Maps.cab";
         in.componentIni = u"Maps.ini";
         // Both the package and the ini that would be written for it clash with the component's
         // files, so one refused item lists two names.
         in.downloads = {Downloaded(u"Maps", u"maps.cab", u"")};
       },
       {},
       {{0, {u"maps.cab", u"maps.ini"}}}},
      {"download in the short-name form",
       [](SInputs& in) { in.downloads = {Downloaded(u"Short", u"QORBAC~1.CAB", u"")}; },
       {},
       {{0, {u"QORBAC~1.CAB", u"QORBAC~1.ini"}}}},
      {"download whose written ini would be in the short-name form",
       [](SInputs& in) { in.downloads = {Downloaded(u"Long", u"a~b.cabinet", u"")}; },
       {},
       {{0, {u"a~b.ini"}}}},
      {"two downloads of one name",
       [](SInputs& in) {
         // The first download keeps the name and the later one is refused. Only EXTRA.cab is
         // listed for it, since its x.ini clashes with nothing.
         in.downloads = {Downloaded(u"Extra", u"extra.cab", u""),
                         Downloaded(u"Twice", u"EXTRA.cab", u"x.ini")};
       },
       {},
       {{1, {u"EXTRA.cab"}}}},
      {"a build name refused and a download refused",
       [](SInputs& in) {
         // A refused build name does not end the checking: the clash of the download is still
         // reported, in its own list.
         in.cab = u"..\\evil.cab";
         in.downloads = {Downloaded(u"Clash", u"install.ini", u"")};
       },
       {u"..\\evil.cab"},
       {{0, {u"install.ini"}}}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from fresh defaults, so no change carries over into the next.
    SInputs in;
    c.change(in);
    SSetupConfig config = Config();
    config.CabFileName = in.cab;
    SOtherProducts products;
    products.Count = 1;
    products.Slots[0].Name = in.productName;
    products.Slots[0].PackageFileName = in.productPackage;
    products.Slots[0].Selected = true;
    CComponentsModel components;
    // The component is checked whenever it exists, because only chosen components have their
    // package and ini planned and thus checked for names.
    if (!in.componentPackage.empty()) {
      std::vector<SComponentRecord> records = {Component(u"Program", 0), Component(u"Comp")};
      records[1].PackageFile = in.componentPackage;
      records[1].IniFile = in.componentIni;
      records[1].CheckedByDefault = true;
      components.Load(records, 0, nullptr);
    }
    const SInstallPlan plan = MakeInstallPlan(config, components, u"", &products, &in.downloads);
    EXPECT_EQ(plan.refused, c.refused);
    std::vector<std::pair<size_t, std::vector<std::u16string>>> refusedDownloads;
    // The refusals are copied into pairs so that a single comparison covers item index, names and
    // their order.
    for (const SRefusedDownload& refused : plan.refusedDownloads)
      refusedDownloads.emplace_back(refused.item, refused.names);
    EXPECT_EQ(refusedDownloads, c.refusedDownloads);
    // A refused download leaves the build's files planned, and none of its own.
    const std::vector<std::u16string> names = FileNames(plan);
    // With a build name refused nothing is to be installed, so the presence of install.ini is
    // required only when the build's own names passed.
    if (plan.refused.empty()) {
      EXPECT_NE(std::find(names.begin(), names.end(), u"install.ini"), names.end());
    }
    for (const SPlannedFile& file : plan.files) {
      // The build's files hold kNoDownload here, so only a file planned for a refused item could
      // match its index.
      for (const SRefusedDownload& refused : plan.refusedDownloads) EXPECT_NE(file.download, refused.item);
    }
    // Nothing is handed to the manager twice.
    std::vector<std::u16string> inis = plan.iniFiles;
    // adjacent_find sees only neighbours, so equal names have to be sorted together first. This
    // works on a copy, as the order in the plan itself matters.
    std::sort(inis.begin(), inis.end());
    EXPECT_EQ(std::adjacent_find(inis.begin(), inis.end()), inis.end());
  }
}
