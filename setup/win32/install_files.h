#pragma once
// Writing the plan's files (install_plan.h) into the installation folder,
// and taking back what this run did there when the installation fails.
// The build's files are written from its resources; a file of that name
// that stands there (an earlier installation's) is first kept aside in the
// run's own folder, put back when the run takes back its work, and dropped
// when every file was written, so that a run that fails midway leaves an
// earlier installation as its entry describes it. The downloaded files
// wait in the run's own folder and are moved in, never over a file that
// stands there: a file of that name (or short name) with the same bytes
// counts as in place and is left as it is; any other stops that item
// alone (told, counted as a chosen item not installed), with the files of
// it already moved in taken out again. Install thread.

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "setup/install_plan.h"

class CInstallFiles {
 public:
  // folder: the installation folder, with its final backslash; made:
  // whether this run made it (a failure then removes it when empty).
  CInstallFiles(std::wstring folder, bool made);

  // Writes every file of plan in order (oldService: the packages get the
  // header fix-up), each earlier file it replaces kept aside first. True
  // when every file of the build was written: the earlier files kept aside
  // are dropped then. False, with the user told, when a file of the build
  // cannot be written, or an earlier file there cannot be kept aside
  // (which is then not replaced); Undo then takes back what was done.
  bool Write(const SInstallPlan& plan, bool oldService);
  // After a Write that failed: deletes the files this run made in the
  // folder, puts back the earlier ones it replaced (an earlier
  // installation's entry names them), then removes the folder when this
  // run made it and it is empty. Files that cannot be deleted are named in
  // one box; earlier files that cannot be put back are named in another,
  // with the folder where they stay (RetainReplacedFiles: the run's end
  // leaves them).
  void Undo();

  // The names of the files in place, in order, for the uninstall entry.
  std::vector<std::u16string> GetWritten() const;
  // plan's ini files without those of the items stopped.
  std::vector<std::u16string> GetIniFiles(const SInstallPlan& plan) const;

 private:
  enum class EPlaced { kMoved, kAlreadyThere, kClash, kFailed };
  // Moves a downloaded file into place (writing a fallback ini first).
  EPlaced Place(const SPlannedFile& file, const std::wstring& target);
  // Stops the download item of file: told, counted, its files moved in
  // so far taken out.
  void DropDownload(const SPlannedFile& file, EPlaced why);
  // Writes a file of the build at path, an earlier file there kept aside
  // first; false (told) when it cannot be kept aside or the file cannot be
  // written. The file is listed (to be taken back) from its first byte on.
  bool WriteBuildFile(const SPlannedFile& file, const std::wstring& path, bool oldService);

  struct SWritten {
    std::u16string name;
    std::wstring path;
    bool made = false;  // no file stood there before
    size_t download = kNoDownload;
    std::wstring kept;  // where the earlier file that stood there waits; empty for none
  };

  std::wstring m_folder;
  bool m_folderMade = false;
  std::vector<SWritten> m_files;
  std::set<size_t> m_dropped;            // download items stopped
  std::set<std::u16string> m_droppedNames;  // their files' names
};
