#pragma once
// Helpers of the setup's GUI tests: the resource library of a profile, a
// private temporary folder for a run, the wizard's windows, and the
// program's own file.

#include <windows.h>

#include <string>
#include <vector>

namespace setup_test {

// The folder of the test program, with a final backslash.
std::wstring TestFolder();
// A Linux path from the environment (variable name) as Wine sees it.
std::wstring WinePathFromEnvironment(const wchar_t* name);

// The resource library setup_res_<profile>.dll beside the test, loaded for
// the object's life.
class CProfileResources {
 public:
  explicit CProfileResources(const wchar_t* profile);
  ~CProfileResources();
  CProfileResources(const CProfileResources&) = delete;
  CProfileResources& operator=(const CProfileResources&) = delete;
  HINSTANCE Get() const { return m_library; }

 private:
  HMODULE m_library = nullptr;
};

// Waits until no device call given up on waits for the device any more
// (a released call returns at once); false when one still does after 30
// seconds, far longer than a loaded machine takes.
bool WaitUntilNoDeviceCallGivenUp();

// RunSetup with the resources of profile and the command line after the
// program's name. A wizard that has not ended within a minute is cancelled
// (its dialogs, again and again), and the running test fails.
int RunSetupWithProfile(const wchar_t* profile, const wchar_t* arguments);

// A new empty folder that TMP and TEMP name for the object's life; the
// folder and its files are removed afterwards.
class CScopedTempFolder {
 public:
  CScopedTempFolder();
  ~CScopedTempFolder();
  CScopedTempFolder(const CScopedTempFolder&) = delete;
  CScopedTempFolder& operator=(const CScopedTempFolder&) = delete;
  const std::wstring& Path() const { return m_path; }
  // The names of the entries in the folder.
  std::vector<std::wstring> Entries() const;

 private:
  std::wstring m_path;
  std::wstring m_oldTmp;
  std::wstring m_oldTemp;
};

// The wizard sheet among this thread's windows (a dialog with the Next
// button), or null.
HWND FindThreadSheet();
// Presses the sheet's Cancel button (posted).
void CancelSheet(HWND sheet);
// The text of control id on the sheet's current page (cross-process too).
std::wstring CurrentPageText(HWND sheet, int id);
// The texts of a combo box's entries.
std::vector<std::wstring> ComboTexts(HWND combo);

// The file's bytes; false (bytes empty) when it cannot be opened.
bool ReadFileBytes(const std::wstring& path, std::string& bytes);
// The file's content as UTF-8 read from disk, with LF line ends turned
// into CR LF, as UTF-16.
std::wstring ReadSourceText(const std::wstring& path);

}  // namespace setup_test
