// The filter lists of the common file dialogs.

#include "foundation/file_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parts of a filter list as the dialog reads them: up to the first pair
// of NULs, never past the list's units.
std::vector<std::u16string> ReadFilterList(const CJyxArray<char16_t>& list, bool* terminated) {
  std::vector<std::u16string> parts;
  std::u16string part;
  *terminated = false;
  for (int i = 0; i < list.count; ++i) {
    if (list.data[i] != 0) {
      part += list.data[i];
      continue;
    }
    if (part.empty()) {
      *terminated = true;
      break;
    }
    parts.push_back(part);
    part.clear();
  }
  return parts;
}

struct SFilterCase {
  const char16_t* filter;
  std::vector<std::u16string> parts;
};

TEST(FilterListTest, BarsBecomeNulsAndTheListEndsWithTwo) {
  const SFilterCase cases[] = {
      {u"All Files|*.*||", {u"All Files", u"*.*"}},
      {u"vCard files|*.vcf|All Files|*.*||", {u"vCard files", u"*.vcf", u"All Files", u"*.*"}},
      {u"Registry Files|*.reg|All Files|*.*", {u"Registry Files", u"*.reg", u"All Files", u"*.*"}},
      {u"Fichiers|*.*|", {u"Fichiers", u"*.*"}},
      {u"", {}},
      {u"||", {}},
  };
  for (const SFilterCase& c : cases) {
    SCOPED_TRACE(std::string(c.filter, c.filter + std::u16string(c.filter).size()));
    CJyxArray<char16_t> list;
    ASSERT_TRUE(MakeFilterList(CString(c.filter), list));
    ASSERT_GE(list.count, 2);
    EXPECT_EQ(list.data[list.count - 1], 0);
    EXPECT_EQ(list.data[list.count - 2], 0);
    bool terminated = false;
    EXPECT_EQ(ReadFilterList(list, &terminated), c.parts);
    EXPECT_TRUE(terminated);
  }
}

}  // namespace
