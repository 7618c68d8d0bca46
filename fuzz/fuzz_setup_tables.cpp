// The setup build's configuration record (FILE 111) and its tables as
// start-up and the pages read them from the program's resources, and what
// the installation plans from them. Input: parts (fuzz_parts.h) in the order
// 111, 129 (languages), 130 (language names, with its mark), 131 (extra
// products), 126, 127, 128, 132 (components, screen types, space, screen
// sizes), 134 (download digests), one icon file, and the components to
// toggle (one byte each).
//
// Beyond no crash: texts stay within their fields, a table's records lie
// within its bytes, no count is trusted for an allocation, no language entry
// is blank, an icon image lies inside its file, a refused toggle changes
// nothing and a done one keeps the dependencies, and the installation
// writes only plain safe names into its folder, hands the application
// manager only files it writes, and quotes every argument so that it is
// read back whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/file_name.h"
#include "foundation/wstr.h"
#include "fuzz/fuzz_allocations.h"
#include "fuzz/fuzz_parts.h"
#include "setup/component_tables.h"
#include "setup/components_model.h"
#include "setup/download_digests.h"
#include "setup/download_list.h"
#include "setup/icon_file.h"
#include "setup/install_plan.h"
#include "setup/language_names.h"
#include "setup/language_table.h"
#include "setup/products_table.h"
#include "setup/setup_config.h"

