#pragma once
// The loader of the phone-connectivity library. It defines the library's
// functions (platform/connapi/connapi.h) for the setup: each call loads the
// library on first use and is forwarded to it. Without a library every
// call answers kConnResultNotLoaded; a function the library lacks answers
// kConnResultFunctionMissing.
//
// The library is "ConnAPI.dll" in the folder named by the value "Path"
// (REG_SZ, an absolute folder) of HKEY_LOCAL_MACHINE "SOFTWARE\PC
// Connectivity Solution\API\", which only administrators can write; it is
// loaded by that full path only, never searched for, and its own
// dependencies come from its folder. Safe from any thread.

#include <windows.h>

#include <string>

#include "platform/connapi/connapi.h"

inline constexpr wchar_t kConnApiKey[] = L"SOFTWARE\\PC Connectivity Solution\\API\\";
inline constexpr wchar_t kConnApiPathValue[] = L"Path";
inline constexpr wchar_t kConnApiFileName[] = L"ConnAPI.dll";

// Where the loader looks: root\subkey, value Path. Unloads a loaded
// library first; the next call loads again from there. Tests point it at
// a key of their own.
void SetConnApiLocation(HKEY root, const wchar_t* subkey);
// True once the library has been loaded (a call tries to load it).
bool IsConnApiLoaded();
// Frees the library; the next call loads it again.
void UnloadConnApi();
// The full path the library is loaded from, from the registry; false when
// the key or value is missing or names no absolute folder.
bool GetConnApiLibraryPath(HKEY root, const wchar_t* subkey, std::wstring& path);
