#pragma once
// Temporary folders for tests and scratch work.

#include <string>

#include "foundation/sys/error.h"

// Creates a new, empty folder with a unique name in the system's temporary
// folder and stores its path (no final separator) in path. On failure path is
// empty. The caller removes it, e.g. with JyxRemoveTree.
bool JyxCreateTempFolder(std::u16string& path, EJyxSysError* error = nullptr);

// Deletes a folder with everything in it, or a single file. Symbolic links
// and junctions inside are removed themselves; what they point to is not
// touched. Stops at the first failure, leaving the rest.
bool JyxRemoveTree(const char16_t* path, EJyxSysError* error = nullptr);
