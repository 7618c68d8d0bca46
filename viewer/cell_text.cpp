// Cell texts of the list.

#include "viewer/cell_text.h"

#include "foundation/endian.h"
#include "viewer/size_text.h"

namespace {

// Turns file sizes, registry type numbers and raw value bytes into display text. A value is shown
// as a number or a string when its type calls for it, and whatever fits neither form, or runs out
// of memory as a string, falls through to a hex dump.
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;
constexpr uint32_t kHexBytesShown = 16;

CString HexBytes(const CJyxBinaryBuffer& data) {
  CString text;
  const uint32_t shown = data.size < kHexBytesShown ? data.size : kHexBytesShown;
  for (uint32_t i = 0; i < shown; ++i) {
    CString pair;
    if (!pair.Format(i == 0 ? u"%02X" : u" %02X", unsigned(data.data[i])) || !text.Append(pair)) return CString();
  }
  // 17 bytes give sixteen pairs and then the dots; exactly 16 give no dots.
  if (data.size > kHexBytesShown && !text.Append(CString(u"..."))) return CString();
  return text;
}

// The units up to the first zero unit; false when memory runs out.
bool StringData(const CJyxBinaryBuffer& data, CString& out) {
  // Halving rounds down: 5 bytes give 2 units, so no read passes the end.
  const uint32_t units = data.size / 2;
  uint32_t length = 0;
  while (length < units && ReadLe16(data.data + 2 * length) != 0) ++length;
  CString text;
  for (uint32_t i = 0; i < length; ++i) {
    const char16_t unit = char16_t(ReadLe16(data.data + 2 * i));
    if (!text.Append(&unit, 1)) return false;
  }
  // Set only once the whole text is built, so a failure leaves out unchanged.
  out = text;
  return true;
}

}  // namespace

CString FormatFileSize(uint64_t size) { return FormatSummarySize(size); }

CString GetRegistryTypeName(uint32_t type) {
  switch (type) {
    case 0:
      return CString(u"REG_NONE");
    case kRegSz:
      return CString(u"REG_SZ");
    case kRegExpandSz:
      return CString(u"REG_EXPAND_SZ");
    case 3:
      return CString(u"REG_BINARY");
    case kRegDword:
      return CString(u"REG_DWORD");
    case kRegMultiSz:
      return CString(u"REG_MULTI_SZ");
    default: {
      CString text;
      text.Format(u"0x%04X", type);
      return text;
    }
  }
}

CString FormatRegistryValue(const CJyxBinaryBuffer& data, uint32_t type) {
  // The readers below would dereference the null pointer.
  if (data.size > 0 && !data.data) return CString();
  if (type == kRegDword && data.size == 4) {
    const uint32_t value = ReadLe32(data.data);
    CString text;
    text.Format(u"0x%08lx (%lu)", value, value);
    return text;
  }
  if (type == kRegSz || type == kRegExpandSz || type == kRegMultiSz) {
    CString text;
    // When the text or its dots cannot be stored, control goes on to the hex dump.
    if (StringData(data, text) && (type != kRegMultiSz || text.Append(CString(u"...")))) return text;
  }
  return HexBytes(data);
}
