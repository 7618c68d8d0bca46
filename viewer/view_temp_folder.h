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
