// Decoding the extra-products table and choosing the device's products.

#include "setup/products_table.h"

#include "foundation/endian.h"
#include "foundation/string.h"
#include "setup/setup_config.h"

namespace {

// Field offsets of a product record.
constexpr size_t kName = 0;
// Each text field starts where the one before it ends: 64 units of two bytes put this at 128, and
// 512 more units put the icon id at 1152.
constexpr size_t kDescription = 128;
constexpr size_t kIconFileId = 1152;
// The icon id ends at 1154; the six bytes before this field are not read.
constexpr size_t kPackageFileName = 1160;
constexpr size_t kAddress1 = 1676;
constexpr size_t kAddress2 = 5844;
constexpr size_t kPlatformMask = 10012;

std::u16string Text(const uint8_t* record, size_t offset, size_t units) {
  return ReadFixedText(record + offset, units * 2, units);
}

// Reads at fixed offsets without a bounds check, so record must have kOtherProductRecordSize
// bytes; ParseOtherProducts makes sure of that first.
SOtherProduct DecodeProduct(const uint8_t* record) {
  SOtherProduct product;
  product.Name = Text(record, kName, 64);
  product.Description = Text(record, kDescription, 512);
  product.IconFileId = ReadLe16(record + kIconFileId);
  product.PackageFileName = Text(record, kPackageFileName, 258);
  product.Address1 = Text(record, kAddress1, 2084);
  product.Address2 = Text(record, kAddress2, 2084);
  product.PlatformMask = ReadLe32(record + kPlatformMask);
  return product;
}

}  // namespace

bool ParseOtherProducts(const uint8_t* data, size_t size, std::vector<SOtherProduct>& products) {
  products.clear();
  if (!data || size < 4) return false;
  const uint64_t count = ReadLe32(data);
  // Dividing the bytes avoids a product that could overflow: 10024 bytes hold (10024 - 4) / 10020
  // = 1 record, so a count of 2 fails. Bytes after the last record are accepted.
  if (count > (size - 4) / kOtherProductRecordSize) return false;
  products.reserve(size_t(count));
  for (size_t i = 0; i < count; ++i) products.push_back(DecodeProduct(data + 4 + i * kOtherProductRecordSize));
  return true;
}

SOtherProducts KeepProductsForDevice(const std::vector<SOtherProduct>& products, uint16_t deviceMask) {
  SOtherProducts kept;
  for (const SOtherProduct& product : products) {
    // Must come before the write below: with Count at 3, Slots[3] would be past the array.
    if (kept.Count == kOtherProductSlots) break;
    // A product mask of 3 fits device masks 1 and 2; a mask of 0 fits no device.
    if ((product.PlatformMask & deviceMask) == 0) continue;
    kept.Slots[kept.Count] = product;
    kept.Slots[kept.Count].Selected = false;
    ++kept.Count;
  }
  return kept;
}

uint16_t GetPlatformMaskForName(bool queried, const std::u16string& platform) {
  if (!queried) return kPlatformUnknown;
  const CString text(platform.c_str());
  if (text.CompareNoCase(u"PocketPC") == 0) return kPlatformPocketPc;
  if (text.CompareNoCase(u"SmartPhone") == 0) return kPlatformSmartphone;
  return kPlatformUnknown;
}
