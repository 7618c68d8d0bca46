/*
 * Loads card lists built record by record and checks what CFlashCardsStore makes of them. Each
 * table row writes its records through a CCardListWriter; the parameterized test wraps the bytes
 * in a memory stream, loads them into a new store and compares the result and the card count. A
 * second test looks at the fields of loaded cards, asks for cards outside the list and loads again
 * into a store that is already filled.
 */
#include "content/index/flash_cards.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content/tests/content_test_util.h"
#include "testkit/index_writer.h"
#include "testkit/memory_stream.h"
#include "testkit/param_name.h"

namespace {

using testkit::CCardListWriter;

struct SCardCase {
  const char* name;
  std::function<void(CCardListWriter&)> build;
  // Expected result of Load. False does not imply an empty list: cards read before the failure
  // still count, as in BeginWithoutEndFails with 1.
  bool ok;
  int cards;  // cards in the list afterwards
};

const SCardCase kCardCases[] = {
    {"BeginTwoCardsEnd",
     [](CCardListWriter& w) {
       w.Begin();
       w.Card(u"Storage Card", 300, 301);
       w.Card(u"SD", 302, 303);
       w.End();
     },
     true, 2},
    {"RecordsAfterEndAreNotRead",
     [](CCardListWriter& w) {
       w.Begin();
       w.End();
       // Load stops at the end record, so this tag does no harm here, while OtherTagFails shows
       // that a wrong tag before the end is refused.
       w.RawTag("XXXX");
     },
     true, 0},
    {"CardBeforeBeginFails", [](CCardListWriter& w) { w.Card(u"x", 300, 301); }, false, 0},
    {"EndBeforeBeginFails", [](CCardListWriter& w) { w.End(); }, false, 0},
    {"SecondBeginFails",
     [](CCardListWriter& w) {
       w.Begin();
       w.Begin();
     },
     false, 0},
    {"BeginWithoutEndFails",
     [](CCardListWriter& w) {
       w.Begin();
       w.Card(u"x", 300, 301);
     },
     false, 1},
    {"UnknownKindFails",
     [](CCardListWriter& w) {
       w.Begin();
       w.Record(4);
     },
     false, 0},
    {"OtherTagFails",
     [](CCardListWriter& w) {
       w.Begin();
       w.RawTag("FLCX");
     },
     false, 0},
    {"EmptyStreamFails", [](CCardListWriter&) {}, false, 0},
    {"CardNamingCardListFails",
     [](CCardListWriter& w) {
       w.Begin();
       w.Card(u"ok", 300, 301);
       // The second argument is the volume stream, the third the index stream. The id 257 is
       // refused, but the card before it stays, hence a count of 1.
       w.Card(u"x", 257, 301);
     },
     false, 1},
    {"CardNamingMainIndexFails",
     [](CCardListWriter& w) {
       w.Begin();
       w.Card(u"x", 300, 261);
     },
     false, 0},
    {"CardNamingLastMainIndexFails",
     [](CCardListWriter& w) {
       w.Begin();
       w.Card(u"x", 263, 301);
     },
     false, 0},
    {"CardNamingMetainformationFails",
     [](CCardListWriter& w) {
       w.Begin();
       w.Card(u"x", 269, 301);
     },
     false, 0},
    {"CardNamingCommentFails",
     [](CCardListWriter& w) {
       w.Begin();
       w.Card(u"x", 300, 270);
     },
     false, 0},
    {"CardNamingStream258IsAccepted",
     [](CCardListWriter& w) {
       w.Begin();
       // 258 and 264 lie between refused ids such as 257, 261, 263 and 269, so a check that
       // refused the whole range would break this row.
       w.Card(u"x", 258, 264);
       w.End();
     },
     true, 1},
};

class FlashCardsLoadTest : public testing::TestWithParam<SCardCase> {};

TEST_P(FlashCardsLoadTest, LoadsOrFails) {
  const SCardCase& c = GetParam();
  CCardListWriter writer;
  c.build(writer);
  testkit::CMemoryStream stream(writer.Bytes());
  CFlashCardsStore store;
  // EXPECT rather than ASSERT, so that the count is compared even when the result is wrong.
  EXPECT_EQ(store.Load(&stream), c.ok);
  EXPECT_EQ(store.GetCardCount(), c.cards);
}

INSTANTIATE_TEST_SUITE_P(Table, FlashCardsLoadTest, testing::ValuesIn(kCardCases),
                         testkit::SParamName());

TEST(FlashCardsTest, CardFieldsAndIndexOutsideList) {
  CCardListWriter writer;
  writer.Begin();
  writer.Card(u"Storage Card", 300, 301);
  writer.Card(u"SD", 302, 303);
  writer.End();
  testkit::CMemoryStream stream(writer.Bytes());
  CFlashCardsStore store;
  ASSERT_TRUE(store.Load(&stream));
  EXPECT_EQ(content_test::Narrow(store.GetCard(0).name), "Storage Card");
  EXPECT_EQ(store.GetCard(1).indexStreamId, 303u);
  EXPECT_EQ(store.GetCardVolumeStreamId(1), 302u);
  EXPECT_EQ(store.GetCardIndexStreamId(0), 301u);
  // The list has cards 0 and 1; an index on either side of it, -1 or 2, gives stream id 0.
  EXPECT_EQ(store.GetCardVolumeStreamId(-1), 0u);
  EXPECT_EQ(store.GetCardVolumeStreamId(2), 0u);
  testkit::CMemoryStream empty(std::vector<uint8_t>{});
  // The store still holds two cards here. The failed load must drop them, so the count goes from 2
  // to 0.
  EXPECT_FALSE(store.Load(&empty));
  EXPECT_EQ(store.GetCardCount(), 0);
}

}  // namespace
