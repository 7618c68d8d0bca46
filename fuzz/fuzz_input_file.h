#pragma once
// A private temp file holding one fuzz input, for readers that take a
// CJyxFile. The file lives under /dev/shm when it exists (else TMPDIR or
// /tmp), is named after the process so parallel jobs do not share it, and is
// rewritten for every input.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Writes size bytes of data to the process's input file and gives its path
// as the UTF-16 form CJyxFile takes. Aborts when the file cannot be written:
// a fuzz run without its input would test nothing.
std::u16string WriteInputFile(const uint8_t* data, size_t size);

}  // namespace fuzz
