/*
 * Feeds byte strings through an in-memory input to readLines and compares the texts and flags that
 * reach the sink with the expected lines. Each input is read with every available scan, by a sink
 * with a fast road and by one without, and all readings must agree. The sink also recomputes both
 * comma positions from the text. A table covers line ends, NULs and cuts, and a generated input
 * moves lines across the reader's blocks.
 */
#include "core/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/line_scans.h"
#include "support/memory_input.h"

namespace tracestat {
namespace {

using namespace std::string_literals;

// A line text comes from the reader alone, inside its padded block: nothing
// else can make one, nor point one at other bytes.
static_assert(!std::is_default_constructible_v<LineText>);
static_assert(
    !std::is_constructible_v<LineText, std::string_view, std::size_t, std::size_t, bool, bool, bool>);
static_assert(!std::is_copy_assignable_v<LineText>);

// Holds its own copy of a text, so it can be compared after the sink call has returned. The flags
// default to false, so an expected line spells out no more than the flags up to the last one set:
// {"ab", false, true} is a text ended by a NUL.
struct Line {
  std::string text;
  bool cut = false;
  bool nul = false;
  bool carriageReturn = false;

  friend bool operator==(const Line&, const Line&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << '"' << line.text << '"' << (line.cut ? " cut" : "") << (line.nul ? " nul" : "")
               << (line.carriageReturn ? " cr" : "");
  }
};

// A sink that records every line, taking the lines of the fast road there
// when Fast is set, so that the texts and commas of both roads are checked.
template <bool kFast>
struct RecordingSink {
  // The sink is passed as a temporary, so the lines are collected in the caller's vector and
  // outlive it.
  std::vector<Line>& lines;

  void operator()(const LineText& line) { record(line); }
  // With kFast false the constraint is not met, so the sink offers no usable fast member and the
  // reader has to take the plain call for each line.
  bool fast(const LineText& line) requires kFast {
    record(line);
    return true;
  }

