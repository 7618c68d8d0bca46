#pragma once
// Helpers of the GUI tests of the uninstaller and of the uninstall entry
// the installation writes: the entry of the test builds' product, the
// uninstaller started as its own process with its boxes answered, and the
// removals it asks the system to make at its next start.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace setup_test {

// The uninstall entry of the test builds' product "QOR Test".
std::wstring ProductEntryKey();
// The uninstaller as the build makes it (FILE 115 of every build).
std::wstring UninstallerProgram();

// Whether something is at path.
bool Exists(const std::wstring& path);
// Writes a new file at path holding text; false when one is there.
bool WriteTextFile(const std::wstring& path, const std::string& text);
// The text value name of the product's entry, empty when it is missing.
std::wstring ReadEntryValue(const wchar_t* name);

// Writes the product's uninstall entry as given (the key made afresh); a
// null value is left out.
void WriteEntry(const wchar_t* location, const wchar_t* command, const std::vector<std::wstring>& files);
// The names of the entry's InstalledFiles.
std::vector<std::wstring> EntryFiles();

// Starts the uninstaller with commandLine, answers its first message box
// with button and every later one with OK (texts: the boxes' texts, in
// order) and gives its exit code (99 when it did not end within two
// minutes, far longer than a run takes on a loaded machine; it is ended
// then).
DWORD RunUninstaller(std::wstring commandLine, int button, std::vector<std::wstring>& texts);
// As above; text gets the first box's text.
DWORD RunUninstaller(const std::wstring& commandLine, int button, std::wstring& text);

// The system's operations at its next start (PendingFileRenameOperations),
// in order: pairs of a path and its new one, empty for a removal.
using PendingOperations = std::vector<std::pair<std::wstring, std::wstring>>;
PendingOperations ReadPendingOperations();
// Makes operations the list (none: the list removed).
void WritePendingOperations(const PendingOperations& operations);

// The system's next start as Wine plays it (wineboot -r: every operation
// the prefix lists for it is made, so only in a prefix of the test's
// own); wineboot's exit code (99 when it did not end within 20 seconds).
DWORD PlayRestart();

// The removals the system is asked to make at its next start
// (PendingFileRenameOperations: pairs of a path and its new one, empty
// for a removal), saved when made and put back when destroyed, since
// they are the prefix's, machine-wide.
class CPendingRemovals {
 public:
  CPendingRemovals();
  ~CPendingRemovals();
  CPendingRemovals(const CPendingRemovals&) = delete;
  CPendingRemovals& operator=(const CPendingRemovals&) = delete;

  // The paths asked to be removed since this was made, in order, without
  // their \??\ prefix.
  std::vector<std::wstring> Added() const;

 private:
  std::vector<wchar_t> m_saved;
  bool m_had = false;
};

}  // namespace setup_test
