#include "check/first_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_support.h"

namespace tracestat {
namespace {

using namespace std::string_literals;
using namespace testing_support;

TEST(FirstBytesTest, FirstLineFindingsAreAboutTheFile) {
  // The first line's bytes tell the file's form; line 2 is what makes it look so.
  const struct {
    std::string trace;
    std::string finding;
  } cases[] = {
      {"\xEF\xBB\xBFured_uni,1,1\nvsim,0,2\n", "error byte-order-mark"},
      {"\xEF\xBB\xBF# header\nvsim,0,2\n", "warning byte-order-mark"},
      {"\xFF\xFEu\0r\0\n\0v\0"s, "error utf-16"},
      {"\xFE\xFF\0u\0r\n"s, "error utf-16"},
      {"u\0r\0e\0\n\0"s, "error utf-16"},
      {"\0u\0r\0e\n"s, "error binary"},
      {"\0\0\0\0"s, "error binary"},
      {"\xFF\xFE\0\0u\0\0\0\n\0\0\0"s, "error utf-32"},
      {"\x1F\x8B\x08\x00junk\n", "error binary"},
      {"PK\x03\x04junk\n", "error binary"},
      {"\x7F"
       "ELF\x02\x01\x01\n",
       "error binary"},
      {"junk\x01\x02\n", "error binary"},
  };
  for (const auto& [trace, finding] : cases) {
    SCOPED_TRACE(testing::PrintToString(trace));
    const std::vector<std::string> found = findingsOnLine(check(trace).output, 1);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), finding);
  }
}

TEST(FirstBytesTest, ByteOrderMarkedLineIsExaminedWithoutTheMark) {
  const struct {
    std::string trace;
    std::vector<std::string> findings;
  } cases[] = {
      {"\xEF\xBB\xBFured_uni,1x,1\nvsim,0,2\n", {"error byte-order-mark"}},
      {"\xEF\xBB\xBFured_Uni,1,1\nvsim,0,2\n", {"warning byte-order-mark", "error misspelt-event"}},
      {"\xEF\xBB\xBF\nvsim,0,2\n", {"warning byte-order-mark", "note blank-line"}},
      {"\xEF\xBB\xBFured_uni,1,0\rizred_uni,1,0\r\nvsim,0,2\n",
       {"error byte-order-mark", "error carriage-return"}},
      {"\xEF\xBB\xBFured_uni,1,1\0\nvsim,0,2\n"s, {"error byte-order-mark", "warning nul"}},
  };
  for (const auto& [trace, findings] : cases) {
    SCOPED_TRACE(testing::PrintToString(trace));
    EXPECT_EQ(findingsOnLine(check(trace).output, 1), findings);
  }
}

TEST(FirstBytesTest, WideTextIsReportedOnceNotOnEveryLine) {
  std::string trace = "\xFF\xFE";
  for (const char c : std::string(5000, 'x') + "ured_uni,1,1\nizred_uni,1,2\n\nvsim,0,3\n") {
    trace += c;
    trace += '\0';
  }
  const std::string output = check(trace).output;
  EXPECT_NE(output.find("[utf-16]"), std::string::npos);
  EXPECT_EQ(output.find("[nul]"), std::string::npos) << output;
  EXPECT_EQ(output.find("[long-line]"), std::string::npos) << output;
}

TEST(FirstBytesTest, AfterBinaryDataLinesAreNotExamined) {
  const std::string output = check("\x1F\x8B\x08\n\xFF\x01garbage\0\n\n,,\x80\nvsim,0,1\n"s).output;
  EXPECT_EQ(output.find("t:2:"), std::string::npos) << output;
  EXPECT_EQ(output.find("t:3:"), std::string::npos) << output;
  EXPECT_EQ(output.find("t:4:"), std::string::npos) << output;
}

}  // namespace
}  // namespace tracestat
