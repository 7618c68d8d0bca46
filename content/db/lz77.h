#pragma once
// Decoder of the plain LZ77 coding that the device uses for compressed EDB
// records (the Plain LZ77 variant of the Xpress format).
//
// A stream is a run of 32-bit flag words, each followed by the tokens its
// bits describe (most significant bit first: 0 literal byte, 1 match). The
// stream ends at a match bit met when the output holds exactly the wanted
// number of bytes. Matches reach at most 8192 bytes back; lengths grow by
// the shared half-byte, one byte and 16-bit extensions of the format, and a
// 16-bit length the shorter forms could have written is refused.

#include <cstddef>
#include <cstdint>

// Decodes in[0, in_size) into exactly out_size bytes at out. true only when
// the stream ends cleanly with out_size bytes produced. Refuses out_size <= 8,
// out_size > 65536, in_size < 8 and in_size > out_size. On false the bytes
// at out are undefined (some may have been written). Never reads or writes
// outside the two ranges. Uses a fast loop while plenty of input and output
// room remain and a checked loop for the rest.
bool DecompressLz77(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size);

// The same format decoded by the checked loop alone; kept so that tests can
// hold the fast loop against it.
bool DecompressLz77Checked(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size);
