// Writing the installation's files.

#include "setup/win32/install_files.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/sys/win32/wide.h"
#include "resources/setup/strings.h"
#include "setup/setup_state.h"
#include "setup/setup_text.h"
#include "setup/win32/install_device.h"
#include "setup/win32/run_folder.h"
#include "setup/win32/setup_resources.h"

namespace {

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether the files at a and b hold the same bytes (both readable).
bool HaveSameBytes(const std::wstring& a, const std::wstring& b) {
  HANDLE first = CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE second = CreateFileW(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER firstSize{};
  LARGE_INTEGER secondSize{};
  bool same = first != INVALID_HANDLE_VALUE && second != INVALID_HANDLE_VALUE &&
              GetFileSizeEx(first, &firstSize) && GetFileSizeEx(second, &secondSize) &&
              firstSize.QuadPart == secondSize.QuadPart;
  std::vector<char> firstBytes(65536);
  std::vector<char> secondBytes(65536);
  while (same) {
    DWORD firstRead = 0;
    DWORD secondRead = 0;
    same = ReadFile(first, firstBytes.data(), DWORD(firstBytes.size()), &firstRead, nullptr) &&
           ReadFile(second, secondBytes.data(), DWORD(secondBytes.size()), &secondRead, nullptr) &&
           firstRead == secondRead && std::equal(firstBytes.begin(), firstBytes.begin() + firstRead, secondBytes.begin());
    if (firstRead == 0) break;
  }
  if (first != INVALID_HANDLE_VALUE) CloseHandle(first);
  if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
  return same;
}

bool WriteFromBuild(const SPlannedFile& file, const std::wstring& path, bool oldService) {
  if (file.iniFallback && (file.resourceId == 0 || !HasFileResource(file.resourceId)))
    return WriteCeAppMgrIni(path, file.iniComponent, file.iniPackage);
  return ExtractFileResource(file.resourceId, path, file.package && oldService ? CheckCabHeader : nullptr);
}

constexpr DWORD kMoveFlags = MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// Moves the earlier file at path into "Replaced\" of the run's own folder
// (names of the plan are one file name each and never the same twice);
// kept gets where it is now. False when it cannot be moved there.
bool KeepAside(const std::wstring& path, const std::u16string& name, std::wstring& kept) {
  kept.clear();
  std::wstring run;
  if (!GetSetupRunFolder(run)) return false;
  const std::wstring folder = run + L"Replaced\\";
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  const std::wstring target = folder + W(name.c_str());
  if (!MoveFileExW(path.c_str(), target.c_str(), kMoveFlags)) return false;
  kept = target;
  return true;
}

// One line per path.
std::u16string PathList(const std::vector<std::wstring>& paths) {
  std::u16string list;
  for (const std::wstring& path : paths) list += (list.empty() ? u"" : u"\n") + Utf16(path);
  return list;
}

// Files of this run that stay in the installation folder although no
// uninstall entry will name them: the user must know to remove them.
void TellNotRemoved(const std::vector<std::wstring>& paths) {
  if (paths.empty()) return;
  ShowSetupMessage(
      nullptr, FormatText(LoadSetupString(IDS_INSTALL_FILES_NOT_REMOVED).c_str(), PathList(paths).c_str()),
      MB_ICONERROR);
}

void TellNotWritten(const std::wstring& path) {
  ShowSetupMessage(nullptr, FormatText(LoadSetupString(IDS_INSTALL_WRITE_FAILED).c_str(), U(path.c_str())),
                   MB_ICONERROR);
}

}  // namespace

CInstallFiles::CInstallFiles(std::wstring folder, bool made) : m_folder(std::move(folder)), m_folderMade(made) {}

CInstallFiles::EPlaced CInstallFiles::Place(const SPlannedFile& file, const std::wstring& target) {
  const std::wstring source = W(file.source.c_str());
  if (file.iniFallback && !WriteCeAppMgrIni(source, file.iniComponent, file.iniPackage)) return EPlaced::kFailed;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name, or a
  // short name, is taken: the file standing there is never touched.
  if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
    return EPlaced::kMoved;
  if (!Exists(target)) return EPlaced::kFailed;
  // An earlier installation's copy of this very file is as good as it.
  return HaveSameBytes(target, source) ? EPlaced::kAlreadyThere : EPlaced::kClash;
}

void CInstallFiles::DropDownload(const SPlannedFile& file, EPlaced why) {
  m_dropped.insert(file.download);
  std::vector<std::wstring> notRemoved;
  for (auto it = m_files.begin(); it != m_files.end();) {
    if (it->download != file.download) {
      ++it;
      continue;
    }
    if (it->made && !DeleteFileW(it->path.c_str())) notRemoved.push_back(it->path);
    m_droppedNames.insert(it->name);
    it = m_files.erase(it);
  }
  TellNotRemoved(notRemoved);
  m_droppedNames.insert(file.fileName);
  ++GetSetupState().ChoicesNotInstalled;
  const UINT id = why == EPlaced::kClash ? IDS_DOWNLOAD_NAME_IN_FOLDER : IDS_DOWNLOAD_NOT_PLACED;
  ShowSetupMessage(nullptr, FormatText(LoadSetupString(id).c_str(), file.fileName.c_str()), MB_ICONWARNING);
}

bool CInstallFiles::Write(const SInstallPlan& plan, bool oldService) {
  for (const SPlannedFile& file : plan.files) {
    const std::wstring path = m_folder + W(file.fileName.c_str());
    if (file.downloaded) {
      if (m_dropped.count(file.download)) {
        m_droppedNames.insert(file.fileName);
        continue;
      }
      const EPlaced placed = Place(file, path);
      if (placed == EPlaced::kMoved || placed == EPlaced::kAlreadyThere)
        m_files.push_back(SWritten{file.fileName, path, placed == EPlaced::kMoved, file.download, {}});
      else
        DropDownload(file, placed);
      continue;
    }
    if (!WriteBuildFile(file, path, oldService)) return false;
  }
  // Everything is in place: the earlier files are no longer needed.
  for (SWritten& written : m_files) {
    if (!written.kept.empty()) DeleteFileW(written.kept.c_str());
    written.kept.clear();
  }
  return true;
}

bool CInstallFiles::WriteBuildFile(const SPlannedFile& file, const std::wstring& path, bool oldService) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A folder of that name is no earlier file: it stays, and the write fails.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    TellNotWritten(path);
    return false;
  }
  SWritten written{file.fileName, path, attributes == INVALID_FILE_ATTRIBUTES, kNoDownload, {}};
  // An earlier file that could not be put back must not be replaced.
  if (!written.made && !KeepAside(path, file.fileName, written.kept)) {
    TellNotWritten(path);
    return false;
  }
  // Listed before it is written, so that a half-written file is taken back too.
  m_files.push_back(written);
  if (WriteFromBuild(file, path, oldService)) return true;
  TellNotWritten(path);
  return false;
}

