#pragma once
// Files of a fuzz process: a private temp file holding one input, for
// readers that take a CJyxFile, and private scratch folders for targets
// that write files. Both live under /dev/shm when it exists (else TMPDIR or
// /tmp) and are named after the process, so parallel jobs do not share
// them.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Writes size bytes of data to the process's input file and gives its path
// as the UTF-16 form CJyxFile takes. Aborts when the file cannot be written:
// a fuzz run without its input would test nothing.
std::u16string WriteInputFile(const uint8_t* data, size_t size);

// The process's scratch folder for prefix (prefix + its process id), made
// empty on the first call and removed at exit. libFuzzer may end a process
// without exit handlers, so the first call also removes the folders of this
// prefix that processes now gone left behind. The path is plain ASCII.
// Aborts when the folder cannot be made.
const std::string& ScratchFolder(const char* prefix);

}  // namespace fuzz
