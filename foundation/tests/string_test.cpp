/*
 * Pins down how CString shares, copies and changes its UTF-16 buffer. Copies share one counted
 * block, and a writer first gets a block of its own if others hold the same one. LockBuffer sets
 * the count to -1: such a block is not shared, and assignments are copied into it while they fit.
 * Empty strings refer to one common value that must not be written to. After writing through
 * GetBuffer the caller has to call ReleaseBuffer, which sets the length and the final NUL.
 */
#include "foundation/string.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <thread>
#include <vector>

#include "foundation/tests/text_test_util.h"
#include "testkit/alloc/allocation_probe.h"
#include "testkit/param_name.h"

namespace {

TEST(CStringTest, EmptySourcesGiveTheSharedEmptyValue) {
  const char16_t* null_text = nullptr;
  const CString from_default;
  const CString from_null(null_text);
  const CString from_blank(u"");
  const CString from_zero_units(u"abc", 0);
  for (const CString* s : {&from_default, &from_null, &from_blank, &from_zero_units}) {
    EXPECT_TRUE(s->IsSharedEmpty());
    EXPECT_EQ(0, s->GetLength());
    EXPECT_EQ(u'\0', s->GetString()[0]);
  }
  EXPECT_EQ(from_default.GetString(), from_blank.GetString());
}

TEST(CStringTest, ConstructionCopiesExactly) {
  const char16_t text[] = u"hello";
  CString s(text);
  EXPECT_NE(text, s.GetString());
  EXPECT_EQ(5, s.GetLength());
  EXPECT_EQ(5, s.GetCapacity());
  EXPECT_EQ(1, s.GetRefs());
  EXPECT_EQ("hello", Utf8(s));
}

TEST(CStringTest, ConcatenatingEmptiesGivesTheSharedEmptyValue) {
  const CString a, b;
  const char16_t* null_text = nullptr;
  EXPECT_TRUE((a + b).IsSharedEmpty());
  EXPECT_TRUE((a + null_text).IsSharedEmpty());
  EXPECT_TRUE((null_text + b).IsSharedEmpty());
  EXPECT_TRUE((a + u"").IsSharedEmpty());
}

TEST(CStringTest, ConcatenationHoldsBothOperandsExactly) {
  const CString a(u"ab"), b(u"cde");
  const CString ab = a + b;
  EXPECT_EQ("abcde", Utf8(ab));
  EXPECT_EQ(5, ab.GetCapacity());
  EXPECT_EQ("abxy", Utf8(a + u"xy"));
  EXPECT_EQ("xycde", Utf8(u"xy" + b));
  const char16_t* null_text = nullptr;
  EXPECT_EQ("ab", Utf8(a + null_text));
}

TEST(CStringTest, CopiesShareOneBuffer) {
  CString a(u"shared");
  CString b(a);
  CString c;
  c = a;
  EXPECT_EQ(a.GetString(), b.GetString());
  EXPECT_EQ(a.GetString(), c.GetString());
  EXPECT_EQ(3, a.GetRefs());
  c = u"other";
  EXPECT_EQ(2, a.GetRefs());
}

// refs_after is the writer's own count after the write: 1 except for LockBuffer, which marks its
// block with -1.
struct SWriter {
  const char* name;
  std::function<void(CString&)> write;
  const char* written;
  int refs_after = 1;
};

class CStringCopyOnWriteTest : public ::testing::TestWithParam<SWriter> {};

TEST_P(CStringCopyOnWriteTest, WritingGivesTheWriterItsOwnCopy) {
  CString original(u"abcdef");
  CString copy(original);
  ASSERT_EQ(original.GetString(), copy.GetString());
  GetParam().write(copy);
  EXPECT_NE(original.GetString(), copy.GetString());
  EXPECT_EQ("abcdef", Utf8(original));
  // The writer gave up its hold on the shared block, so the count went from 2 back to 1.
  EXPECT_EQ(1, original.GetRefs());
  EXPECT_EQ(GetParam().refs_after, copy.GetRefs());
  EXPECT_EQ(GetParam().written, Utf8(copy));
}

INSTANTIATE_TEST_SUITE_P(
    Writers, CStringCopyOnWriteTest,
    ::testing::Values(SWriter{"Append", [](CString& s) { s.Append(u"XY", 2); }, "abcdefXY"},
                      SWriter{"Delete", [](CString& s) { s.Delete(1, 2); }, "adef"},
                      SWriter{"GetBuffer",
                              [](CString& s) {
                                // Asking for 0 units does not cut the text: all six are still
                                // there in the private block.
                                s.GetBuffer(0)[0] = u'Z';
                                s.ReleaseBuffer();
                              },
                              "Zbcdef"},
                      SWriter{"ReleaseBuffer", [](CString& s) { s.ReleaseBuffer(2); }, "ab"},
                      SWriter{"LockBuffer", [](CString& s) { s.LockBuffer()[1] = u'Q'; }, "aQcdef", -1},
                      SWriter{"AssignCopy", [](CString& s) { s.AssignCopy(2, u"zz"); }, "zz"}),
    testkit::SParamName());

// A locked block can change at any time through the raw pointer, so a copy gets a block of its
// own. It is copied by length, 5 units; stopping at the first NUL would give only ab.
TEST(CStringTest, CopyOfLockedStringIsIndependentAndKeepsEmbeddedNuls) {
  CString locked(u"ab\0cd", 5);
  char16_t* buffer = locked.LockBuffer();
  ASSERT_NE(nullptr, buffer);
  EXPECT_EQ(-1, locked.GetRefs());
  CString copy(locked);
  EXPECT_NE(locked.GetString(), copy.GetString());
  EXPECT_EQ(5, copy.GetLength());
  EXPECT_TRUE(copy == locked);
  CString assigned;
  assigned = locked;
  EXPECT_EQ(5, assigned.GetLength());
  EXPECT_NE(locked.GetString(), assigned.GetString());
  EXPECT_EQ(buffer, locked.GetString());
}

// Three units fit the locked capacity of 10, so they are copied and source keeps its single
// holder. Sharing its block instead would cut the string off from the pointer LockBuffer gave out.
TEST(CStringTest, AssigningToLockedStringCopiesIntoItsBuffer) {
  CString locked(u"0123456789");
  char16_t* buffer = locked.LockBuffer();
  const CString source(u"abc");
  locked = source;
  EXPECT_EQ(buffer, locked.GetString());
  EXPECT_EQ(-1, locked.GetRefs());
  EXPECT_EQ("abc", Utf8(locked));
  EXPECT_EQ(1, source.GetRefs());
}

// Eleven units do not fit a capacity of 2. The lock ends here, and the pointer from LockBuffer no
// longer leads to the string's text.
TEST(CStringTest, LockedStringTooSmallForAssignmentGetsAnOrdinaryBuffer) {
  CString locked(u"ab");
  locked.LockBuffer();
  locked = CString(u"longer text");
  EXPECT_EQ(1, locked.GetRefs());
  EXPECT_EQ("longer text", Utf8(locked));
}

// The caller may write through the pointer, so it must not lead to the common empty value. With
// capacity 0 the NUL is the only unit that may be written.
TEST(CStringTest, LockingTheEmptyValueHandsOutARealBlock) {
  CString s;
  char16_t* p = s.LockBuffer();
  ASSERT_NE(nullptr, p);
  EXPECT_FALSE(s.IsSharedEmpty());
  EXPECT_EQ(0, s.GetCapacity());
  p[0] = 0;
  EXPECT_TRUE(CString().IsSharedEmpty());
}

TEST(CStringTest, EmptyOnLockedStringClearsInPlace) {
  CString s(u"abc");
  char16_t* p = s.LockBuffer();
  s.Empty();
  EXPECT_EQ(p, s.GetString());
  EXPECT_EQ(0, s.GetLength());
  CString t(u"abc");
  t.Empty();
  EXPECT_TRUE(t.IsSharedEmpty());
}

TEST(CStringTest, GetBufferZeroOnEmptyAllocatesWritableBlock) {
  CString s;
  char16_t* p = s.GetBuffer(0);
  ASSERT_NE(nullptr, p);
  EXPECT_FALSE(s.IsSharedEmpty());
  EXPECT_EQ(0, s.GetCapacity());
  p[0] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(0, s.GetLength());
}

// The other holder of a shared buffer, let go while AssignCopy allocates,
// as another thread may do at any moment.
struct SOtherHolder {
  CString* text;
  // Doubles as a flag: 0 means the hook has not acted yet.
  int32_t refsWhileAllocating = 0;
};

TEST(CStringTest, AssignCopyFromItsOwnSharedBufferCopiesBeforeReleasingIt) {
  CString other(u"shared text, long enough");
  CString s = other;
  ASSERT_EQ(2, other.GetRefs());
  SOtherHolder holder{&other};
  {
    testkit::CAllocationProbe probe;
    // Runs inside AssignCopy while it allocates, and drops the other holder. Had s let go of the
    // old block by then, that block would be freed before its first six units were copied.
    probe.SetHook(
        [](void* context, size_t) {
          auto* h = static_cast<SOtherHolder*>(context);
          // Acts on the first allocation only, so that a later one cannot overwrite the recorded
          // count.
          if (h->refsWhileAllocating != 0) return;
          h->refsWhileAllocating = h->text->GetRefs();
          *h->text = CString();  // the last other holder goes
        },
        &holder);
    // Copies the first 6 units of its own (shared) buffer: a new block is needed.
    EXPECT_TRUE(s.AssignCopy(6, s.GetString()));
  }
  // This string still held the buffer while the new one was made.
  EXPECT_EQ(2, holder.refsWhileAllocating);
  EXPECT_EQ("shared", Utf8(s));
  EXPECT_EQ(1, s.GetRefs());
}

// Setting a length or a NUL in the common empty value would write to memory that other empty
// strings read, so these calls have to leave it alone.
TEST(CStringTest, AssignCopyOfNothingLeavesTheEmptyValueUntouched) {
  CString s;
  EXPECT_TRUE(s.AssignCopy(0, u"x"));
  EXPECT_TRUE(s.IsSharedEmpty());
  s.ReleaseBuffer(0);
  s.ReleaseBuffer(-1);
  EXPECT_TRUE(s.IsSharedEmpty());
  EXPECT_EQ(u'\0', s.GetString()[0]);
}

TEST(CStringTest, GetBufferKeepsTextAndGrows) {
  CString s(u"abc");
  char16_t* p = s.GetBuffer(10);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(10, s.GetCapacity());
  EXPECT_EQ(3, s.GetLength());
  EXPECT_EQ("abc", Utf8(p));
  // These units lie past the current length, which stays 3 until ReleaseBuffer measures up to the
  // first NUL; that is why p[4] has to be set.
  p[3] = u'd';
  p[4] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ("abcd", Utf8(s));
  // 5 units fit the capacity of 10 and the block has no other holder, so no new one is made.
  EXPECT_EQ(p, s.GetBuffer(5));
}

struct SReleaseCase {
  int n;
  int expected_length;
};

class CStringReleaseBufferTest : public ::testing::TestWithParam<SReleaseCase> {};

// The block is filled without any NUL, so with -1 the search has to stop at the capacity instead
// of running past the end.
TEST_P(CStringReleaseBufferTest, LengthStaysWithinCapacity) {
  CString s;
  char16_t* p = s.GetBuffer(4);
  ASSERT_NE(nullptr, p);
  for (int i = 0; i <= 4; ++i) p[i] = u'x';  // the NUL slot too
  s.ReleaseBuffer(GetParam().n);
  EXPECT_EQ(GetParam().expected_length, s.GetLength());
  EXPECT_EQ(u'\0', s.GetString()[s.GetLength()]);
}

// Counts above the capacity of 4 are cut to 4. Of the negative ones, -1 means measure the text,
// while -7 gives length 0.
INSTANTIATE_TEST_SUITE_P(Lengths, CStringReleaseBufferTest,
                         ::testing::Values(SReleaseCase{-1, 4}, SReleaseCase{0, 0}, SReleaseCase{2, 2},
                                           SReleaseCase{4, 4}, SReleaseCase{5, 4}, SReleaseCase{INT_MAX, 4},
                                           SReleaseCase{-7, 0}));

TEST(CStringTest, ReleaseBufferMinusOneStopsAtTheFirstNul) {
  CString s;
  char16_t* p = s.GetBuffer(8);
  p[0] = u'a';
  p[1] = u'b';
  p[2] = 0;
  s.ReleaseBuffer(-1);
  EXPECT_EQ("ab", Utf8(s));
}

TEST(CStringTest, AllocBufferRefusesBadCounts) {
  for (int n : {-1, INT_MIN, CString::kMaxLength + 1, INT_MAX}) {
    CString s(u"keep");
    EXPECT_FALSE(s.AllocBuffer(n)) << n;
    EXPECT_EQ("keep", Utf8(s));
    CString t(u"keep");
    EXPECT_EQ(nullptr, t.GetBuffer(n)) << n;
    EXPECT_EQ("keep", Utf8(t));
    // The source holds one unit and its NUL, so a large count has to be refused before anything is
    // read.
    EXPECT_FALSE(s.AssignCopy(n, u"x")) << n;
  }
}

TEST(CStringTest, AppendRefusesLengthsPastTheLimit) {
  CString s(u"abc");
  EXPECT_FALSE(s.Append(u"x", -1));
  // The count alone is within the limit, but with the 3 units already there the sum is kMaxLength
  // + 1.
  EXPECT_FALSE(s.Append(u"x", CString::kMaxLength - 2));
  EXPECT_EQ("abc", Utf8(s));
  EXPECT_TRUE(s.Append(u"x", 0));
  EXPECT_EQ("abc", Utf8(s));
}

TEST(CStringTest, AppendWritesInPlaceWhenRoomIsLeft) {
  CString s(u"ab");
  char16_t* p = s.GetBuffer(10);
  s.ReleaseBuffer();
  s += u"cd";
  s += u'e';
  EXPECT_EQ(p, s.GetString());
  EXPECT_EQ("abcde", Utf8(s));
}

// The source lies in the very block being changed. At first the capacity of 3 is full, so the old
// block has to last until its units are copied into the new one; t has room left and copies within
// one block.
TEST(CStringTest, AppendOfItsOwnTextIsSafe) {
  CString s(u"abc");
  s.Append(s.GetString() + 1, 2);
  EXPECT_EQ("abcbc", Utf8(s));
  s.Append(s);
  EXPECT_EQ("abcbcabcbc", Utf8(s));
  CString t(u"xy");
  t.GetBuffer(10);
  t.ReleaseBuffer();
  t.Append(t.GetString(), 2);
  EXPECT_EQ("xyxy", Utf8(t));
}

struct SSliceCase {
  const char* name;
  std::function<CString(const CString&)> slice;
  const char* expected;
};

class CStringSliceTest : public ::testing::TestWithParam<SSliceCase> {};

TEST_P(CStringSliceTest, OfAbcde) {
  const CString s(u"abcde");
  const CString r = GetParam().slice(s);
  EXPECT_EQ(GetParam().expected, Utf8(r));
  if (r.GetLength() == 0) {
    EXPECT_TRUE(r.IsSharedEmpty());
  }
}

// A negative start becomes 0 and the count stays as given: Mid(-2, 2) gives ab, not an empty text.
// Counts past the end are cut, so Mid(3, 10) gives de, and negative counts give nothing.
INSTANTIATE_TEST_SUITE_P(
    Slices, CStringSliceTest,
    ::testing::Values(SSliceCase{"Mid3_10", [](const CString& s) { return s.Mid(3, 10); }, "de"},
                      SSliceCase{"Mid7_2", [](const CString& s) { return s.Mid(7, 2); }, ""},
                      SSliceCase{"MidMinus2_2", [](const CString& s) { return s.Mid(-2, 2); }, "ab"},
                      SSliceCase{"Mid1_Minus1", [](const CString& s) { return s.Mid(1, -1); }, ""},
                      SSliceCase{"Mid5_1", [](const CString& s) { return s.Mid(5, 1); }, ""},
                      SSliceCase{"Mid2", [](const CString& s) { return s.Mid(2); }, "cde"},
                      SSliceCase{"MidMinus3", [](const CString& s) { return s.Mid(-3); }, "abcde"},
                      SSliceCase{"LeftMinus1", [](const CString& s) { return s.Left(-1); }, ""},
                      SSliceCase{"Left99", [](const CString& s) { return s.Left(99); }, "abcde"},
                      SSliceCase{"Left2", [](const CString& s) { return s.Left(2); }, "ab"},
                      SSliceCase{"Right1", [](const CString& s) { return s.Right(1); }, "e"},
                      SSliceCase{"Right99", [](const CString& s) { return s.Right(99); }, "abcde"},
                      SSliceCase{"RightMinus1", [](const CString& s) { return s.Right(-1); }, ""}),
    testkit::SParamName());

struct SDeleteCase {
  int index;
  int count;
  const char* expected;
};

class CStringDeleteTest : public ::testing::TestWithParam<SDeleteCase> {};

TEST_P(CStringDeleteTest, OfAbcde) {
  CString s(u"abcde");
  // Delete returns the length from before the deletion, hence 5 for each case.
  EXPECT_EQ(5, s.Delete(GetParam().index, GetParam().count));
  EXPECT_EQ(GetParam().expected, Utf8(s));
  EXPECT_EQ(u'\0', s.GetString()[s.GetLength()]);
}

// A negative index becomes 0 without shortening the count, so -4 with 2 removes ab. Counts of 0 or
// below remove nothing, and INT_MAX is cut to the units that remain.
INSTANTIATE_TEST_SUITE_P(Cases, CStringDeleteTest,
                         ::testing::Values(SDeleteCase{1, 99, "a"}, SDeleteCase{5, 1, "abcde"},
                                           SDeleteCase{2, 0, "abcde"}, SDeleteCase{2, -3, "abcde"},
                                           SDeleteCase{-4, 2, "cde"}, SDeleteCase{1, 2, "ade"},
                                           SDeleteCase{4, 1, "abcd"}, SDeleteCase{0, INT_MAX, ""}));

struct SFindCase {
  const char16_t* text;
  char16_t c;
  int first;
  int last;
};

class CStringFindTest : public ::testing::TestWithParam<SFindCase> {};

TEST_P(CStringFindTest, FirstAndLast) {
  const CString s(GetParam().text);
  EXPECT_EQ(GetParam().first, s.Find(GetParam().c));
  EXPECT_EQ(GetParam().last, s.ReverseFind(GetParam().c));
}

// The search goes by UTF-16 unit, not by character: U+1F600 is stored as D83D DE00, so its second
// half is found at index 2.
INSTANTIATE_TEST_SUITE_P(Cases, CStringFindTest,
                         ::testing::Values(SFindCase{u"", u'a', -1, -1}, SFindCase{u"a\\b\\c", u'\\', 1, 3},
                                           SFindCase{u"abc", u'x', -1, -1}, SFindCase{u"aaa", u'a', 0, 2},
                                           SFindCase{u"x\U0001F600y", char16_t(0xDE00), 2, 2}));

struct SCompareCase {
  const char16_t* a;
  const char16_t* b;
  int exact_sign;
  int no_case_sign;
};

int Sign(int v) {
  return (v > 0) - (v < 0);
}

class CStringCompareTest : public ::testing::TestWithParam<SCompareCase> {};

TEST_P(CStringCompareTest, Signs) {
  const CString a(GetParam().a);
  EXPECT_EQ(GetParam().exact_sign, Sign(a.Compare(GetParam().b)));
  EXPECT_EQ(GetParam().no_case_sign, Sign(a.CompareNoCase(GetParam().b)));
  EXPECT_EQ(GetParam().exact_sign == 0, a == GetParam().b);
  EXPECT_EQ(GetParam().exact_sign == 0, a == CString(GetParam().b));
}

// Exact order goes by unit value: a (0x61) is above A (0x41), and U+00C4 is below U+00E4. Without
// case both pairs are equal, so folding reaches beyond ASCII. A null text compares as empty.
INSTANTIATE_TEST_SUITE_P(Cases, CStringCompareTest,
                         ::testing::Values(SCompareCase{u"abc", u"abc", 0, 0},
                                           SCompareCase{u"abc", u"ABC", 1, 0},
                                           SCompareCase{u"abc", u"abd", -1, -1},
                                           SCompareCase{u"", nullptr, 0, 0},
                                           SCompareCase{u"\u00C4rger", u"\u00E4RGER", -1, 0},
                                           SCompareCase{u"ab", u"abc", -1, -1}));

// Lengths count: a has 4 units, so it differs from ab although both read the same up to the first
// NUL.
TEST(CStringTest, EqualityCountsEmbeddedUnits) {
  const CString a(u"ab\0c", 4), b(u"ab\0d", 4);
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a == u"ab");
  EXPECT_TRUE(a == CString(u"ab\0c", 4));
}

TEST(CStringTest, MoveLeavesTheSourceEmpty) {
  CString a(u"moved");
  const char16_t* p = a.GetString();
  CString b(std::move(a));
  EXPECT_EQ(p, b.GetString());
  EXPECT_TRUE(a.IsSharedEmpty());  // NOLINT(bugprone-use-after-move)
}

TEST(CStringTest, ReferenceCountsSurviveConcurrentCopies) {
  const CString shared(u"worker text");
  // Each round raises the shared count twice and lowers it twice. Four threads do this 20000 times
  // each, so updates that were not atomic would be likely to leave a count other than 1.
  auto churn = [&shared] {
    for (int i = 0; i < 20000; ++i) {
      CString copy(shared);
      CString other;
      other = copy;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(churn);
  // The count can be checked only after the threads have ended, as their copies raise it too.
  for (auto& t : threads) t.join();
  EXPECT_EQ(1, shared.GetRefs());
  EXPECT_EQ("worker text", Utf8(shared));
}

}  // namespace
