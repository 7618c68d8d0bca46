#pragma once
// The Windows Mobile installation through the CE application manager
// (install thread, any thread but the user-interface one): the manager is
// found through its App Paths key, the installation folder is made beside
// it, the plan's files (install_plan.h) are written there, the device's
// registry values are written over the Remote API, the uninstall entry is
// recorded, and the manager is run with the ini files and waited for (an
// exit code other than 0 is told and counts as not installed).
//
// Every failure that stops the installation is told to the user in a
// message box without an owner before the function returns false. A file
// that cannot be written takes back every file this run made in the
// folder (and the folder it made); once the uninstall entry is written, it
// names them all. Once written, they are taken off the system's list of
// deletions at its next start (pending_deletions.h): an uninstallation
// before may have left them there. A plan with refused names of the build's own
// (install_plan.h) stops it before anything is written; downloaded items
// with refused names, or that cannot be moved into the folder
// (install_files.h), are left out alone, told and counted. The downloads
// not moved in stay in the run's own folder, which goes at the run's end.

#include <windows.h>

#include <string>
#include <vector>

#include "setup/install_outcome.h"
#include "setup/install_plan.h"
#include "setup/win32/device_calls.h"
#include "setup/wizard_choices.h"

// Told (translated) with the system's error code after a folder that
// cannot be made.
inline constexpr char16_t kErrorCodeText[] = u"GetLastError() returned 0x%08X";

// The App Paths key of the application manager.
inline constexpr wchar_t kAppManagerKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAPPMGR.EXE";
// The key under which the uninstall entry is made, one subkey per product.
inline constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Values of the uninstall entry besides DisplayName and UninstallString:
// the folder (with a final backslash) and the file names written there,
// which the uninstaller removes.
inline constexpr wchar_t kUninstallFolderValue[] = L"InstallLocation";
inline constexpr wchar_t kUninstallFilesValue[] = L"InstalledFiles";

// The manager's full path from its App Paths key (opened for reading
// only); false when the key or its value is missing or empty.
bool ReadAppManagerPath(std::wstring& path);

// Makes the installation folder name (a single safe file name) beside the
// manager at path manager, or takes the folder already there; folder gets
// it with a final backslash, and made (when given) whether it was made now.
// False when manager has no folder part, name is not a safe file name, or
// the folder cannot be made (something other than a folder standing there
// counts so); error then gets the system's error code (0 for a bad path or
// name) and folder is empty.
bool MakeInstallFolder(const std::wstring& manager, const std::u16string& name, std::wstring& folder,
                       DWORD& error, bool* made = nullptr);

// Records the uninstall entry of the product (HKLM kUninstallKey, a subkey
// named ProductName): DisplayName, the uninstaller's command
// (MakeUninstallCommand), the folder (with a final backslash) and the
// names of the files written there. When the entry there is already this
// product's for the same folder and command (a reinstallation), the files
// it lists stay listed beside files (MergeInstalledFiles), so that the
// uninstaller removes what every run put there; an entry for another
// folder is replaced. False, after telling the user, when it cannot be
// written (a value may then have been written and another not).
bool RegisterUninstall(const std::wstring& folder, const std::vector<std::u16string>& files);
// The files the product's uninstall entry lists, when it is this
// product's entry for folder (with its final backslash) and its
// uninstaller, as RegisterUninstall writes it: what an earlier
// installation there wrote. None when the entry is missing, when a value
// is missing or of another type, or when it names another folder or
// uninstaller.
std::vector<std::u16string> ReadUninstallEntryFiles(const std::wstring& folder);

// Installs choices onto the device; languageCode is the code to write
// there (empty for none); desktopPart: the desktop part was installed (its
// installer then records the uninstall entry, not this). How it ended:
// wentThrough when every step did (the device's settings may have been
// skipped by the user) and the manager ended with exit code 0; chosen
// components the build's tables leave without a way to install them, and
// ticked products that carry no package and name no download, are told
// (a box for each kind), left out and counted; an uninstall entry that
// could not be written, and written files left to be deleted at the
// system's next start, are told and marked.
SDeviceInstallEnd InstallToDevice(const SWizardChoices& choices, const std::u16string& languageCode,
                                  bool desktopPart);

// Writes an application-manager ini file for one package: section
// "CEAppManager" with Version 1.0 and Component name, section name with
// Description, Uninstall and CabFiles. An existing file is replaced.
bool WriteCeAppMgrIni(const std::wstring& path, const std::u16string& name, const std::u16string& packageName);

// Writes values in order into the device's registry, each under its own
// key (setup/device_registry.h), as one device call (device_calls.h) of
// the calling worker: within the connection's limit and then the answer's.
// kAnswered: notWritten gets the values the device refused (their key or
// the value itself), in order; empty when all were written. kNoAnswer: the
// device stopped answering (or had not answered an earlier call), and
// notWritten gets every value not known to be written, in order: those it
// refused, the one it did not answer, and those not reached. kNoDevice
// when RAPI.dll or the device cannot be reached: notWritten is empty.
EDeviceReply WriteDeviceRegistry(const std::vector<CDeviceRegValue>& values,
                                 std::vector<CDeviceRegValue>& notWritten);
// As WriteDeviceRegistry, asking the user on each failure: to connect the
// device when it cannot be reached, or, naming them, about the values it
// refused or did not answer for. Retry tries again (only the values not
// written when some were), Cancel gives false (the installation goes on
// without them). False at once for no values.
bool WriteDeviceRegistryWithRetry(const std::vector<CDeviceRegValue>& values);
