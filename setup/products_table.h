#pragma once
// The extra products a build offers for a trial (resource FILE 131: a
// uint32 count, then count records of kOtherProductRecordSize bytes), and
// the products the products page keeps for the device: at most three,
// in table order, whose platform mask shares a bit with the device's.
// The installation and the download list read what the page kept.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kOtherProductRecordSize = 10020;
inline constexpr size_t kOtherProductSlots = 3;

// Device platform bits: what GetPlatformMaskForName gives.
inline constexpr uint16_t kPlatformPocketPc = 1;
inline constexpr uint16_t kPlatformSmartphone = 2;
inline constexpr uint16_t kPlatformUnknown = 4096;

struct SOtherProduct {
  std::u16string Name;
  std::u16string Description;   // line breaks written as backslash-r-backslash-n
  uint16_t IconFileId = 0;      // FILE resource of its 32 x 32 icon
  std::u16string PackageFileName;
  std::u16string Address1;      // download of the package
  std::u16string Address2;      // download of its ini file, may be empty
  uint32_t PlatformMask = 0;
  bool Selected = false;        // the page's check box
};

// What the products page kept: Count products in Slots[0 ... Count-1].
struct SOtherProducts {
  uint32_t Count = 0;
  SOtherProduct Slots[kOtherProductSlots];
};

// Decodes FILE 131 into products (replaced). False, with products empty,
// when the count is cut or names more records than the bytes hold.
bool ParseOtherProducts(const uint8_t* data, size_t size, std::vector<SOtherProduct>& products);

// The products whose mask shares a bit with deviceMask, in order, at most
// kOtherProductSlots; none selected.
SOtherProducts KeepProductsForDevice(const std::vector<SOtherProduct>& products, uint16_t deviceMask);

// The platform bit of a device's platform text: "PocketPC" 1, "SmartPhone"
// 2 (without regard to case), anything else kPlatformUnknown; so is a
// failed query (queried false).
uint16_t GetPlatformMaskForName(bool queried, const std::u16string& platform);
