#pragma once
// Helpers shared by the POSIX side of foundation/sys; not for other callers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/sys/error.h"

namespace jyx_posix {

// A path of ours in the form the system takes: UTF-8, '/' for '\'. False with
// NotFound for a null or empty path, Other for invalid UTF-16.
bool ToNativePath(const char16_t* path, std::string& out, EJyxSysError* error);
// A name from the system back to UTF-16.
std::u16string FromNativeName(const char* name);

EJyxSysError ErrorFromErrno(int code);
// Stores the error of errno through error and returns false, for tail calls.
bool FailWithErrno(EJyxSysError* error);

}  // namespace jyx_posix
