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

bool WriteBuildFile(const SPlannedFile& file, const std::wstring& path, bool oldService) {
  if (file.iniFallback && (file.resourceId == 0 || !HasFileResource(file.resourceId)))
    return WriteCeAppMgrIni(path, file.iniComponent, file.iniPackage);
  return ExtractFileResource(file.resourceId, path, file.package && oldService ? CheckCabHeader : nullptr);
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
  for (auto it = m_files.begin(); it != m_files.end();) {
    if (it->download != file.download) {
      ++it;
      continue;
    }
    if (it->made) DeleteFileW(it->path.c_str());
    m_droppedNames.insert(it->name);
    it = m_files.erase(it);
  }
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
        m_files.push_back(SWritten{file.fileName, path, placed == EPlaced::kMoved, file.download});
      else
        DropDownload(file, placed);
      continue;
    }
    const bool stood = Exists(path);
    if (!WriteBuildFile(file, path, oldService)) {
      // One that stood there may be half written now: an earlier
      // installation's entry names it still.
      if (!stood) DeleteFileW(path.c_str());
      ShowSetupMessage(nullptr, FormatText(LoadSetupString(IDS_INSTALL_WRITE_FAILED).c_str(), U(path.c_str())),
                       MB_ICONERROR);
      return false;
    }
    m_files.push_back(SWritten{file.fileName, path, !stood, kNoDownload});
  }
  return true;
}

void CInstallFiles::Undo() {
  for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) {
    if (it->made) DeleteFileW(it->path.c_str());
  }
  m_files.clear();
  if (m_folderMade) RemoveDirectoryW(m_folder.c_str());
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
