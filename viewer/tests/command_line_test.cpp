// The first command-line argument as the shell quotes it.

#include <gtest/gtest.h>

#include <string>

#include "viewer/command_line.h"

namespace {

// Runs GetFirstCommandLineArgument over a table of raw command lines and compares the texts, not
// the pointers.
struct SCase {
  const char16_t* commandLine;
  const char16_t* argument;
};

// Inside quotes a doubled quote stands for one quote character and blanks belong to the argument;
// a missing closing quote lets it run to the end of the line.
const SCase kCases[] = {
    {u"  \"C:\\My Backups\\b.qorbkp\" /x", u"C:\\My Backups\\b.qorbkp"},
    {u"C:\\plain.qorbkp /x", u"C:\\plain.qorbkp"},
    {u"\"\"", u""},
    {u"\"\" rest", u""},
    {u"\"a \"\"quoted\"\" name\"", u"a \"quoted\" name"},
    {u"\"unterminated name", u"unterminated name"},
    {u"\"one\"two three", u"onetwo"},
    {u"\t\r\n", u""},
    {u"", u""},
    {u"x\"y z\"", u"xy z"},
};

TEST(CommandLineTest, FirstArgumentFollowsTheQuotingRules) {
  for (const SCase& c : kCases) {
    // Narrows each UTF-16 unit to a char, which is readable here because the table is ASCII.
    SCOPED_TRACE(std::string(c.commandLine, c.commandLine + std::u16string(c.commandLine).size()));
    EXPECT_EQ(std::u16string(GetFirstCommandLineArgument(c.commandLine).GetString()),
              std::u16string(c.argument));
  }
  EXPECT_TRUE(GetFirstCommandLineArgument(nullptr).IsEmpty());
}

}  // namespace
