// The frame codec and the address form.

#include <gtest/gtest.h>

#include "platform/rapi/wire/wire_codec.h"
#include "platform/rapi/wire/wire_protocol.h"

namespace {

// Values carry over only if they are read in the order they were written, so the reads below
// mirror the writes one for one.
TEST(WireCodecTest, ValuesReadBackAndShortFramesFail) {
  SJyxGuid guid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  CWireWriter writer;
  writer.U8(7)
      .U16(0xBEEF)
      .U32(0xDEADBEEF)
      .U64(0x0123456789ABCDEFull)
      .Bytes("abc", 3)
      .Text(u"\\Temp")
      .Text(nullptr);
  writer.Text(u"").Guid(guid);
  CWireReader reader(writer.Data());
  EXPECT_EQ(reader.U8(), 7);
  EXPECT_EQ(reader.U16(), 0xBEEF);
  EXPECT_EQ(reader.U32(), 0xDEADBEEFu);
  EXPECT_EQ(reader.U64(), 0x0123456789ABCDEFull);
  EXPECT_EQ(reader.Bytes(), "abc");
  bool isNull = true;
  EXPECT_EQ(reader.Text(&isNull), u"\\Temp");
  EXPECT_FALSE(isNull);
  // A null text reads back as an empty string, so only the flag tells it from the empty text that
  // follows.
  EXPECT_EQ(reader.Text(&isNull), u"");
  EXPECT_TRUE(isNull);
  EXPECT_EQ(reader.Text(&isNull), u"");
  EXPECT_FALSE(isNull);
  EXPECT_TRUE(IsEqualGuid(reader.Guid(), guid));
  EXPECT_TRUE(reader.Done());
  // Index 0 is the single byte of U8(7), so index 1 is the first byte of 0xBEEF, its low half.
  EXPECT_EQ(writer.Data()[1], 0xEF);  // little-endian
  // Every cut of the frame fails, and stays failed.
  for (size_t cut = 0; cut < writer.Data().size(); ++cut) {
    // The cut stops one byte short of the whole frame. The result is asked once, after the last
    // read, so a failure in the middle must not be cleared by later reads.
    const std::vector<uint8_t> part(writer.Data().begin(), writer.Data().begin() + cut);
    CWireReader shortReader(part);
    shortReader.U8();
    shortReader.U16();
    shortReader.U32();
    shortReader.U64();
    shortReader.Bytes();
    shortReader.Text();
    shortReader.Text();
    shortReader.Text();
    shortReader.Guid();
    EXPECT_FALSE(shortReader.Ok()) << cut;
  }
  // A length that claims more than the frame holds.
  const std::vector<uint8_t> lying = {0xFF, 0xFF, 0xFF, 0x7F, 'x'};
  // The length reads as 0x7FFFFFFF while a single byte follows it.
  CWireReader liar(lying);
  EXPECT_EQ(liar.Bytes(), "");
  EXPECT_FALSE(liar.Ok());
  // The claimed length is 0xFFFFFFFF with two bytes behind it; doubled in 32 bits it would wrap to
  // 0xFFFFFFFE.
  const std::vector<uint8_t> longText = {1, 0xFF, 0xFF, 0xFF, 0xFF, 'x', 0};
  CWireReader text(longText);
  EXPECT_EQ(text.Text(), u"");
  EXPECT_FALSE(text.Ok());
}

TEST(WireCodecTest, Addresses) {
  SWireAddress address;
  ASSERT_TRUE(ParseWireAddress("127.0.0.1:4567/0a1b", &address));
  EXPECT_EQ(address.host, "127.0.0.1");
  EXPECT_EQ(address.port, 4567);
  EXPECT_EQ(address.token, "0a1b");
  EXPECT_EQ(FormatWireAddress(address), "127.0.0.1:4567/0a1b");
  // In order: nothing at all, no token, no port, no host, port zero, a port above 65535, letters
  // in the port, an empty token, and a space in the token.
  for (const char* bad :
       {"", "127.0.0.1:4567", "127.0.0.1/x", ":1/x", "h:0/x", "h:65536/x", "h:12a/x", "h:1/", "h:1/a b"}) {
    EXPECT_FALSE(ParseWireAddress(bad, &address)) << bad;
  }
}

}  // namespace
