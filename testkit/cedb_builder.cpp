/*
 * Builds a test database image in two stages. Adding a database or record only encodes and queues
 * an object; Build then lays out the directory blocks, the objects and the entries that point at
 * them. A record's values pass through EncodeValues, optionally a chunked or split coding, and
 * RecordData before AddObject keeps them. A database must be added before its records, because a
 * record copies its stored id. Layout offsets exist only after Build, and each Build replaces
 * them.
 */
#include "testkit/cedb_builder.h"

#include <algorithm>

namespace testkit {

namespace {

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}

void Put24(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  Put16(v, at, x);
  v[at + 2] = uint8_t(x >> 16);
}

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  Put16(v, at, x);
  Put16(v, at + 2, x >> 16);
}

void Append16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}

// Zero means a counted type, for which EncodeValues writes a 16-bit count first; a type not listed
// here is treated that way.
size_t FixedSize(uint32_t type) {
  switch (type) {
    case 2:
    case 18:
      return 2;
    case 3:
    case 19:
    case 11:
      return 4;
    case 5:
    case 64:
      return 8;
    default:
      return 0;
  }
}

// Longest earlier run in chunk[0, i) matching chunk[i...], up to max_len
// (a match may overlap the bytes it produces).
size_t LongestMatch(const std::vector<uint8_t>& chunk, size_t i, size_t max_len, size_t* source) {
  // Only a strictly longer run replaces the best, so among equal runs the one farthest back wins,
  // and source stays untouched when nothing matches.
  size_t best = 0;
  // A short look-back keeps the builder quick; it need not find every match.
  for (size_t s = i > 512 ? i - 512 : 0; s < i; ++s) {
    size_t n = 0;
    while (n < max_len && i + n < chunk.size() && chunk[s + n] == chunk[i + n]) ++n;
    if (n > best) {
      best = n;
      *source = s;
    }
  }
  return best;
}

// One chunk: flag bytes for groups of 8 tokens, literals and the three
// match forms.
std::vector<uint8_t> EncodeChunk(const std::vector<uint8_t>& chunk) {
  // The low nibble of a match's first byte selects its form: 0 has a third byte for the length, 1
  // is two bytes copied from nearby, and 2 to 15 mean lengths 3 to 16. The first and last forms
  // store an absolute chunk position in 12 bits, hence the limit of 4096 bytes per chunk.
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < chunk.size()) {
    // The flag byte is reserved before its tokens are known; bit 0 belongs to the first token, and
    // a clear bit means a literal.
    const size_t flag_at = out.size();
    out.push_back(0);
    for (int bit = 0; bit < 8 && i < chunk.size(); ++bit) {
      size_t source = 0;
      const size_t len = LongestMatch(chunk, i, 272, &source);
      if (len >= 17) {
        out[flag_at] |= uint8_t(1 << bit);
        out.push_back(uint8_t((source & 15) << 4));
        out.push_back(uint8_t(source >> 4));
        out.push_back(uint8_t(len - 17));
        i += len;
      } else if (len >= 3) {
        out[flag_at] |= uint8_t(1 << bit);
        // Source 0x123 with length 5 gives the bytes 0x34 and 0x12.
        out.push_back(uint8_t(((source & 15) << 4) | (len - 1)));
        out.push_back(uint8_t(source >> 4));
        i += len;
      } else if (len == 2 && i - source - 2 <= 15) {
        // Distances 2 to 17 fit the upper nibble, so distance 3 gives 0x11. At distance 1 the
        // unsigned subtraction wraps to a huge value, and a literal is written instead.
        out[flag_at] |= uint8_t(1 << bit);
        out.push_back(uint8_t(((i - source - 2) << 4) | 1));
        i += 2;
      } else {
        out.push_back(chunk[i++]);
      }
    }
  }
  return out;
}

std::vector<uint8_t> Part(const std::vector<uint8_t>& bytes, ECeDbPart kind) {
  if (kind == ECeDbPart::kEmpty) return {};
  if (kind == ECeDbPart::kRaw) return bytes;
  return CCeDbBuilder::EncodeChunks(bytes);
}

}  // namespace

