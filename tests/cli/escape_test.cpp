#include "cli/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace tracestat {
namespace {

// Whatever the bytes, the escaped text is printable ASCII on one line, and
// the escapes say which byte stood there.
TEST(EscapeTest, LeavesOnlyPrintableAsciiOnOneLine) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"run.trace", "run.trace"},
      {"a\"b\\c", "a\\\"b\\\\c"},
      {"tab\there", "tab\\there"},
      {"two\nlines", "two\\nlines"},
      {"cr\r", "cr\\r"},
      {std::string("nul\0x", 5), "nul\\0x"},
      {"\x1b[2Jclear", "\\x1B[2Jclear"},
      {"\x7f", "\\x7F"},
      {"\xc5\xa1", "\\xC5\\xA1"},  // UTF-8 bytes beyond ASCII
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escaped(c.text), c.expected) << c.expected;
  }
}

}  // namespace
}  // namespace tracestat
