// CTargetFile with a target given relative to the current folder: the
// temporary file lies beside the target, not in the root of the drive.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "content/target_file.h"
#include "content/tests/content_test_util.h"
#include "foundation/sys/file.h"
#include "testkit/param_name.h"

namespace {

using content_test::CTempFolder;
using content_test::ReadWholeFile;

// Makes a folder the current one for its lifetime.
class CCurrentFolder {
 public:
  explicit CCurrentFolder(const std::u16string& folder) {
    std::error_code ec;
    m_old = std::filesystem::current_path(ec);
    std::filesystem::current_path(std::filesystem::path(folder), ec);
    m_ok = !ec;
  }
  ~CCurrentFolder() {
    std::error_code ec;
    std::filesystem::current_path(m_old, ec);
  }
  bool ok() const { return m_ok; }

 private:
  std::filesystem::path m_old;
  bool m_ok = false;
};

// Every file and folder below root ("name\\" for a folder), sorted.
std::vector<std::string> Listing(const std::u16string& root) {
  std::vector<std::string> out;
  content_test::ListTree(root, u"", out);
  std::sort(out.begin(), out.end());
  return out;
}

struct SRelativeCase {
  const char* name;
  const char16_t* target;  // relative to the current folder
  const char16_t* temp;    // where the temporary file lies in it (backslashes)
  const char16_t* placed;  // where the target lies in it (backslashes)
};

const SRelativeCase kRelativeCases[] = {
    {"BareName", u"bare.txt", u"T.tmp", u"bare.txt"},
    {"ForwardSlash", u"sub/f.txt", u"sub\\T.tmp", u"sub\\f.txt"},
    {"Backslash", u"sub\\f.txt", u"sub\\T.tmp", u"sub\\f.txt"},
};

// "sub\\" and the one file given, sorted as a listing is.
std::vector<std::string> SubAnd(const char16_t* file) {
  std::vector<std::string> out{"sub\\", content_test::Narrow(file)};
  std::sort(out.begin(), out.end());
  return out;
}

class TargetFileRelativeTest : public testing::TestWithParam<SRelativeCase> {};

TEST_P(TargetFileRelativeTest, TemporaryFileLiesBesideTheTarget) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  ASSERT_TRUE(JyxCreateFolderPath(temp.Sub(u"sub").c_str()));
  CCurrentFolder current(temp.path());
  ASSERT_TRUE(current.ok());
  {
    CTargetFile file(GetParam().target, u"T.tmp");
    ASSERT_TRUE(file.IsOpen());
    uint32_t done = 0;
    ASSERT_TRUE(file.GetStream()->Write("NEW", 3, &done));
    EXPECT_EQ(Listing(temp.path()), SubAnd(GetParam().temp));
    EXPECT_TRUE(file.Commit());
  }
  EXPECT_EQ(Listing(temp.path()), SubAnd(GetParam().placed));
  EXPECT_EQ(ReadWholeFile(temp.Sub(GetParam().placed)), (std::vector<uint8_t>{'N', 'E', 'W'}));
}

INSTANTIATE_TEST_SUITE_P(Table, TargetFileRelativeTest, testing::ValuesIn(kRelativeCases),
                         testkit::SParamName());

}  // namespace
