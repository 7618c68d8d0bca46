/*
 * Unpacks LZ-style chunks, and text whose low and high bytes are stored apart. CeDbDecodeSplitText
 * copies or decompresses the two parts into alternate bytes of one buffer, which is why
 * CeDbDecompressChunks takes an element stride. The latter walks a table of chunk ends and appends
 * the output of DecodeChunk for one chunk after another. A false result can leave the output
 * partly written.
 */
#include "content/db/cedb_codec.h"

#include <cstring>

#include "foundation/endian.h"

namespace {

uint32_t ReadLe24(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }

struct SChunkOutput {
  uint8_t* out;
  size_t capacity;
  size_t width;
  size_t produced;
};

// Reads one match token at in[*pos] into source position and length; false
// when the chunk ends inside the token's extra bytes.
bool ReadChunkMatch(const uint8_t* in, size_t size, size_t* pos, size_t produced, size_t* source,
                    size_t* length) {
  // The low four bits pick the form: 1 copies 2 elements from h + 2 back; 2 to 15 read one more
  // byte and copy 3 to 16; 0 reads two and copies 17 to 272. The last two forms hold a position
  // counted from the chunk start, not a distance: 0x35 0x02 gives source 35, length 6.
  const uint32_t t = in[(*pos)++];
  const uint32_t l = t & 0x0F;
  const uint32_t h = t >> 4;
  if (l == 1) {
    if (produced < h + 2) return false;
    *source = produced - h - 2;
    *length = 2;
    return true;
  }
  if (l >= 2) {
    if (*pos >= size) return false;
    *source = h | (uint32_t(in[(*pos)++]) << 4);
    *length = l + 1;
    return true;
  }
  if (size - *pos < 2) return false;
  *source = h | (uint32_t(in[*pos]) << 4);
  *length = size_t(in[*pos + 1]) + 17;
  *pos += 2;
  return true;
}

// Decodes one chunk whose window is its own output; o.produced counts the
// elements of this chunk on return.
bool DecodeChunk(const uint8_t* in, size_t size, SChunkOutput& o) {
  size_t pos = 0;
  while (o.produced < o.capacity && pos < size) {
    const uint32_t flags = in[pos++];
    for (int bit = 0; bit < 8; ++bit) {
      if (o.produced == o.capacity || pos == size) return true;
      if (((flags >> bit) & 1u) == 0) {
        o.out[o.produced++ * o.width] = in[pos++];
        continue;
      }
      size_t source = 0;
      size_t length = 0;
      if (!ReadChunkMatch(in, size, &pos, o.produced, &source, &length)) return false;
      if (source >= o.produced) return false;
      // Copies one element at a time because a match may overlap its own output: source = produced
      // - 1 repeats the last element.
      for (size_t k = 0; k < length && o.produced < o.capacity; ++k)
        o.out[o.produced++ * o.width] = o.out[(source + k) * o.width];
    }
  }
  return true;
}

}  // namespace

bool CeDbDecompressChunks(const uint8_t* in, size_t size, uint8_t* out, size_t capacity, size_t width,
                          size_t* produced) {
  if (size < 3) return false;
  // Bits 10 to 23 hold the chunk count less one: 0x000400 means 2 chunks and a 9-byte table, this
  // entry plus one end offset per chunk.
  const size_t chunks = ((ReadLe24(in) >> 10) & 0x3FFF) + 1;
  const size_t table_end = 3 * (chunks + 1);
  if (table_end > size) return false;
  size_t total = 0;
  size_t start = table_end;
  for (size_t k = 0; k < chunks && total < capacity; ++k) {
    const size_t end = ReadLe24(in + 3 + 3 * k);
    if (end > size) return false;
    if (end > start) {
      SChunkOutput o{out + total * width, capacity - total, width, 0};
      if (!DecodeChunk(in + start, end - start, o)) return false;
      total += o.produced;
    }
    start = end;
  }
  *produced = total;
  return true;
}

bool CeDbDecodeSplitText(const uint8_t* in, size_t size, uint8_t* out, size_t length, size_t* decoded) {
  if (size < 2) return false;
  const uint32_t g = ReadLe16(in);
  // Bits 0 to 13 give the low part's size; bit 15 marks that part as stored raw, bit 14 the high
  // part.
  const size_t low_size = g & 0x3FFF;
  if (low_size + 2 > size) return false;
  const size_t high_size = size - low_size - 2;
  const uint8_t* low = in + 2;
  const uint8_t* high = low + low_size;
  const size_t low_capacity = (length + 1) / 2;
  const size_t high_capacity = length / 2;
  // Without a high part, this fill is what sets the odd bytes to 0.
  std::memset(out, 0, length);
  size_t produced = 0;
  if (low_size > 0 && (g & 0x8000)) {
    for (size_t k = 0; k < low_size && k < low_capacity; ++k) out[2 * k] = low[k];
  } else if (low_size > 0 && !CeDbDecompressChunks(low, low_size, out, low_capacity, 2, &produced)) {
    return false;
  }
  size_t placed = high_capacity;
  if (high_size > 0 && (g & 0x4000)) {
    for (size_t k = 0; k < high_size && k < high_capacity; ++k) out[2 * k + 1] = high[k];
    placed = high_size;
  } else if (high_size > 0) {
    if (!CeDbDecompressChunks(high, high_size, out + 1, high_capacity, 2, &placed)) return false;
  }
  *decoded = 2 * placed;
  return true;
}
