/*
 * Feeds small traces through a TraceChecker and compares what it prints, the run state it leaves
 * and its verdict with the expected ones. Many tests go through check, which repeats checkWith for
 * the line scans at hand, and then pick one line's findings out of the printed text with
 * findingsOnLine. The table suites share one test body and examine the second of three lines; the
 * later tests build whole traces for rules about the file, the end of input or a full list. Where
 * the run state matters, readTrace supplies the state to match.
 */
#include "trace_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "line_scans.h"
#include "memory_input.h"
#include "random_text.h"
#include "trace_reader.h"

namespace tracestat {
namespace {

using namespace std::string_literals;

// The highest limit holds back no finding of any kind, and false leaves findings printed; with
// true only the summary comes out.
constexpr CheckOptions kPrintAll{std::numeric_limits<std::uint64_t>::max(), false};

struct Checked {
  std::string output;
  RunState state;
  std::uint64_t overflowLine;
};

// Each call has its own checker and descriptor, so no count, state or read position carries over
// between scans. The name t starts the printed lines, which findingsOnLine relies on.
Checked checkWith(const std::string& trace, CheckOptions options, LineScan scan) {
  std::ostringstream out;
  TraceChecker checker(out, "t", options);
  const testing_support::MemoryInput in(trace);
  EXPECT_EQ(checkTrace(in.fd(), checker, scan), ReadStatus::endOfInput);
  checker.writeSummary();
  return {out.str(), checker.state(), checker.overflowLine()};
}

// Checks the trace with every scan this processor runs; they must say the
// same and leave the same run.
Checked check(const std::string& trace, CheckOptions options = kPrintAll) {
  const Checked first = checkWith(trace, options, LineScan::portable);
  for (const LineScan scan : testing_support::availableLineScans()) {
    const Checked other = checkWith(trace, options, scan);
    EXPECT_EQ(other.output, first.output);
    EXPECT_TRUE(identicalRuns(other.state, first.state));
  }
  return first;
}

// The findings on one line, as "severity kind", in their order.
std::vector<std::string> findingsOnLine(const std::string& output, int lineNumber) {
  std::vector<std::string> found;
  std::istringstream lines(output);
  // The colon and blank after the number matter: "t:2: " does not match a line that starts "t:21:
  // ". The summary starts "t: " and matches no number.
  const std::string prefix = "t:" + std::to_string(lineNumber) + ": ";
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(prefix)) {
      const std::string rest = line.substr(prefix.size());
      // The severity runs up to the first colon, and the kind stands between the last [ and the ]
      // that ends the line. For "warning: x [nul]", 16 characters long, the last [ is at 11, so
      // the 16 - 11 - 2 = 3 characters from 12 on are the kind. Searching from the back passes
      // over a [ in quoted trace text.
      found.push_back(rest.substr(0, rest.find(':')) + " " +
                      rest.substr(rest.rfind('[') + 1, rest.size() - rest.rfind('[') - 2));
    }
  }
  return found;
}

// One line after a plain first one, and what the checker must say of it.
struct LineCase {
  const char* label;
  // A std::string built with the s suffix can hold NUL bytes; a plain literal would end at the
  // first one.
  std::string line;
  std::vector<std::string> findings;
};

class LineFindingsTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineFindingsTest, AreWhatTracestatMakesOfTheLine) {
  const Checked checked = check("usal_pak,100,0.5\n" + GetParam().line + "\nvsim,0,1e9\n");
  EXPECT_EQ(findingsOnLine(checked.output, 2), GetParam().findings) << checked.output;
}

const std::string kLongTime = "1." + std::string(30, '0') + "1";

