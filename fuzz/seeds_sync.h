#pragma once
// The seeds of the tray program's targets and of the command lines (device,
// known_devices, command_lines), in the parts form of fuzz_parts.h, made
// from the testkit's sample backup and the device programs' registry values.
#include <filesystem>

// Writes them below out (one folder per target); false when a file could
// not be written.
bool SyncSeeds(const std::filesystem::path& out);
