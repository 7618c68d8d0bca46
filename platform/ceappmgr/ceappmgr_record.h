#pragma once
// What the stand-in application manager records of one start: its whole
// command line, and for each argument (an ini file) the component it names
// and each of its packages with whether the file is there.

#include <windows.h>

#include <string>
#include <vector>

// The record's lines for a start with commandLine: "command <line>", then
// per argument after the program's name "ini <path>", "component <name>"
// (empty when the ini file names none) and per package of its CabFiles
// list "package <name> present|missing" (looked for beside the ini file).
std::vector<std::wstring> DescribeStart(const wchar_t* commandLine);
