#pragma once
// The folder that holds single files taken out of a backup to be opened
// with their registered program. Each viewer process has its own, so that
// one viewer emptying its folder never takes away a file another viewer is
// showing.

#include <cstdint>

#include "foundation/string.h"

// systemTemp\temp_167A4487CF41403693B393D6F2CA68DF_<process id in hex>;
// empty when systemTemp is empty.
CString MakeViewTempFolderPath(const CString& systemTemp, uint32_t processId);

// Deletes every file directly inside folder (made writable first; subfolders
// are not entered) and then the folder itself when it is empty. Nothing for
// an empty path or a missing folder.
void DeleteViewTempFolder(const CString& folder);

// The process id that name (a folder name alone) carries when it is a
// viewer's folder of viewed files ("temp_167A4487CF41403693B393D6F2CA68DF_"
// and eight hexadecimal digits); false for any other name.
bool ParseViewTempFolderName(const CString& name, uint32_t* processId);

// Whether a process with this id runs now; when in doubt (the process
// exists but may not be looked at), it does.
using ProcessRunningPredicate = bool (*)(uint32_t processId);

// Removes, as DeleteViewTempFolder does, every viewer's folder of viewed
// files in systemTemp whose process no longer runs (left by a viewer that
// crashed or was killed). Folders of running viewers and every other name
// are left alone. Nothing for an empty or unreadable systemTemp.
void DeleteStaleViewTempFolders(const CString& systemTemp, ProcessRunningPredicate isRunning);