  void record(const LineText& line) {
    // A missing comma counts as the text's size, which is what min makes of npos. So "ab" gives 2
    // and 2, "a,b" gives 1 and 3, and "," gives 0 and 1.
    const std::size_t comma1 = std::min(line.text.find(','), line.text.size());
    const std::size_t comma2 =
        comma1 == line.text.size() ? comma1 : std::min(line.text.find(',', comma1 + 1), line.text.size());
    EXPECT_EQ(line.comma1, comma1) << line.text;
    EXPECT_EQ(line.comma2, comma2) << line.text;
    lines.push_back({std::string(line.text), line.cut, line.nul, line.carriageReturn});
  }
};

// The lines readLines hands out, read with every scan the processor has, by
// a sink with a fast road and by one without; all must agree, and the comma
// positions must be those of the text.
std::vector<Line> linesOf(const std::string& bytes) {
  std::vector<std::vector<Line>> readings;
  for (const LineScan scan : testing_support::availableLineScans()) {
    const testing_support::MemoryInput in(bytes);
    std::vector<Line> lines;
    EXPECT_EQ(readLines(in.fd(), RecordingSink<false>{lines}, scan), ReadStatus::endOfInput);
    readings.push_back(lines);
    lines.clear();
    // The first reading has used up the input; without going back to its start the second would
    // find no lines.
    in.rewind();
    EXPECT_EQ(readLines(in.fd(), RecordingSink<true>{lines}, scan), ReadStatus::endOfInput);
    readings.push_back(lines);
  }
  for (const std::vector<Line>& lines : readings) {
    // Comparing the readings here lets the callers check a single one against their expectation.
    EXPECT_EQ(lines, readings.front());
  }
  return readings.front();
}

struct LinesCase {
  const char* label;
  std::string bytes;
  std::vector<Line> lines;
};

class ReadLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(ReadLinesTest, CutsTheTextsAndSaysWhatWasTakenOff) {
  EXPECT_EQ(linesOf(GetParam().bytes), GetParam().lines);
}

// The longest text that is kept whole; one more byte before the line end makes the line cut.
const std::string k1023(1023, 'a');

// The literals with a NUL inside carry the s suffix, as a plain literal would end at the NUL when
// made a string. The order of the steps shows in the mixed cases. The text ends at the NUL or the
// cut first, and one carriage return is taken off after that: 1022 letters, "\r" and "zz" are cut
// to 1023 bytes, then lose the "\r", leaving 1022 letters with both flags set.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ReadLinesTest,
    testing::Values(LinesCase{"Empty", "", {}}, LinesCase{"OneNewline", "\n", {{""}}},
                    LinesCase{"LastLineWithoutNewline", "a\nb", {{"a"}, {"b"}}},
                    LinesCase{"BlankLines", "\n\na\n", {{""}, {""}, {"a"}}},
                    LinesCase{"Crlf", "a\r\n\r\n", {{"a", false, false, true}, {"", false, false, true}}},
                    LinesCase{"OnlyOneCarriageReturnTakenOff", "a\r\r\n", {{"a\r", false, false, true}}},
                    LinesCase{"CarriageReturnInsideStays", "a\rb\n", {{"a\rb"}}},
                    LinesCase{"CarriageReturnOnlyLineEndsMakeOneLine", "a\rb\rc", {{"a\rb\rc"}}},
                    LinesCase{"NulEndsTheText", "ab\0cd\nef\n"s, {{"ab", false, true}, {"ef"}}},
                    LinesCase{"CarriageReturnBeforeNul", "ab\r\0cd\n"s, {{"ab", false, true, true}}},
                    LinesCase{"NulAtTheVeryEnd", "ab\0"s, {{"ab", false, true}}},
                    LinesCase{"TextOf1023IsWhole", k1023 + "\nb\n", {{k1023}, {"b"}}},
                    LinesCase{"NulRightAfter1023", k1023 + "\0x\nb\n"s, {{k1023, false, true}, {"b"}}},
                    LinesCase{"LineOf1024IsCut", k1023 + "z\nb\n", {{k1023, true}, {"b"}}},
                    LinesCase{"NulBeyond1023DoesNotCountAsNul", k1023 + "z\0\nb\n"s, {{k1023, true}, {"b"}}},
                    LinesCase{"CutLastLineWithoutNewline", k1023 + "zzz", {{k1023, true}}},
                    LinesCase{"BytesThatShareLowBitsWithLineEndsStayInTheText",
                              "\x1a\x2a\x3a\x8a\xfa|\x10\x20\x30\x80\xf0\n",
                              {{"\x1a\x2a\x3a\x8a\xfa|\x10\x20\x30\x80\xf0"}}},
                    LinesCase{
                        "CommasAndNoCommas", "a,b,c,d\n,\n,,\nab\n", {{"a,b,c,d"}, {","}, {",,"}, {"ab"}}},
                    LinesCase{"CommasAcrossTheWindowsHalves",
                              "a," + std::string(40, 'b') + ",c\n" + std::string(33, 'x') + ",a,b\na,b," +
                                  std::string(40, 'c') + ",d\n" + std::string(31, 'e') + ",,f\n",
                              {{"a," + std::string(40, 'b') + ",c"},
                               {std::string(33, 'x') + ",a,b"},
                               {"a,b," + std::string(40, 'c') + ",d"},
                               {std::string(31, 'e') + ",,f"}}},
                    LinesCase{"CommaAfterTheTextIsNotCounted", "ab\0,c\n"s, {{"ab", false, true}}},
                    LinesCase{"CommasOfALineBeyondTheWindow",
                              std::string(70, 'a') + "," + std::string(70, 'b') + ",c\n",
                              {{std::string(70, 'a') + "," + std::string(70, 'b') + ",c"}}},
                    LinesCase{"CutTextEndingInCarriageReturn",
                              std::string(1022, 'a') + "\rzz\n",
                              {{std::string(1022, 'a'), true, false, true}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ReadLinesTest, LinesOfEveryLengthAcrossBlockBoundaries) {
  // Lines of lengths around the cut at every offset of the reader's blocks.
  std::string bytes;
  std::vector<Line> expected;
  // Lengths run from 1 to 1100 and start again. One round takes 606650 bytes with its newlines, so
  // the 786432 wanted here need a second, partial round, in which the same lengths fall at other
  // offsets.
  for (std::size_t length = 1; bytes.size() < 3 * 256 * 1024; length = length % 1100 + 1) {
    // Neighbouring lines use different letters, so bytes taken from the wrong line show up in the
    // comparison.
    std::string line(length, static_cast<char>('a' + length % 26));
    bytes += line + "\n";
    const bool cut = length > 1023;
    expected.push_back({cut ? line.substr(0, 1023) : line, cut});
  }
  EXPECT_EQ(linesOf(bytes), expected);
}

}  // namespace
}  // namespace tracestat
