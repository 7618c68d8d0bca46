#pragma once
// The viewer's command line: its first argument names a backup to open.

#include "foundation/string.h"

// The first argument of commandLine. Leading white space is skipped; double
// quotes group blanks into the argument and are dropped; inside quotes a
// doubled quote stands for one literal quote; outside quotes white space ends
// the argument. Null or blank text gives an empty argument.
CString GetFirstCommandLineArgument(const char16_t* commandLine);
