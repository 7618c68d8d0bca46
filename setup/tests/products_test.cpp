// The extra-products table, the products kept for a device, and the image
// directory of their icons.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "foundation/endian.h"
#include "setup/icon_file.h"
#include "setup/products_table.h"

namespace {

// Builds binary product tables and icon files in memory and checks that the parsers read them back
// and refuse damaged ones. ProductTable lays out the bytes for ParseOtherProducts, whose list then
// goes through KeepProductsForDevice for each platform. IconFile does the same for FindIconImage.
// The damage cases start from a well-formed buffer and change one thing, so a refusal points at
// that one check.
struct SProduct {
  std::u16string name;
  uint32_t mask;
};

void PutText(uint8_t* at, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) WriteLe16(at + 2 * i, text[i]);
}

// A negative count writes the true number of records; any other is written as given, so a table
// can claim more than it holds. The 64-bit type keeps 0xFFFFFFFF apart from the default -1.
std::vector<uint8_t> ProductTable(const std::vector<SProduct>& products, int64_t count = -1) {
  // The zero fill also ends each text, since PutText writes no NUL.
  std::vector<uint8_t> bytes(4 + products.size() * kOtherProductRecordSize, 0);
  WriteLe32(bytes.data(), count < 0 ? uint32_t(products.size()) : uint32_t(count));
  for (size_t i = 0; i < products.size(); ++i) {
    uint8_t* record = bytes.data() + 4 + i * kOtherProductRecordSize;
    PutText(record, products[i].name);
    PutText(record + 128, products[i].name + u"\\r\\nfree");
    // The id follows the position: the third record gets 1536 + 2 = 1538.
    WriteLe16(record + 1152, uint16_t(1536 + i));
    PutText(record + 1160, products[i].name + u".cab");
    PutText(record + 1676, u"http://127.0.0.1/%LANGUAGE%/" + products[i].name);
    WriteLe32(record + 10012, products[i].mask);
    WriteLe32(record + 10016, 1);  // whatever the table says, nothing starts selected
  }
  return bytes;
}

TEST(ProductsTable, ProductsAreKeptByPlatformInTableOrderAtMostThree) {
  const std::vector<uint8_t> bytes =
      ProductTable({{u"Mail", 1}, {u"Phone", 2}, {u"Notes", 3}, {u"Maps", 1}, {u"Games", 1}});
  std::vector<SOtherProduct> products;
  ASSERT_TRUE(ParseOtherProducts(bytes.data(), bytes.size(), products));
  ASSERT_EQ(products.size(), 5u);
  EXPECT_EQ(products[2].Name, u"Notes");
  EXPECT_EQ(products[2].Description, u"Notes\\r\\nfree");
  EXPECT_EQ(products[2].IconFileId, 1538);
  EXPECT_EQ(products[2].PackageFileName, u"Notes.cab");
  EXPECT_EQ(products[2].Address1, u"http://127.0.0.1/%LANGUAGE%/Notes");
  EXPECT_EQ(products[2].PlatformMask, 3u);

  // The mask is tested by bit: Mail 1, Notes 3, Maps 1 and Games 1 all match, and the limit of
  // three drops Games, the last in table order.
  const SOtherProducts pocketPc = KeepProductsForDevice(products, kPlatformPocketPc);
  ASSERT_EQ(pocketPc.Count, 3u);
  EXPECT_EQ(pocketPc.Slots[0].Name, u"Mail");
  EXPECT_EQ(pocketPc.Slots[1].Name, u"Notes");
  EXPECT_EQ(pocketPc.Slots[2].Name, u"Maps");
  EXPECT_FALSE(pocketPc.Slots[0].Selected);
  // Only Phone (2) and Notes (3) carry this bit, so Notes moves up to slot 1.
  const SOtherProducts smartphone = KeepProductsForDevice(products, kPlatformSmartphone);
  ASSERT_EQ(smartphone.Count, 2u);
  EXPECT_EQ(smartphone.Slots[1].Name, u"Notes");
  EXPECT_EQ(KeepProductsForDevice(products, kPlatformUnknown).Count, 0u);
}

TEST(ProductsTable, ACountBeyondTheBytesIsRefused) {
  std::vector<SOtherProduct> products;
  for (int64_t count : {2ll, 0x80000000ll, 0xFFFFFFFFll, 0x68A3Dll}) {
    const std::vector<uint8_t> bytes = ProductTable({{u"Mail", 1}}, count);
    EXPECT_FALSE(ParseOtherProducts(bytes.data(), bytes.size(), products)) << count;
    EXPECT_TRUE(products.empty());
  }
  // One byte short of its single record, the table is refused whole.
  std::vector<uint8_t> cut = ProductTable({{u"Mail", 1}});
  cut.pop_back();
  EXPECT_FALSE(ParseOtherProducts(cut.data(), cut.size(), products));
  // Three bytes cannot even hold the four-byte count.
  EXPECT_FALSE(ParseOtherProducts(cut.data(), 3, products));
  // A count of zero is a valid table: the parse succeeds and gives no products.
  const std::vector<uint8_t> empty = ProductTable({});
  EXPECT_TRUE(ParseOtherProducts(empty.data(), empty.size(), products));
  EXPECT_TRUE(products.empty());
}