namespace {

using fuzz::Require;
using fuzz::SPart;

bool HasNul(const std::u16string& text) {
  return text.find(u'\0') != std::u16string::npos;
}

void RequireText(const std::u16string& text, size_t units, const char* promise) {
  Require(text.size() <= units && !HasNul(text), promise);
}

SSetupConfig CheckConfig(SPart part) {
  SSetupConfig config;
  const bool ok = ParseSetupConfig(part.data, part.size, config);
  Require(ok == (part.size <= kSetupConfigSize), "a record up to its full size loads, a longer one fails");
  for (const std::u16string* text : {&config.ProductName, &config.CabFileName, &config.InstallFolderName,
                                     &config.DesktopPartName, &config.WelcomeTitle, &config.LanguageRegKey}) {
    RequireText(*text, kConfigTextChars, "a record's text stays within its field");
  }
  return config;
}

std::vector<SLanguageRecord> CheckLanguages(SPart table, SPart namesFile) {
  std::vector<SLanguageRecord> records;
  if (ParseLanguageTable(table.data, table.size, records)) {
    Require(4 + records.size() * kLanguageRecordSize <= table.size, "language records lie within the table");
  }
  CLanguageNames names;
  // The names file is read without its byte-order mark.
  if (namesFile.size >= 2) names.Parse(namesFile.data + 2, namesFile.size - 2);
  const CEnglishLanguageNames english;
  const std::vector<SGlyphRange> ascii = {{0x20, 0x5F}};
  for (size_t i = 0; i < records.size(); ++i) {
    const std::u16string& code = records[i].Code;
    RequireText(code, kLanguageCodeUnits, "a language code stays within its field");
    const int found = FindLanguageRecord(records, code);
    Require(found >= 0 && size_t(found) <= i && records[size_t(found)].Code == code,
            "a language is found at its first record");
    for (const std::vector<SGlyphRange>* glyphs :
         {static_cast<const std::vector<SGlyphRange>*>(nullptr), &ascii}) {
      const std::u16string text = ChooseLanguageItemText(code, names, english, glyphs);
      Require(code.empty() || !text.empty(), "no language entry is blank");
    }
  }
  return records;
}

std::vector<SOtherProduct> CheckProducts(SPart table, SPart icon) {
  std::vector<SOtherProduct> products;
  if (ParseOtherProducts(table.data, table.size, products)) {
    Require(4 + products.size() * kOtherProductRecordSize <= table.size,
            "product records lie within the table");
  }
  for (uint16_t mask : {kPlatformPocketPc, kPlatformSmartphone, kPlatformUnknown}) {
    const SOtherProducts kept = KeepProductsForDevice(products, mask);
    Require(kept.Count <= kOtherProductSlots, "at most three products are kept");
    for (uint32_t i = 0; i < kept.Count; ++i) {
      Require((kept.Slots[i].PlatformMask & mask) != 0, "a kept product runs on the device");
    }
  }
  SIconImage image;
  for (uint32_t width : {16u, 32u, 48u}) {
    if (FindIconImage(icon.data, icon.size, width, image)) {
      Require(image.offset <= icon.size && image.length <= icon.size - image.offset,
              "an icon image lies in its file");
    }
  }
  return products;
}

// Every toggle either changes nothing or leaves the toggled component's
// dependencies consistent: a checked one has all it needs checked, an
// unchecked one is needed by nothing checked.
void CheckToggles(CComponentsModel& model, SPart toggles) {
  if (model.IsEmpty()) return;
  for (size_t t = 0; t < toggles.size; ++t) {
    const size_t index = toggles.data[t] % model.GetCount();
    const std::vector<ECheckState> before = model.GetStates();
    const EToggleResult result = model.Toggle(index);
    if (result != EToggleResult::kChanged) {
      Require(model.GetStates() == before, "a refused toggle changes nothing");
      continue;
    }
    const bool checked = model.GetState(index) >= kStateChecked;
    for (size_t k = 0; k < model.GetCount(); ++k) {
      const std::vector<uint8_t>& needs = model.GetRecord(k).Dependencies;
      if (model.IsLocked(k)) Require(model.GetState(k) == before[k], "a locked component keeps its state");
      if (checked && k == index) {
        for (uint8_t d : needs) {
          if (d < model.GetCount() && !model.HasChildren(d) && d != index)
            Require(model.GetState(d) >= kStateChecked, "a checked component has what it needs");
        }
      }
      if (!checked && model.GetState(k) >= kStateChecked) {
        for (uint8_t d : needs) Require(d != index, "nothing checked needs an unchecked component");
      }
    }
  }
}

CComponentsModel CheckComponents(SPart table, SPart screenNames, SPart space, SPart sizes, SPart toggles) {
  std::vector<SComponentRecord> records;
  if (ParseComponentTable(table.data, table.size, records)) {
    Require(8 + records.size() * kComponentMinRecordSize <= table.size,
            "component records lie within the table");
  }
  std::vector<std::u16string> types;
  ParseScreenTypeNames(screenNames.data, screenNames.size, types);
  for (const std::u16string& type : types) RequireText(type, kScreenTypeNameUnits, "a screen type name fits");
  std::vector<uint32_t> values;
  const bool withSpace = ParseSpaceTable(space.data, space.size, values);
  std::vector<SScreenSize> screens;
  ParseScreenSizes(sizes.data, sizes.size, screens);
  for (size_t i = 0; i < screens.size(); ++i) {
    const int found = FindScreenType(screens, int32_t(screens[i].Width), int32_t(screens[i].Height));
    Require(found <= int(i), "a screen size finds its first type");
  }
  CComponentsModel model;
  model.Load(std::move(records), types.size(), withSpace ? &values : nullptr);
  CheckToggles(model, toggles);
  for (size_t type = 0; type < model.GetScreenTypeCount(); ++type) FormatSpaceText(model.SumSizes(type));
  return model;
}

// The arguments of a command line the way Windows programs split it
// (CommandLineToArgvW after the program name).
std::vector<std::u16string> SplitArguments(const std::u16string& line) {
  std::vector<std::u16string> args;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i == line.size()) break;
    std::u16string arg;
    bool quoted = false;
    size_t backslashes = 0;
    for (; i < line.size(); ++i) {
      const char16_t c = line[i];
      if (c == u'\\') {
        ++backslashes;
        continue;
      }
      if (c == u'"') {
        arg.append(backslashes / 2, u'\\');
        if (backslashes % 2 == 1) {
          arg += u'"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          arg += u'"';
          ++i;
        } else {
          quoted = !quoted;
        }
        backslashes = 0;
        continue;
      }
      arg.append(backslashes, u'\\');
      backslashes = 0;
      if (!quoted && (c == u' ' || c == u'\t')) break;
      arg += c;
    }
    arg.append(backslashes, u'\\');
    args.push_back(arg);
  }
  return args;
}

