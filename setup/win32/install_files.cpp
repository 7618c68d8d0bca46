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
// Without MOVEFILE_REPLACE_EXISTING the move fails when the name, or a
// short name, is taken: the file standing there is never touched.
constexpr DWORD kPlaceFlags = MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;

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

// Earlier files that could not be put back stay where they were kept
// aside, which the run's end then leaves in place, and the user is told
// where they are.
void TellNotRestored(const std::vector<std::wstring>& paths) {
  if (paths.empty()) return;
  std::wstring run;
  GetSetupRunFolder(run);
  RetainReplacedFiles();
  ShowSetupMessage(nullptr,
                   FormatText(LoadSetupString(IDS_EARLIER_FILES_NOT_RESTORED).c_str(),
                              PathList(paths).c_str(), Utf16(run + L"Replaced").c_str()),
                   MB_ICONERROR);
}

bool SameName(const std::u16string& a, const std::u16string& b) {
  return CompareStringOrdinal(W(a.c_str()), int(a.size()), W(b.c_str()), int(b.size()), TRUE) == CSTR_EQUAL;
}

void TellNotWritten(const std::wstring& path) {
  ShowSetupMessage(nullptr, FormatText(LoadSetupString(IDS_INSTALL_WRITE_FAILED).c_str(), U(path.c_str())),
                   MB_ICONERROR);
}

}  // namespace

CInstallFiles::CInstallFiles(std::wstring folder, bool made, std::vector<std::u16string> earlier)
    : m_folder(std::move(folder)), m_folderMade(made), m_earlier(std::move(earlier)) {}

bool CInstallFiles::IsEarlierFile(const std::u16string& name) const {
  return std::any_of(m_earlier.begin(), m_earlier.end(),
                     [&name](const std::u16string& listed) { return SameName(listed, name); });
}

CInstallFiles::EPlaced CInstallFiles::Place(const SPlannedFile& file, const std::wstring& target,
                                            std::wstring& kept) {
  kept.clear();
  const std::wstring source = W(file.source.c_str());
  if (file.iniFallback && !WriteCeAppMgrIni(source, file.iniComponent, file.iniPackage)) return EPlaced::kFailed;
  if (MoveFileExW(source.c_str(), target.c_str(), kPlaceFlags)) return EPlaced::kMoved;
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return EPlaced::kFailed;
  // An earlier installation's copy of this very file is as good as it.
  if (HaveSameBytes(target, source)) return EPlaced::kAlreadyThere;
  // Only a file the earlier installation wrote there is replaced: a
  // folder, or a file it does not list, is another program's.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || !IsEarlierFile(file.fileName)) return EPlaced::kClash;
  if (!KeepAside(target, file.fileName, kept)) return EPlaced::kFailed;
  return MoveFileExW(source.c_str(), target.c_str(), kPlaceFlags) ? EPlaced::kReplaced : EPlaced::kFailed;
}

void CInstallFiles::TakeBack(const SWritten& file, std::vector<std::wstring>& notRemoved,
                             std::vector<std::wstring>& notRestored) {
  if (file.made) {
    if (!DeleteFileW(file.path.c_str())) notRemoved.push_back(file.path);
  } else if (!file.kept.empty() && !MoveFileExW(file.kept.c_str(), file.path.c_str(), kMoveFlags)) {
    notRestored.push_back(file.path);
  }
}

void CInstallFiles::DropDownload(const SPlannedFile& file, EPlaced why) {
  m_dropped.insert(file.download);
  std::vector<std::wstring> notRemoved;
  std::vector<std::wstring> notRestored;
  for (auto it = m_files.begin(); it != m_files.end();) {
    if (it->download != file.download) {
      ++it;
      continue;
    }
    TakeBack(*it, notRemoved, notRestored);
    m_droppedNames.insert(it->name);
    it = m_files.erase(it);
  }
  TellNotRemoved(notRemoved);
  TellNotRestored(notRestored);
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
      std::wstring kept;
      const EPlaced placed = Place(file, path, kept);
      const bool inPlace =
          placed == EPlaced::kMoved || placed == EPlaced::kAlreadyThere || placed == EPlaced::kReplaced;
      // An earlier file kept aside is listed even when the move failed,
      // so that it is put back with its item or with the run.
      if (inPlace || !kept.empty())
        m_files.push_back(SWritten{file.fileName, path, placed == EPlaced::kMoved, file.download, kept});
      if (!inPlace) DropDownload(file, placed);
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
  for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) TakeBack(*it, notRemoved, notRestored);
  m_files.clear();
  if (m_folderMade) RemoveDirectoryW(m_folder.c_str());
  TellNotRemoved(notRemoved);
  TellNotRestored(notRestored);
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
