#pragma once
// Keeping what the installation wrote when Windows next starts. An
// uninstaller that ran before cannot delete its own program while it runs
// and asks the system to delete it, and its emptied folder, at its next
// start (setup/pending_renames.h); a setup run before that start writes
// the same files into the same folder, which would then lose them, the
// uninstaller with them. Install thread.

#include <string>
#include <vector>

// The list of operations at the system's next start (HKLM, the value
// kPendingRenamesValue under kSessionManagerKey).
inline constexpr wchar_t kSessionManagerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr wchar_t kPendingRenamesValue[] = L"PendingFileRenameOperations";

// Takes the deletions of the files names (the written files, relative to
// folder), of the folders between them and folder, and of folder itself
// (with its final backslash) out of that list, whatever their spelling
// there (case, the NT prefix, short names); nothing else in the list is
// touched, and a list left without pairs is removed. True when none of
// them is left to be deleted (also when nothing was listed); false, after
// telling the user, when the list cannot be read or written back (the
// files may then go at the next start).
bool KeepWrittenFilesAtRestart(const std::wstring& folder, const std::vector<std::u16string>& names);
