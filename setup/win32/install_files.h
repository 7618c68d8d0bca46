#pragma once
// Writing the plan's files (install_plan.h) into the installation folder,
// and taking back what this run did there when the installation fails.
// The build's files are written from its resources; a file of that name
// that stands there (an earlier installation's) is first kept aside in the
// run's own folder, put back when the run takes back its work, and dropped
// when every file was written, so that a run that fails midway leaves an
// earlier installation as its entry describes it. The downloaded files
// wait in the run's own folder and are moved in: a file of that name (or
// short name) with the same bytes counts as in place and is left as it
// is; one that the earlier installation's entry lists (an earlier
// download of the item) is replaced as the build's files are; any other
// stays as it is and stops that item alone (told, counted as a chosen
// item not installed), with the files of it already moved in taken out
// again and the earlier ones it replaced put back. Install thread.

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "setup/install_plan.h"

class CInstallFiles {
 public:
  // folder: the installation folder, with its final backslash; made:
  // whether this run made it (a failure then removes it when empty);
  // earlier: the names the uninstall entry of the installation there
  // lists (ReadUninstallEntryFiles), which downloads may replace.
  CInstallFiles(std::wstring folder, bool made, std::vector<std::u16string> earlier = {});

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
  enum class EPlaced { kMoved, kAlreadyThere, kReplaced, kClash, kFailed };
  // Moves a downloaded file into place (writing a fallback ini first). An
  // earlier file there that the entry lists is kept aside first; kept
  // gets where it waits (also when the move then fails), else is empty.
  EPlaced Place(const SPlannedFile& file, const std::wstring& target, std::wstring& kept);
  // Whether the entry of the earlier installation lists name (without
  // regard to case).
  bool IsEarlierFile(const std::u16string& name) const;
  // Stops the download item of file: told, counted, its files moved in
  // so far taken out and the earlier ones they replaced put back.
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

  // Deletes file when this run made it, else puts back the earlier file
  // it replaced; the paths that fail are added to notRemoved or
  // notRestored.
  static void TakeBack(const SWritten& file, std::vector<std::wstring>& notRemoved,
                       std::vector<std::wstring>& notRestored);

  std::wstring m_folder;
  bool m_folderMade = false;
  std::vector<std::u16string> m_earlier;
  std::vector<SWritten> m_files;
  std::set<size_t> m_dropped;            // download items stopped
  std::set<std::u16string> m_droppedNames;  // their files' names
};