// An unknown name is an error when it is one slip from an event name, such as a wrong case, a
// blank beside it or one character wrong, and a warning when it is further off: ured_uxi against
// urxd_uxi. The text is cut first, so a NUL after ured leaves just ured, and vsim\r\r keeps one
// carriage return in its name, while those after a time pass as blanks. The 2000 blanks push the x
// past the 1023 characters that are read.
INSTANTIATE_TEST_SUITE_P(
    Names, LineFindingsTest,
    testing::Values(
        LineCase{"EventName", "ured_uni,1,1", {}}, LineCase{"OtherCase", "Vsim,0,1", {"error unknown-event"}},
        LineCase{"BlankBefore", "\tizsal_pak,100,1", {"error unknown-event"}},
        LineCase{"BlankAfter", "izsal_pak ,100,1", {"error unknown-event"}},
        LineCase{"CharacterMissing", "vsm,0,1", {"error unknown-event"}},
        LineCase{"CharacterTooMany", "izsal_pakk,100,1", {"error unknown-event"}},
        LineCase{"CharactersSwapped", "uerd_uni,1,1", {"error unknown-event"}},
        LineCase{"CharacterWrong", "ured_uxi,1,1", {"error unknown-event"}},
        LineCase{"TwoCharactersWrong", "urxd_uxi,1,1", {"warning unknown-event"}},
        LineCase{"NotNearAnEvent", "# a comment", {"warning unknown-event"}},
        LineCase{"LongName", std::string(200, 'u'), {"warning unknown-event"}},
        LineCase{"NoName", ",1,1", {"warning unknown-event"}}, LineCase{"Empty", "", {"note blank-line"}},
        LineCase{"OnlyBlanks", " \t ", {"note blank-line"}},
        LineCase{"Semicolons", "ured_uni;1;1", {"error separator"}},
        LineCase{"Tabs", "ured_uni\t1\t1", {"error separator"}},
        LineCase{"Blanks", "ured_uni 1 1", {"error separator"}},
        LineCase{"CarriageReturnOnly", "ured_uni,1,1\rizred_uni,1,1", {"error carriage-return"}},
        LineCase{"CarriageReturnsBeforeTheLineEnd", "ured_uni,1,1\r\r\r", {}},
        LineCase{"CarriageReturnAfterAName", "vsim\r\r", {"error unknown-event"}},
        LineCase{"NulInTheName", "ured\0_uni,1,1"s, {"warning nul", "warning unknown-event"}},
        LineCase{"NulAfterTheTime", "ured_uni,1,1\0junk"s, {"warning nul"}},
        LineCase{"BeyondTheCut", "ured_uni,1,1" + std::string(2000, ' ') + "x", {"warning long-line"}},
        LineCase{"OutsideAscii", "ured_uni,1,1\xC2\xA0", {"warning non-ascii", "warning trailing-text"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A missing or unreadable time counts as 0, hence time-backwards beside missing-field or
// no-number. Identifiers are held to 32 bits by value and not by length, so leading zeros are
// fine. 1e-400 is a nonzero number that reads as 0 and is out of range, while 0e400 is a true 0. A
// third comma is a decimal comma in 2,5 but not in 2.5,5 or 2,x.
INSTANTIATE_TEST_SUITE_P(
    Fields, LineFindingsTest,
    testing::Values(
        LineCase{"PlainFields", "ured_uni,7,2.5", {}},
        LineCase{"BlanksAroundNumbers", "ured_uni, 7 ,\t2.5 ", {}},
        LineCase{"SignsAndLeadingZeros", "ured_uni,+007,+2.5", {}},
        LineCase{"ZeroTimeAfterTheStart", "ured_uni,7,0.000", {"warning time-backwards"}},
        LineCase{"FractionWithoutDigitsBefore", "ured_uni,7,.5", {}},
        LineCase{"PointWithoutFraction", "ured_uni,7,5.", {}}, LineCase{"Exponent", "ured_uni,7,25E-1", {}},
        LineCase{"ManyDigits", "ured_uni,7," + kLongTime, {}},
        LineCase{"NoComma", "vsim", {"warning missing-field", "warning time-backwards"}},
        LineCase{"OneComma", "ured_uni,7", {"warning missing-field", "warning time-backwards"}},
        LineCase{"EmptyIdentifier", "ured_uni,,1", {"warning missing-field"}},
        LineCase{"BlankIdentifier", "ured_uni, ,1", {"warning missing-field"}},
        LineCase{"EmptyTime", "ured_uni,7,", {"warning missing-field", "warning time-backwards"}},
        LineCase{"IdentifierNoNumber", "ured_uni,x7,1", {"warning no-number"}},
        LineCase{"IdentifierSignOnly", "ured_uni,-,1", {"warning no-number"}},
        LineCase{"IdentifierTrailingText", "ured_uni,12abc,1", {"warning trailing-text"}},
        LineCase{"IdentifierWithFraction", "ured_uni,1.5,1", {"warning trailing-text"}},
        LineCase{"LargestIdentifier", "ured_uni,2147483647,1", {}},
        LineCase{"SmallestIdentifier", "ured_uni,-2147483648,1", {}},
        LineCase{"LargestIdentifierAfterZeros", "ured_uni,000000000002147483647,1", {}},
        LineCase{"IdentifierOneBeyond", "ured_uni,2147483648,1", {"warning id-range"}},
        LineCase{"IdentifierOneBelow", "ured_uni,-2147483649,1", {"warning id-range"}},
        LineCase{"IdentifierFarBeyond", "ured_uni,123456789012345678901234,1", {"warning id-range"}},
        LineCase{"TimeNoNumber", "ured_uni,7,x", {"warning no-number", "warning time-backwards"}},
        LineCase{"TimePointOnly", "ured_uni,7,.", {"warning no-number", "warning time-backwards"}},
        LineCase{"TimeTrailingText", "ured_uni,7,2.5s", {"warning trailing-text"}},
        LineCase{"TimeExponentWithoutDigits", "ured_uni,7,2e+", {"warning trailing-text"}},
        LineCase{"DecimalComma", "ured_uni,7,2,5", {"warning decimal-comma"}},
        LineCase{"ThirdCommaAfterAFraction", "ured_uni,7,2.5,5", {"warning third-comma"}},
        LineCase{"ThirdCommaBeforeText", "ured_uni,7,2,x", {"warning third-comma"}},
        LineCase{"ThirdCommaAlone", "ured_uni,7,2,", {"warning third-comma"}},
        LineCase{"Infinity", "ured_uni,7,Infinity", {"warning special-time"}},
        LineCase{"NegativeInfinity", "ured_uni,7,-inf", {"warning special-time", "warning time-backwards"}},
        LineCase{"NotANumber", "ured_uni,7,nan(1)", {"warning special-time"}},
        LineCase{"Hexadecimal", "ured_uni,7,0X1P3", {"warning special-time", "warning time-backwards"}},
        LineCase{"BeyondDouble", "ured_uni,7,1e400", {"warning time-range"}},
        LineCase{"BelowDouble", "ured_uni,7,1e-400", {"warning time-range", "warning time-backwards"}},
        LineCase{"ZeroWithLargeExponent", "ured_uni,7,0e400", {"warning time-backwards"}},
        LineCase{
            "FindingsOfBothFields", "ured_uni,7x,2x", {"warning trailing-text", "warning trailing-text"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Entity 100 is in usal_pak since 0.5. That record has one channel, so a second entry is over it,
// and entity 100 coming again is also inside already. A time equal to the last one is no step
// back, and neither is nan, since nan < 0.5 is false.
INSTANTIATE_TEST_SUITE_P(
    Run, LineFindingsTest,
    testing::Values(LineCase{"ReleaseOfTheEntityInside", "izsal_pak,100,1", {}},
                    LineCase{"ReleaseOfAnotherEntity", "izsal_pak,101,1", {"warning leave-absent"}},
                    LineCase{"LeaveOfAnEmptyQueue", "izred_pak,100,1", {"warning leave-absent"}},
                    LineCase{"SeizeByTheEntityInside",
                             "usal_pak,100,1",
                             {"warning enter-inside", "warning over-channels"}},
                    LineCase{"SecondEntityInOneChannel", "usal_pak,101,1", {"warning over-channels"}},
                    LineCase{"SecondEntityInTwoChannels", "usal_uni,101,1", {}},
                    LineCase{"TimeGoesBack", "ured_uni,1,0.25", {"warning time-backwards"}},
                    LineCase{"SameTime", "ured_uni,1,0.5", {}},
                    LineCase{"NotANumberIsNoStepBack", "ured_uni,1,nan", {"warning special-time"}},
                    LineCase{"EndOfRun", "vsim,0,1", {}}),
    [](const auto& info) { return std::string(info.param.label); });

// A mark before an event name is an error, and one before other text a warning. UTF-16 has to be
// seen in both byte orders, with and without a mark. Other findings may follow on the line, so
// only the first is compared.
TEST(TraceCheckerTest, FirstLineFindingsAreAboutTheFile) {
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
      {"\0u\0r\0e\n"s, "error utf-16"},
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

// The name after the mark, carriage returns and NULs are still examined, but not the fields: 1x in
// the first case draws no trailing-text finding. ured_Uni is no event name, so its mark is only a
// warning.
TEST(TraceCheckerTest, ByteOrderMarkedLineIsExaminedWithoutTheMark) {
  const struct {
    std::string trace;
    std::vector<std::string> findings;
  } cases[] = {
      {"\xEF\xBB\xBFured_uni,1x,1\nvsim,0,2\n", {"error byte-order-mark"}},
      {"\xEF\xBB\xBFured_Uni,1,1\nvsim,0,2\n", {"warning byte-order-mark", "error unknown-event"}},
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

TEST(TraceCheckerTest, WideTextIsReportedOnceNotOnEveryLine) {
  std::string trace = "\xFF\xFE";
  // Widens each character to two bytes, low byte first, as the FF FE mark says. Newlines are
  // widened too, so each later line begins with the NUL half of the newline before it.
  for (const char c : std::string(5000, 'x') + "ured_uni,1,1\nizred_uni,1,2\n\nvsim,0,3\n") {
    trace += c;
    trace += '\0';
  }
  const std::string output = check(trace).output;
  EXPECT_NE(output.find("[utf-16]"), std::string::npos);
  EXPECT_EQ(output.find("[nul]"), std::string::npos) << output;
  EXPECT_EQ(output.find("[long-line]"), std::string::npos) << output;
}

TEST(TraceCheckerTest, AfterBinaryDataLinesAreNotExamined) {
  const std::string output = check("\x1F\x8B\x08\n\xFF\x01garbage\0\n\n,,\x80\nvsim,0,1\n"s).output;
  EXPECT_EQ(output.find("t:2:"), std::string::npos) << output;
  EXPECT_EQ(output.find("t:3:"), std::string::npos) << output;
  EXPECT_EQ(output.find("t:4:"), std::string::npos) << output;
}

TEST(TraceCheckerTest, NonAsciiIsReportedOncePerFile) {
  const std::string output = check("ured_uni,1,1\n\xC3\xA9,1,1\n\xC3\xA9,1,1\nvsim,0,2\n").output;
  EXPECT_EQ(findingsOnLine(output, 2),
            (std::vector<std::string>{"warning non-ascii", "warning unknown-event"}));
  EXPECT_EQ(findingsOnLine(output, 3), (std::vector<std::string>{"warning unknown-event"}));
}

TEST(TraceCheckerTest, EventsAfterTheEndAreReportedOnceAndASecondEndEachTime) {
  const std::string output = check("vsim,0,1\nured_uni,1,2\nizred_uni,1,3\nvsim,0,4\nvsim,0,5\n").output;
  EXPECT_EQ(findingsOnLine(output, 2), (std::vector<std::string>{"warning after-end"}));
  EXPECT_EQ(findingsOnLine(output, 3), (std::vector<std::string>{}));
  EXPECT_EQ(findingsOnLine(output, 4), (std::vector<std::string>{"warning second-end"}));
  EXPECT_EQ(findingsOnLine(output, 5), (std::vector<std::string>{"warning second-end"}));
}

// Without a vsim the run has no end, and three entities are still inside. Both facts are known
// only when the input runs out, so they go on the last line read.
TEST(TraceCheckerTest, EndOfInputFindingsGoOnTheLastLine) {
  const std::string output = check("ured_uni,1,1\nusal_uni,2,1\nusal_uni,3,1\n").output;
  EXPECT_EQ(findingsOnLine(output, 3), (std::vector<std::string>{"error no-end", "note inside-at-end"}));
  EXPECT_NE(output.find("1 in the universal queue, 2 in the universal service point;"), std::string::npos)
      << output;
  // An empty trace has no last line to name, so the output starts with the bare trace name and the
  // error.
  EXPECT_EQ(check("").output.find("t: error: "), 0u);
}

TEST(TraceCheckerTest, StopsAtTheEntityThatWouldOverflowAList) {
  std::string trace;
  for (int id = 1; id <= EntityList::kCapacity; ++id) {
    trace += "ured_pak," + std::to_string(id) + ",1\n";
  }
  // The state with a full list, read from the lines before the overflow only, because readTrace
  // ends the process at an entity that does not fit.
  RunState before;
  const testing_support::MemoryInput in(trace);
  readTrace(in.fd(), before);
  // Nothing after the overflowing line is applied or examined, and the end
  // has no findings: tracestat writes no report to have them in.
  const Checked checked = check(trace + "ured_pak,21,2\nizred_pak,1,3\nbogus\nured_uni,1,1x\n");
  EXPECT_EQ(checked.overflowLine, 21u);
  EXPECT_EQ(checked.state, before);
  EXPECT_EQ(findingsOnLine(checked.output, 21), (std::vector<std::string>{"error overflow"}));
  EXPECT_EQ(checked.output.find("t:22:"), std::string::npos) << checked.output;
  EXPECT_EQ(checked.output.find("t:24:"), std::string::npos) << checked.output;
  // All 24 lines count as read though only 20 were applied. With one error and no warnings in
  // total, neither bogus nor 1x can have been examined.
  EXPECT_NE(checked.output.find("t: summary: 24 lines read, 20 events applied, 1 error, 0 warnings"),
            std::string::npos)
      << checked.output;
}

// A name of 40 characters is quoted whole and the message goes on; one of 41 loses its last
// character and has its length given instead.
TEST(TraceCheckerTest, QuotesEscapeBytesAndShortenLongTexts) {
  const struct {
    std::string name;
    std::string quoted;
  } cases[] = {
      {"a\tb\x7F\xFF\"\\", R"("a\tb\x7F\xFF\"\\")"},
      {"\x01", R"("\x01")"},
      {std::string(41, 'n'), '"' + std::string(40, 'n') + "\"... (41 characters)"},
      {std::string(40, 'n'), '"' + std::string(40, 'n') + "\" is not"},
  };
  for (const auto& [name, quoted] : cases) {
    SCOPED_TRACE(name);
    const std::string output = check("vsim,0,1\n" + name + ",1,1\n").output;
    EXPECT_NE(output.find("t:2: warning: " + quoted), std::string::npos) << output;
  }
}

// The trace has seven findings: three unknown names and a trailing x are the 4 warnings, and two
// blank lines and entity 1 still inside are the 3 notes. A limit of 2 holds back only the third
// unknown name, which leaves 6 printed.
TEST(TraceCheckerTest, LimitPerKindCountsWhatItDoesNotPrint) {
  const std::string trace = "a\nb\nc\n\n\nured_uni,1,1x\nvsim,0,2\n";
  const struct {
    // The last case prints no findings by its flag. Its summary mentions none beyond the limit,
    // since no kind has more than 10.
    CheckOptions options;
    std::size_t printed;
    std::string counts;
  } cases[] = {
      {{10, false}, 7, "0 errors, 4 warnings, 3 notes; "},
      {{2, false}, 6, "0 errors, 4 warnings, 3 notes (1 finding beyond the first 2 of a kind not shown); "},
      {{0, false}, 0, "0 errors, 4 warnings, 3 notes (7 findings beyond the first 0 of a kind not shown); "},
      {{10, true}, 0, "0 errors, 4 warnings, 3 notes; "},
  };
  for (const auto& [options, printed, counts] : cases) {
    SCOPED_TRACE(options.maxPerKind);
    std::ostringstream out;
    TraceChecker checker(out, "t", options);
    const testing_support::MemoryInput in(trace);
    checkTrace(in.fd(), checker);
    checker.writeSummary();
    const std::string output = out.str();
    EXPECT_EQ(static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n')), printed + 1);
    EXPECT_NE(output.find(counts), std::string::npos) << output;
    EXPECT_EQ(checker.count(FindingKind::unknownEvent), 3u);
    EXPECT_EQ(checker.count(FindingKind::blankLine), 2u);
  }
}

// A note such as the blank line fails neither way and a warning fails only when strict. The last
// case lacks its vsim, which is an error and fails both ways.
TEST(TraceCheckerTest, FailsOnErrorsAndOnWarningsOnlyWhenStrict) {
  const struct {
    std::string trace;
    bool failed;
    bool failedStrict;
  } cases[] = {
      {"ured_uni,1,1\nvsim,0,2\n", false, false},
      {"ured_uni,1,1\n\nvsim,0,2\n", false, false},
      {"ured_uni,1,1x\nvsim,0,2\n", false, true},
      {"ured_uni,1,1\n", true, true},
  };
  for (const auto& [trace, failed, failedStrict] : cases) {
    SCOPED_TRACE(trace);
    std::ostringstream out;
    TraceChecker checker(out, "t");
    const testing_support::MemoryInput in(trace);
    checkTrace(in.fd(), checker);
    EXPECT_EQ(checker.failed(false), failed);
    EXPECT_EQ(checker.failed(true), failedStrict);
  }
}

// Random traces that never fill a list: whatever their lines, the checker
// must leave the run exactly as tracestat does.
TEST(TraceCheckerTest, EndsWithTracestatsRunOnRandomTraces) {
  std::mt19937 random(8);
  // The nine event names and four near misses, which the checker and readTrace have to pass over
  // alike.
  static constexpr std::string_view kNames[] = {
      "ured_uni",  "izred_uni", "ured_pak", "izred_pak", "usal_uni",  "izsal_uni",       "usal_pak",
      "izsal_pak", "vsim",      "Vsim",     "",          " ured_uni", "\xEF\xBB\xBFvsim"};
  std::uniform_int_distribution<std::size_t> name(0, std::size(kNames) - 1);
  std::uniform_int_distribution<int> shape(0, 9);
  for (int round = 0; round < 300; ++round) {
    std::string trace;
    int enters = 0;
    for (int line = 0; line < 60; ++line) {
      const std::string_view chosen = kNames[name(random)];
      // An enter adds at most one entity to one list; 19 of them in all keep every list below its capacity.
      if (chosen.starts_with("ured") || chosen.starts_with("usal")) {
        // With a capacity of 20, the 20th enter and later ones are dropped, line and all. A list
        // that overflowed would make readTrace end the whole test process. The name with a leading
        // blank is no event and is not counted.
        if (++enters > EntityList::kCapacity - 1) {
          continue;
        }
      }
      trace += chosen;
      if (shape(random) > 0) {
        trace += ',';
        trace += shape(random) > 3 ? std::to_string(shape(random)) : testing_support::randomField(random);
      }
      // Drawn apart from the first comma, so lines with none, one or two occur, and random fields
      // can add more. No piece holds a newline, so each turn still makes one line.
      if (shape(random) > 0) {
        trace += ',';
        trace += shape(random) > 3 ? testing_support::randomPlainNumber(random)
                                   : testing_support::randomField(random);
      }
      trace += shape(random) == 0 ? "\r\n" : "\n";
    }
    SCOPED_TRACE(trace);
    RunState expected;
    const testing_support::MemoryInput in(trace);
    readTrace(in.fd(), expected);
    const Checked checked = check(trace);
    // Confirms that the limit on enters held; after an overflow the checker stops early and the
    // states could not be compared.
    EXPECT_EQ(checked.overflowLine, 0u);
    EXPECT_TRUE(identicalRuns(checked.state, expected));
  }
}

}  // namespace
}  // namespace tracestat
