/*
 * Checks how the opening bytes of a trace decide whether its lines are examined as text. The tests
 * pass traces built in memory to check() and either take the findings of one line from its output
 * with findingsOnLine() or search the raw output, where wording or the absence of a finding
 * matters. A UTF-8 byte order mark leaves the trace examinable, while wide text and binary data
 * give a finding about the file and silence those about its lines.
 */
#include "check/first_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_support.h"

namespace tracestat {
namespace {

using namespace std::string_literals;
using namespace testing_support;

// The order of recognition matters: FF FE 00 00 starts with the UTF-16 mark FF FE, so the longer
// mark has to win or utf-32 would come out as utf-16. The UTF-8 mark is an error where it hides an
// event name and a warning where a comment follows it.
TEST(FirstBytesTest, FirstLineFindingsAreAboutTheFile) {
  // The first line's bytes tell the file's form; line 2 is what makes it look so.
  const struct {
    // Traces with zero bytes need the s suffix, because a plain literal turned into a std::string
    // ends at its first zero byte.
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
      {"junk\x01\x02\n", "error binary"},
  };
  for (const auto& [trace, finding] : cases) {
    SCOPED_TRACE(testing::PrintToString(trace));
    const std::vector<std::string> found = findingsOnLine(check(trace).output, 1);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), finding);
  }
}

TEST(FirstBytesTest, KnownFormatsAreToldByTheirFirstBytes) {
  // Each format's first bytes, then a line that would be a finding of its
  // own in a text trace; the bytes short of their last one are not the format.
  const struct {
    // Some literals are split after a hex escape because the escape would otherwise swallow the
    // next letter or digit, as the 7 after FD or the E after 7F.
    std::string magic;
    std::string finding;
  } cases[] = {
      {"\x1F\x8B",
       "gzip-compressed data, not a text trace: tracestat finds no event in it; it was compressed twice, "
       "and tracestat undoes one compression only: decompress it once first, e.g. with zcat"},
      {"PK\x03\x04",
       "a zip archive, not a text trace: tracestat finds no event in it; unpack it first, e.g. with "
       "unzip -p"},
      {"\xFD"
       "7zXZ",
       "xz-compressed data, not a text trace: tracestat finds no event in it; it was compressed twice, "
       "and tracestat undoes one compression only: decompress it once first, e.g. with xzcat"},
      {"\x28\xB5\x2F\xFD",
       "zstd-compressed data, not a text trace: tracestat finds no event in it; it was compressed twice, "
       "and tracestat undoes one compression only: decompress it once first, e.g. with zstdcat"},
      {"BZh",
       "bzip2-compressed data, not a text trace: tracestat finds no event in it; decompress it first, e.g. "
       "with bzcat"},
      {"7z\xBC\xAF\x27\x1C",
       "a 7z archive, not a text trace: tracestat finds no event in it; unpack it first"},
      {"\x7F"
       "ELF",
       "a program (ELF), not a text trace: tracestat finds no event in it; give it the trace the program "
       "writes"},
      {"%PDF-", "a PDF document, not a text trace: tracestat finds no event in it; export the trace as text"},
      {"\x89PNG", "a PNG image, not a text trace: tracestat finds no event in it; give it the trace itself"},
  };
  for (const auto& [magic, finding] : cases) {
    SCOPED_TRACE(testing::PrintToString(magic));
    // The 9 also completes the bzip2 signature, in which a digit follows BZh.
    const std::string output = check(magic + "9,1,1\nbogus\n").output;
    // Position 0 means that nothing is reported ahead of the finding about the file.
    EXPECT_EQ(output.find("t:1: error: the file is " + finding + " [binary]\n"), 0u) << output;
    EXPECT_EQ(output.find("[unknown-event]"), std::string::npos) << output;
    // For BZh the shortened trace starts with BZ9,1,1, which must not pass for bzip2 data.
    const std::string cut = check(magic.substr(0, magic.size() - 1) + "9,1,1\n").output;
    EXPECT_EQ(cut.find(finding), std::string::npos) << cut;
  }
}

TEST(FirstBytesTest, ByteOrderMarkedLineIsExaminedWithoutTheMark) {
  const struct {
    std::string trace;
    // The whole list is compared, so the mark's own bytes must not add a non-ascii finding. In the
    // first case 1x adds no trailing-text either, since a marked event is not read and its fields
    // stay unexamined.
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
