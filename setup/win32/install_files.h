#pragma once
// Writing the plan's files (install_plan.h) into the installation folder,
// and taking back what this run made there when the installation fails.
// The build's files are written from its resources. The downloaded files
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
  // header fix-up). False, with the user told, when a file of the build
  // cannot be written (one that did not stand there is deleted); the rest
  // is taken back by Undo.
  bool Write(const SInstallPlan& plan, bool oldService);
  // Deletes the files this run made in the folder (not those it replaced:
  // an earlier installation's entry names them), then the folder when
  // this run made it and it is empty.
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

  struct SWritten {
    std::u16string name;
    std::wstring path;
    bool made = false;  // no file stood there before
    size_t download = kNoDownload;
  };

  std::wstring m_folder;
  bool m_folderMade = false;
  std::vector<SWritten> m_files;
  std::set<size_t> m_dropped;            // download items stopped
  std::set<std::u16string> m_droppedNames;  // their files' names
};