std::vector<uint8_t> CCeDbBuilder::EncodeValues(const std::vector<SCeDbValue>& values) {
  std::vector<uint8_t> out;
  for (const SCeDbValue& value : values) {
    const uint32_t type = value.id & 0xFFFF;
    const size_t n = value.bytes.size();
    size_t pad = 0;
    if (FixedSize(type) == 0) {
      Append16(out, uint32_t(n));
      // Five value bytes give (5 + 2) & 3 = 3 zeros, so the entry takes 2 + 5 + 3 = 10 bytes.
      pad = (n + 2) & 3;
    } else {
      pad = n & 3;
    }
    out.insert(out.end(), value.bytes.begin(), value.bytes.end());
    out.insert(out.end(), pad, uint8_t(0));
  }
  return out;
}

// The header is a row of 24-bit words: the chunk count minus one above the 10 low bits, then each
// chunk's end offset from the start of the output. 5000 elements at the default size make chunks
// of 4096 and 904, a first word of 0x400 and chunk data from byte 9. chunk_elements must not be
// zero, or the loop would not advance.
std::vector<uint8_t> CCeDbBuilder::EncodeChunks(const std::vector<uint8_t>& elements, size_t chunk_elements,
                                                uint32_t low_bits) {
  std::vector<std::vector<uint8_t>> chunks;
  for (size_t at = 0; at < elements.size(); at += chunk_elements) {
    const size_t end = at + chunk_elements < elements.size() ? at + chunk_elements : elements.size();
    chunks.push_back(EncodeChunk(std::vector<uint8_t>(elements.begin() + long(at), elements.begin() + long(end))));
  }
  // Empty input still gets one empty chunk, which keeps the count minus one from wrapping.
  if (chunks.empty()) chunks.emplace_back();
  std::vector<uint8_t> out(3 * (chunks.size() + 1), 0);
  Put24(out, 0, (uint32_t(chunks.size() - 1) << 10) | (low_bits & 0x3FF));
  for (size_t k = 0; k < chunks.size(); ++k) {
    out.insert(out.end(), chunks[k].begin(), chunks[k].end());
    Put24(out, 3 + 3 * k, uint32_t(out.size()));
  }
  return out;
}

// Even-numbered bytes go to the low part, odd-numbered ones to the high part. With both raw, 41 00
// 42 00 becomes 02 C0 41 42 00 00. The size of the high part is not written; it is whatever
// follows the low part.
std::vector<uint8_t> CCeDbBuilder::EncodeSplitText(const std::vector<uint8_t>& stream, ECeDbPart low,
                                                   ECeDbPart high) {
  std::vector<uint8_t> lows;
  std::vector<uint8_t> highs;
  for (size_t i = 0; i < stream.size(); ++i) (i % 2 == 0 ? lows : highs).push_back(stream[i]);
  const std::vector<uint8_t> low_part = Part(lows, low);
  const std::vector<uint8_t> high_part = Part(highs, high);
  // The low part must stay under 0x4000 bytes, since bits 14 and 15 of this word are the raw
  // flags.
  uint32_t g = uint32_t(low_part.size());
  if (low == ECeDbPart::kRaw) g |= 0x8000;
  if (high == ECeDbPart::kRaw) g |= 0x4000;
  // Sized once: growing a two-byte vector by insert makes GCC 12 -O3 report
  // a bogus out-of-bounds copy.
  std::vector<uint8_t> out(2 + low_part.size() + high_part.size());
  Put16(out, 0, g);
  std::copy(high_part.begin(), high_part.end(),
            std::copy(low_part.begin(), low_part.end(), out.begin() + 2));
  return out;
}

