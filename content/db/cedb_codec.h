#pragma once
// The two value codings of CEDB records besides plain storage.
//
// Chunked coding: a 3-byte header whose bits 10-23 give the chunk count - 1,
// a table of 3-byte chunk end offsets (from the start of the coded bytes),
// then the chunks. Each chunk is an LZ77 code over its own output: a flag
// byte (lowest bit first: 0 literal, 1 match) for up to 8 tokens. A match
// byte t with low nibble l and high nibble h is
//   l = 1:      length 2 from (produced - h - 2),
//   l = 2..15:  one byte b; length l + 1 from position h | b << 4,
//   l = 0:      bytes b, c; length c + 17 from position h | b << 4,
// positions counted in elements of this chunk's output.
//
// Split-text coding keeps UTF-16 text as two parts: the low bytes of its
// units and the high bytes, each stored raw, chunk-coded or left out (zero).

#include <cstddef>
#include <cstdint>

// Decodes the chunked code in[0, size) into at most capacity elements, each
// element written at out[k * width] (width 1 for bytes, 2 for every second
// byte). true with *produced elements (fewer than capacity when the chunks
// end first); false when the header or a chunk is malformed, a chunk end
// lies beyond size or a match reaches outside its chunk's output. Never
// reads or writes outside the given ranges (out must hold
// (capacity - 1) * width + 1 bytes when capacity > 0).
bool CeDbDecompressChunks(const uint8_t* in, size_t size, uint8_t* out, size_t capacity, size_t width,
                          size_t* produced);

// Decodes split text in[0, size) into out[0, length) (zero-filled first).
// true with *decoded = twice the count of high bytes placed (the caller
// compares it with length); false when the part header does not fit or a
// chunked part fails.
bool CeDbDecodeSplitText(const uint8_t* in, size_t size, uint8_t* out, size_t length, size_t* decoded);