bool IsPlannedName(const SInstallPlan& plan, const std::u16string& name) {
  for (const SPlannedFile& file : plan.files) {
    if (JyxStrICmp(file.fileName.c_str(), name.c_str()) == 0) return true;
  }
  return false;
}

// The downloads as the download run leaves them: each file named after its
// address when that gives a safe name, items without one dropped.
std::vector<SDownloadItem> NameDownloads(std::vector<SDownloadItem> items) {
  std::vector<SDownloadItem> named;
  for (SDownloadItem& item : items) {
    std::u16string name1, name2;
    if (!GetAddressFileName(item.Address1, name1)) continue;
    if (!item.Address2.empty() && !GetAddressFileName(item.Address2, name2)) continue;
    Require(IsSafePathComponent(name1.c_str(), int(name1.size())), "a download's name is safe");
    item.LocalPath1 += name1;
    if (!item.Address2.empty()) item.LocalPath2 += name2;
    named.push_back(item);
  }
  return named;
}

void CheckPlan(const SSetupConfig& config, const CComponentsModel& components,
               const std::vector<SLanguageRecord>& languages, const std::vector<SOtherProduct>& products) {
  const std::u16string folder = u"C:\\Program Files\\AppMgr\\QOR\\";
  const std::u16string code = languages.empty() ? std::u16string() : languages[0].Code;
  SOtherProducts kept = KeepProductsForDevice(products, kPlatformPocketPc);
  for (uint32_t i = 0; i < kept.Count; ++i) kept.Slots[i].Selected = true;
  std::vector<SDownloadItem> downloads = GetComponentDownloads(folder, components);
  for (const SDownloadItem& item :
       GetProductDownloads(folder, kept, code, [] { return std::u16string(u"qvga"); })) {
    downloads.push_back(item);
  }
  downloads = NameDownloads(downloads);
  const SInstallPlan plan = MakeInstallPlan(config, components, code, &kept, &downloads);
  for (const SPlannedFile& file : plan.files) {
    Require(IsSafePathComponent(file.fileName.c_str(), int(file.fileName.size())),
            "the installation writes only plain safe names into its folder");
  }
  for (const std::u16string& ini : plan.iniFiles) {
    Require(IsPlannedName(plan, ini), "the application manager gets only files of the plan");
  }
  const std::vector<std::u16string> args = SplitArguments(MakeAppManagerParameters(folder, plan.iniFiles));
  Require(args.size() == plan.iniFiles.size(), "every ini file is one argument");
  for (size_t i = 0; i < args.size(); ++i)
    Require(args[i] == folder + plan.iniFiles[i], "an ini path reads back whole");
  const std::u16string name = config.ProductName;
  const std::vector<std::u16string> uninstall = SplitArguments(QuoteArgument(name));
  Require(uninstall.size() == 1 && uninstall[0] == name, "the product name reads back whole");
}

void CheckDigests(SPart table) {
  std::vector<SDownloadDigest> rows;
  if (!ParseDownloadDigests(table.data, table.size, rows)) return;
  for (const SDownloadDigest& row : rows) {
    Require(row.Address.size() <= kDigestAddressUnits, "a digest's address stays within its bound");
    const SDownloadDigest* found = FindDownloadDigest(rows, row.Address);
    Require(found != nullptr, "a digest is found by its own address");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Counts are checked against the bytes before anything is made for them:
  // no block outgrows the input by more than the records' own layout does.
  fuzz::CAllocationWatch watch(8 * size + (1 << 20), "a table's count is not trusted for an allocation");
  fuzz::CPartReader parts(data, size);
  const SPart config = parts.Next(), languages = parts.Next(), names = parts.Next(), products = parts.Next();
  const SPart components = parts.Next(), screenNames = parts.Next(), space = parts.Next(),
              sizes = parts.Next();
  const SPart digests = parts.Next(), icon = parts.Next(), toggles = parts.Next();
  const SSetupConfig record = CheckConfig(config);
  const std::vector<SLanguageRecord> languageRecords = CheckLanguages(languages, names);
  const std::vector<SOtherProduct> productRecords = CheckProducts(products, icon);
  const CComponentsModel model = CheckComponents(components, screenNames, space, sizes, toggles);
  CheckPlan(record, model, languageRecords, productRecords);
  CheckDigests(digests);
  return 0;
}