std::vector<uint8_t> CCeDbBuilder::RecordData(uint32_t database_stored_id, const std::vector<uint32_t>& ids,
                                              size_t decoded_length, ECeDbCoding coding,
                                              const std::vector<uint8_t>& coded) {
  std::vector<uint8_t> out(12 + 4 * ids.size(), 0);
  Put32(out, 0, database_stored_id);
  // A decoded length of 10 with stored coding gives 10 | 2 << 14 = 0x800A; only 14 bits of the
  // length are kept.
  Put16(out, 8, uint32_t(decoded_length & 0x3FFF) | (uint32_t(coding) << 14));
  Put16(out, 10, uint32_t(coded.size()));
  // No id count is written, so the bit on the last id is what ends the list.
  for (size_t k = 0; k < ids.size(); ++k) Put32(out, 12 + 4 * k, ids[k] | (k + 1 == ids.size() ? 0x100u : 0u));
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

int CCeDbBuilder::AddObject(uint32_t type_word, const std::vector<uint8_t>& data, uint32_t stored_id) {
  m_objects.push_back(SObject{type_word, data, stored_id, 0});
  return int(m_objects.size() - 1);
}

int CCeDbBuilder::AddDatabase(const std::u16string& name, uint32_t stored_id) {
  std::vector<uint8_t> data(356, 0);
  for (size_t i = 0; i < name.size() && i < 32; ++i) Put16(data, 8 + 2 * i, name[i]);
  return AddObject(0x70000000, data, stored_id);
}

int CCeDbBuilder::AddRecord(int db, const std::vector<SCeDbValue>& values, const SCeDbCoding& coding,
                            uint32_t stored_id) {
  const std::vector<uint8_t> stream = EncodeValues(values);
  std::vector<uint8_t> coded = stream;
  if (coding.coding == ECeDbCoding::kCompressed) coded = EncodeChunks(stream);
  if (coding.coding == ECeDbCoding::kSplitText) coded = EncodeSplitText(stream, coding.low, coding.high);
  std::vector<uint32_t> ids;
  for (const SCeDbValue& value : values) ids.push_back(value.id);
  const uint32_t db_stored = m_objects[size_t(db)].stored_id;
  return AddObject(0x80000000, RecordData(db_stored, ids, stream.size(), coding.coding, coded), stored_id);
}

void CCeDbBuilder::SetEntryTopBits(int object, uint32_t nibble) { m_objects[size_t(object)].top_bits = nibble & 15; }

// Stored id 0x12 with top bits 5 gives 0x35000012; the stored id must fit in 24 bits to stay apart
// from them.
uint32_t CCeDbBuilder::Identifier(int object) const {
  const SObject& o = m_objects[size_t(object)];
  return 0x30000000u | (o.top_bits << 24) | o.stored_id;
}

std::vector<uint8_t> CCeDbBuilder::Build() {
  const size_t per_block = m_entriesPerBlock == 0 ? 1 : m_entriesPerBlock;
  // Rounds up and keeps one block even without objects: 130 objects at 64 per block take 3 blocks
  // of 64, 64 and 2 entries.
  const size_t blocks = m_objects.empty() ? 1 : (m_objects.size() + per_block - 1) / per_block;
  std::vector<uint8_t> image(kBase, 0);
  Put16(image, 0, 0x0400);
  image[8] = 'E';
  image[9] = 'K';
  image[10] = 'I';
  image[11] = 'M';
  m_blockOffsets.clear();
  m_entryOffsets.assign(m_objects.size(), 0);
  m_objectOffsets.assign(m_objects.size(), 0);
  // Directory blocks first (with two zero entries at their ends), then the
  // objects, each on a 4-byte boundary.
  for (size_t b = 0; b < blocks; ++b) {
    const size_t first = b * per_block;
    const size_t n = first + per_block < m_objects.size() ? per_block : m_objects.size() - first;
    m_blockOffsets.push_back(uint32_t(image.size()));
    Put32(image, kSlotTable + 4 * b, uint32_t(image.size() - kBase));
    const size_t header = image.size();
    image.resize(header + 12 + 4 * (n + 2), 0);
    Put32(image, header, 0x20000000u | uint32_t(4 * (n + 2)));
    Put32(image, header + 8, 0x7FFF0000u + uint32_t(b));
    // Only the places of the entries are recorded here, as the object offsets are not known yet.
    for (size_t k = 0; k < n; ++k) m_entryOffsets[first + k] = uint32_t(header + 12 + 4 * k);
  }
  for (size_t i = 0; i < m_objects.size(); ++i) {
    const SObject& o = m_objects[i];
    while (image.size() % 4) image.push_back(0);
    const size_t at = image.size();
    m_objectOffsets[i] = uint32_t(at);
    image.resize(at + 12 + o.data.size(), 0);
    Put32(image, at, o.type_word | uint32_t(o.data.size() & 0xFFFFFF));
    Put32(image, at + 8, o.stored_id);
    std::copy(o.data.begin(), o.data.end(), image.begin() + long(at + 12));
    // Alignment leaves bit 0 of the relative offset free to be set. A lone object starts at
    // 0x5018, behind a block of 12 + 4 * 3 bytes, so with top bits 5 its entry is 0x50000019.
    Put32(image, m_entryOffsets[i], uint32_t(at - kBase) | 1u | (o.top_bits << 28));
  }
  return image;
}

}  // namespace testkit
