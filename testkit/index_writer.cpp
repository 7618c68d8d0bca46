/*
 * Appends little-endian fields to a growing byte vector to make item index streams and
 * storage-card lists. Both classes go through the same Put helpers, and an item method writes its
 * head first and its payload after it. For the index, the Begin call also settles whether later
 * heads carry a position, so it has to come before the items. The order of calls is not checked.
 */
#include "testkit/index_writer.h"

#include "foundation/endian.h"

namespace testkit {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t b[4];
  WriteLe32(b, value);
  out.insert(out.end(), b, b + 4);
}

// The char[5] reference makes the compiler reject literals longer than four characters; the
// closing zero is left out.
void PutTag(std::vector<uint8_t>& out, const char (&text)[5]) { out.insert(out.end(), text, text + 4); }

// The count is in UTF-16 units without the closing zero unit: u"ab" becomes 02 00 00 00, 61 00, 62
// 00, 00 00, and a surrogate pair counts as two.
void PutString(std::vector<uint8_t>& out, const std::u16string& text) {
  Put32(out, uint32_t(text.size()));
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

}  // namespace

void CIndexWriter::U32(uint32_t value) { Put32(m_bytes, value); }
void CIndexWriter::Tag(const char (&text)[5]) { PutTag(m_bytes, text); }
void CIndexWriter::String(const std::u16string& text) { PutString(m_bytes, text); }
void CIndexWriter::Raw(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

void CIndexWriter::BeginLiBG() {
  Tag("LiBG");
  m_positions = false;
}

void CIndexWriter::BeginLiB2(bool positions, bool headerRecord) {
  Tag("LiB2");
  if (headerRecord) HeaderRecord(1, positions ? 1 : 0);
  Tag("LhdE");
  // Without a header record the stream does not announce positions, so they stay off even if asked
  // for.
  m_positions = positions && headerRecord;
}

void CIndexWriter::HeaderRecord(uint32_t id, uint32_t value) {
  Tag("LhdI");
  U32(id);
  U32(value);
}

void CIndexWriter::ItemHead(uint32_t type, uint32_t position) {
  Tag("LiIT");
  U32(type);
  // With positions off the argument is dropped and the head is 8 bytes, not 12.
  if (m_positions) U32(position);
}

void CIndexWriter::Folder(const std::u16string& path, uint32_t position) {
  ItemHead(258, position);
  String(path);
}

void CIndexWriter::File(const std::u16string& name, const std::vector<uint8_t>& findData, uint32_t position) {
  ItemHead(259, position);
  String(name);
  Raw(findData);
}

void CIndexWriter::ParentPath(const std::u16string& path) {
  // No position can be given here; with positions on, a zero still fills the field.
  ItemHead(260, 0);
  String(path);
}

void CIndexWriter::RegFolder(uint32_t root, const std::u16string& subkey, uint32_t position) {
  ItemHead(261, position);
  U32(root);
  String(subkey);
}

void CIndexWriter::RegKey(const std::u16string& name, uint32_t position) {
  ItemHead(262, position);
  String(name);
}

void CIndexWriter::RegValue(const std::u16string& name, uint32_t position) {
  ItemHead(263, position);
  String(name);
  U32(0x5A5A5A5A);
}

void CIndexWriter::Volume(const std::u16string& path, uint32_t size, uint32_t position) {
  ItemHead(264, position);
  String(path);
  U32(size);
}

void CIndexWriter::StringItem(uint32_t type, const std::u16string& text) {
  ItemHead(type, 0);
  String(text);
}

void CIndexWriter::EmptyItem(uint32_t type) { ItemHead(type, 0); }

void CIndexWriter::End() { Tag("LiEN"); }

void CCardListWriter::Begin() { Record(1); }

void CCardListWriter::Card(const std::u16string& name, uint32_t volumeStreamId, uint32_t indexStreamId) {
  Record(2);
  PutString(m_bytes, name);
  Put32(m_bytes, volumeStreamId);
  Put32(m_bytes, indexStreamId);
}

void CCardListWriter::End() { Record(3); }

void CCardListWriter::Record(uint32_t kind) {
  PutTag(m_bytes, "FLCR");
  Put32(m_bytes, kind);
}

void CCardListWriter::RawTag(const char (&text)[5]) { PutTag(m_bytes, text); }

}  // namespace testkit
