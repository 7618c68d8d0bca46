#pragma once
// What the Windows Mobile installation does, decided before anything is
// written: the files it puts into the installation folder beside the
// application manager (FILE resources, or an application-manager ini file
// written when the build carries none), the ini files it hands to the
// application manager in order, and the values it writes into the
// device's registry. Also the command lines it builds: the application
// manager's parameters, the desktop-part installer's and the uninstall
// command. Plain data; the Win32 side (win32/install_device.h) carries it
// out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "setup/components_model.h"
#include "setup/download_list.h"
#include "setup/products_table.h"
#include "setup/setup_config.h"

// Predefined device keys as the Remote API takes them.
inline constexpr uint32_t kDeviceClassesRoot = 0x80000000;
inline constexpr uint32_t kDeviceCurrentUser = 0x80000001;
inline constexpr uint32_t kDeviceLocalMachine = 0x80000002;
inline constexpr uint32_t kDeviceUsers = 0x80000003;

// One value to write into the device's registry.
struct CDeviceRegValue {
  uint32_t root = 0;  // a predefined key above; 0 (unknown) the device refuses
  std::u16string key;
  std::u16string valueName;
  uint32_t type = 4;  // 1 REG_SZ, 4 REG_DWORD
  uint32_t dword = 0;
  std::u16string text;
  // Bytes of the value: 4 for a DWORD, the text with its NUL for a string.
  uint32_t GetSize() const { return type == 4 ? 4 : uint32_t((text.size() + 1) * 2); }
};

inline constexpr size_t kNoDownload = static_cast<size_t>(-1);

// One file of the installation folder.
struct SPlannedFile {
  uint32_t resourceId = 0;  // the FILE resource written there
  std::u16string fileName;  // a plain name, checked safe
  bool package = false;     // a CAB: its header may need the fix-up
  // For an ini file: when the build lacks its resource, an ini file is
  // written for this component and package in its place.
  bool iniFallback = false;
  std::u16string iniComponent;
  std::u16string iniPackage;
  // A file of a downloaded item (resourceId 0): it waits at source in the
  // run's own folder (an ini file with iniFallback is written there first)
  // and is moved into the installation folder, never over a file there
  // that the earlier installation's uninstall entry does not list.
  bool downloaded = false;
  std::u16string source{};
  size_t download = kNoDownload;  // the item of the download list it belongs to
};

// The name of a download item refused by the plan, and why it was.
struct SRefusedDownload {
  size_t item = 0;                   // its index in the download list
  std::vector<std::u16string> names;  // its names that may not be used
};

struct SInstallPlan {
  std::vector<SPlannedFile> files;          // in the order they are written
  std::vector<std::u16string> iniFiles;     // file names, in the application manager's order
  std::vector<CDeviceRegValue> registry;    // in order
  // Names of the build's own files that are unsafe as one file name of the
  // folder or clash with another of its files: when any is listed, nothing
  // may be installed (the files above are what would be written without
  // them).
  std::vector<std::u16string> refused;
  // Downloaded items whose names are unsafe or clash with a file of the
  // plan: each is left out alone, and the rest is installed.
  std::vector<SRefusedDownload> refusedDownloads;
  // Names of checked (or fixed) components the build's tables leave
  // without a way to install them: a package without its ini file or the
  // reverse (unless the component is downloaded), a device switch without
  // its value name or path, or whose path SplitDeviceRegistryPath cannot
  // split. They are left out (what else they give, such as a usable
  // switch, stays); the user is to be told, and they count as chosen but
  // not installed.
  std::vector<std::u16string> leftOut;
  // Names of ticked products that neither carry a package nor name a
  // download address, so that nothing could install them: left out, to be
  // told, and counted as chosen but not installed.
  std::vector<std::u16string> productsLeftOut;
};

// The device package's file name: CabFileName when it holds ".cab" in any
// case, else CabFileName + ".arm.cab".
std::u16string GetPackageName(const std::u16string& cabFileName);

// Splits a component's device registry path "ROOT\key" at its first
// backslash: ROOT is "HKCR", "HKCU", "HKLM" or "HKU" (any case); any other
// name gives root 0. False (nothing to write) for a path without a
// backslash or with an empty key.
bool SplitDeviceRegistryPath(const std::u16string& path, uint32_t& root, std::u16string& key);

// The last component of path (after its last backslash or slash).
std::u16string GetFileNamePart(const std::u16string& path);

// The plan for one installation. languageCode: the code to write to the
// device, empty for none; products: the products page's kept products, or
// null; downloads: the items the download left (their files wait in the
// run's own folder, at their local paths), or null. A file of the build
// whose name is unsafe as one file name of the folder (foundation's
// IsSafePathComponent) or is already another file's of the plan (without
// regard to case) is listed in refused and left out, with the package or
// ini file it comes with. A downloaded item whose package or ini name is
// unsafe, in the short-name form (download_list.h) or another file's of the
// plan (the build's files, the components' too, and the earlier items') is
// listed in refusedDownloads and left out. A downloaded item without an ini
// file gets one written (iniFallback) named after its package, beside it.
// A chosen component that cannot be installed is listed in leftOut, a
// ticked product that cannot in productsLeftOut.
SInstallPlan MakeInstallPlan(const SSetupConfig& config, const CComponentsModel& components,
                             const std::u16string& languageCode, const SOtherProducts* products,
                             const std::vector<SDownloadItem>* downloads = nullptr);

// The chosen items that a Symbian phone cannot take, since only the
// build's package goes there: the names of the checked (or fixed)
// components that are not downloaded and give a package, an ini file or a
// device switch, then of the ticked products (products null: none) that
// are not downloaded. The downloaded ones are the download list's, which
// tells them itself.
std::vector<std::u16string> GetChoicesNotForPhone(const CComponentsModel& components,
                                                  const SOtherProducts* products);

// Fixes the cabinet-size field of a package written for an old
// synchronisation service: for a cabinet ("MSCF", more than 40 bytes) with
// the reserved-area flag and neither the previous- nor next-cabinet flag,
// whose size field differs from size, the field becomes size. Anything
// else is left as it stands.
void CheckCabHeader(uint8_t* bytes, size_t size);

// text as one argument that CommandLineToArgvW reads back whole: in double
// quotes, backslashes before a quote (and before the closing quote)
// doubled, quotes escaped.
std::u16string QuoteArgument(const std::u16string& text);

// The application manager's parameters: each ini path quoted, each
// followed by one blank.
std::u16string MakeAppManagerParameters(const std::u16string& folder, const std::vector<std::u16string>& iniFiles);

// The desktop-part installer's command line: the installer's path,
// "/install", "/path:" with the folder, then "/addtodesktop" and
// "/addtostartmenu" when chosen. The path and the folder are quoted
// whole, so that a folder ending in a backslash keeps its closing quote.
std::u16string MakeDesktopInstallerCommand(const std::u16string& installer, const std::u16string& folder,
                                           bool desktopShortcut, bool startMenu);

// The uninstall entry's command: the uninstaller (folder + "Uninstall.exe")
// and the product name, each quoted.
std::u16string MakeUninstallCommand(const std::u16string& folder, const std::u16string& productName);

// The files an uninstall entry names when it is written again for the
// folder an earlier entry of the product named (a reinstallation): the
// earlier names that are safe as one file name of the folder, then those
// of now that are not among them (without regard to case), each once, in
// that order. Files of an earlier run's components or downloads stay
// listed, so that the uninstaller removes them too.
std::vector<std::u16string> MergeInstalledFiles(const std::vector<std::u16string>& earlier,
                                                const std::vector<std::u16string>& now);