void CInstallFiles::Undo() {
  std::vector<std::wstring> notRemoved;
  std::vector<std::wstring> notRestored;
  for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) {
    if (it->made) {
      if (!DeleteFileW(it->path.c_str())) notRemoved.push_back(it->path);
    } else if (!it->kept.empty() && !MoveFileExW(it->kept.c_str(), it->path.c_str(), kMoveFlags)) {
      notRestored.push_back(it->path);
    }
  }
  m_files.clear();
  if (m_folderMade) RemoveDirectoryW(m_folder.c_str());
  TellNotRemoved(notRemoved);
  if (notRestored.empty()) return;
  // The earlier files stay where they were kept aside, which the run's end
  // then leaves in place, and the user is told where they are.
  std::wstring run;
  GetSetupRunFolder(run);
  RetainReplacedFiles();
  ShowSetupMessage(nullptr,
                   FormatText(LoadSetupString(IDS_EARLIER_FILES_NOT_RESTORED).c_str(),
                              PathList(notRestored).c_str(), Utf16(run + L"Replaced").c_str()),
                   MB_ICONERROR);
}

std::vector<std::u16string> CInstallFiles::GetWritten() const {
  std::vector<std::u16string> names;
  for (const SWritten& file : m_files) names.push_back(file.name);
  return names;
}

std::vector<std::u16string> CInstallFiles::GetIniFiles(const SInstallPlan& plan) const {
  std::vector<std::u16string> inis;
  for (const std::u16string& ini : plan.iniFiles) {
    if (!m_droppedNames.count(ini)) inis.push_back(ini);
  }
  return inis;
}