TEST(ProductsTable, PlatformNamesGiveTheirBits) {
  struct SCase {
    bool queried;
    const char16_t* name;
    uint16_t mask;
  };
  // Case does not matter but the blank in "Pocket PC" does. When the query failed, even a good
  // name gives 4096.
  for (const SCase& c : {SCase{true, u"PocketPC", 1}, SCase{true, u"pocketpc", 1}, SCase{true, u"SmartPhone", 2},
                         SCase{true, u"SMARTPHONE", 2}, SCase{true, u"Pocket PC", 4096}, SCase{true, u"", 4096},
                         SCase{false, u"PocketPC", 4096}})
    EXPECT_EQ(GetPlatformMaskForName(c.queried, c.name), c.mask) << std::string(c.name, c.name + 1);
}

// An icon file of images (width, bits, length), laid out one after another.
std::vector<uint8_t> IconFile(const std::vector<std::array<uint32_t, 3>>& images) {
  std::vector<uint8_t> bytes(6 + 16 * images.size(), 0);
  WriteLe16(bytes.data() + 2, 1);
  WriteLe16(bytes.data() + 4, uint16_t(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    uint8_t* entry = bytes.data() + 6 + 16 * i;
    entry[0] = uint8_t(images[i][0]);
    entry[1] = uint8_t(images[i][0]);
    WriteLe16(entry + 6, uint16_t(images[i][1]));
    WriteLe32(entry + 8, images[i][2]);
    // The offset is the size before the image is appended. Four images start after 6 + 4 * 16 = 70
    // bytes, so lengths 10, 20 and 30 put them at 70, 80, 100 and 130. This write must precede the
    // resize, which may move the buffer and leave entry dangling.
    WriteLe32(entry + 12, uint32_t(bytes.size()));
    bytes.resize(bytes.size() + images[i][2], uint8_t(i + 1));
  }
  return bytes;
}

TEST(IconFile, TheImageOfTheWidthWithTheMostColoursIsChosen) {
  // Two images are 32 wide, and the one with 32 bits must win over the one with 8. A width byte of
  // 0 stands for 256.
  const std::vector<uint8_t> bytes = IconFile({{16, 32, 10}, {32, 8, 20}, {32, 32, 30}, {0, 32, 5}});
  SIconImage image;
  ASSERT_TRUE(FindIconImage(bytes.data(), bytes.size(), 32, image));
  EXPECT_EQ(image.length, 30u);
  // Each image is filled with its position plus one, so 3 proves that the offset leads to the
  // third.
  EXPECT_EQ(bytes[image.offset], 3);
  EXPECT_EQ(image.width, 32u);
  ASSERT_TRUE(FindIconImage(bytes.data(), bytes.size(), 256, image));
  EXPECT_EQ(image.length, 5u);
  // Without the width, the first image.
  ASSERT_TRUE(FindIconImage(bytes.data(), bytes.size(), 48, image));
  EXPECT_EQ(image.length, 10u);
}

TEST(IconFile, DamagedDirectoriesAreRefused) {
  SIconImage image;
  std::vector<uint8_t> bytes = IconFile({{32, 32, 30}});
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(FindIconImage(cut.data(), cut.size(), 32, image));
  std::vector<uint8_t> offset = bytes;
  // Added in 32 bits, 0xFFFFFFF0 + 30 wraps to 14, which would seem to lie inside the file.
  WriteLe32(offset.data() + 6 + 12, 0xFFFFFFF0);
  EXPECT_FALSE(FindIconImage(offset.data(), offset.size(), 32, image));
  std::vector<uint8_t> count = bytes;
  WriteLe16(count.data() + 4, 2);
  // Two entries need 6 + 32 = 38 bytes and only 37 are given, so the directory itself is cut.
  EXPECT_FALSE(FindIconImage(count.data(), 6 + 16 + 15, 32, image));
  WriteLe16(count.data() + 4, 0);
  EXPECT_FALSE(FindIconImage(count.data(), count.size(), 32, image));
  std::vector<uint8_t> cursor = bytes;
  // Type 2 marks a cursor file, which has the same layout as an icon file.
  WriteLe16(cursor.data() + 2, 2);
  EXPECT_FALSE(FindIconImage(cursor.data(), cursor.size(), 32, image));
  EXPECT_FALSE(FindIconImage(bytes.data(), 5, 32, image));
}

}  // namespace
