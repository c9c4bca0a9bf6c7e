/*
 * Follows a trace through the checks that need the state of the run: who is inside which queue or
 * service point, the time reached, whether the end has come, and what the final report would show.
 * check() gives back the output, the error count, the state and which nan figures were explained,
 * and the tests compare these with the state built by readTrace() or the figures from
 * reportFigures(). The digit helpers behind the coarse-times findings are tested directly against
 * a slow byte-by-byte reference. Findings about the end join those of the last line, so many tests
 * look there.
 */
#include "check/run_checks.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "check/check_support.h"
#include "core/report.h"
#include "core/trace_reader.h"
#include "support/padded_line.h"
#include "support/random_text.h"

namespace tracestat {
namespace {

using namespace std::string_literals;
using namespace testing_support;

// The expectations tell the state the fixture sets up before the line. Entity 100 is in the
// one-channel _pak service point but not in its queue, so izsal_pak,100 is fine and izred_pak,100
// is not; the _uni point has a second channel free. Time 0.5 passes and 0.25 goes back, so equal
// times are allowed. A nan compares false with everything and must not count as a step back.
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

// What timeDigits must say, byte by byte: the significant digits up to
// the first exponent mark, and a fraction digit after the first point in a
// time without one.
detail::TimeDigits timeDigitsOneByOne(std::string_view text) {
  int significant = 0;
  // Zeros before the first other digit do not count, so 0.0000012345 has five significant digits.
  // After that digit zeros do count: 5.000001 has seven.
  bool leading = true;
  for (const char c : text) {
    if (c == 'e' || c == 'E') {
      break;
    }
    // Anything that is no digit is skipped without ending the count, so 12 34 56 7 has seven
    // digits.
    if (c >= '0' && c <= '9') {
      leading = leading && c == '0';
      significant += leading ? 0 : 1;
    }
  }
  const std::size_t point = text.find('.');
  bool fraction = false;
  // An exponent anywhere rules the fraction out, even behind the point: 1.50073e+06 is a whole
  // number in spite of its decimals.
  if (point != std::string_view::npos && text.find_first_of("eE") == std::string_view::npos) {
    const std::string_view after = text.substr(point + 1);
    // Zeros alone are no fraction, so 5.0 counts as a whole time.
    fraction = after.find_first_of("123456789") != std::string_view::npos;
  }
  // Six significant digits are what %g prints by default; a seventh shows that the time was
  // written with more precision.
  return {significant > 6, fraction};
}

// Both forms, in a line whose padding is made of the very bytes they look
// for, at every size across the 8- and 16-byte loads.
void expectTimeDigits(std::string_view text) {
  const detail::TimeDigits expected = timeDigitsOneByOne(text);
  // A byte read beyond the text changes the answer visibly: a 9 adds a digit or a fraction, an e
  // cancels the fraction, a point may start one, and 0x80 has its high bit set, which can upset
  // arithmetic on whole words.
  for (const char fill : {'9', 'e', 'E', '.', '\x80'}) {
    const PaddedLine padded(text, fill);
    const std::string_view time = padded.line().text;
    const detail::TimeDigits inOne = detail::timeDigits(time);
    const detail::TimeDigits byWords = detail::timeDigitsByWords(time);
    // The fill is printed as an int because 0x80 is not a printable character.
    EXPECT_EQ(inOne.overSix, expected.overSix) << text << " in " << int{fill};
    EXPECT_EQ(inOne.fraction, expected.fraction) << text << " in " << int{fill};
    EXPECT_EQ(byWords.overSix, expected.overSix) << text << " in " << int{fill};
    EXPECT_EQ(byWords.fraction, expected.fraction) << text << " in " << int{fill};
    // This holds in one direction only. A text with the short form has at most six digits and no
    // fraction, but a text without it may be just as short, as 150073e+6 is.
    if (detail::isShortExponentForm(time)) {
      EXPECT_FALSE(expected.overSix || expected.fraction) << text << " in " << int{fill};
    }
  }
}

// The form is an optional sign, at most six digits with a point after the first or none, and a
// signed exponent of exactly two digits, in either case of e. A false answer does not mean more
// than six digits, since 12.3456e+06 has six.
TEST(RunChecksTest, ShortExponentFormsAreToldByTheirSize) {
  for (const std::string_view text : {"1.50073e+06", "1.5E-07", "123456e+06", "1e+06", "-1.5e+06"}) {
    EXPECT_TRUE(detail::isShortExponentForm(text)) << text;
  }
  // Seven digits, a form with six that is not %g's, and an exponent of three digits.
  for (const std::string_view text :
       {"1234567e+06", "12.3456e+06", "1.500735e+06", "1.5e+106", "1.50073", "e+06", "", "150073e+6"}) {
    EXPECT_FALSE(detail::isShortExponentForm(text)) << text;
  }
}

TEST(RunChecksTest, TimeDigitsAreReadAsWritten) {
  // The lengths gather around the edges of the word loads, with 16 and 17 digits side by side.
  // Others put a point, an exponent mark or a second one of either where a reader that mixes up
  // first and last would go wrong.
  const std::string texts[] = {"",
                               "0",
                               "0.353",
                               "123.456",
                               "1234567",
                               "123456",
                               "1.50073e+06",
                               "1.50073E+06",
                               "1.234567e+06",
                               "1.50073e-06",
                               "123456e+06",
                               "1234567e+06",
                               "12.3456e+06",
                               "-1.5007e+06",
                               "1.5e+06e+07",
                               "1.5e+106",
                               "0.000001234567",
                               "0.0000012345",
                               "000000001234567",
                               "0000000000000001234567",
                               "5.0",
                               "5.000001",
                               "1e5",
                               ".5",
                               "5.",
                               "-0.5",
                               "+1234567",
                               "12 34 56 7",
                               "1\x80"
                               "234567",
                               "1.5e",
                               "1.5x7",
                               "0.0",
                               "12345.6e",
                               "1234567890123456",
                               "12345678901234567",
                               "0.35312345678901234",
                               "123456.7",
                               "1.2.3",
                               "0000000.0000001",
                               "1234567.0e1",
                               "\x80"
                               "12.5",
                               "12.5\r",
                               "inf",
                               "nan",
                               "0x1p3",
                               "1,5"};
  for (const std::string& text : texts) {
    expectTimeDigits(text);
  }
  // The fixed seed gives the same generator sequence in each run, so a failure can be repeated.
  std::mt19937 random(24);
  for (int i = 0; i < 3000; ++i) {
    // Even rounds take well-formed numbers and odd rounds arbitrary fields, 1500 of each, so that
    // both usual and odd input is compared.
    expectTimeDigits(i % 2 == 0 ? randomPlainNumber(random) : randomField(random));
  }
}

// An entity already inside is found wherever it stands, by its oldest entry,
// and one that is not inside is not, however many others are.
TEST(RunChecksTest, AnEntityEnteringAgainIsFoundByItsOldestEntry) {
  // Entity 2 enters at times 2, 4 and 5 and stands between others, so a search that looked just at
  // the front or the back of the list would miss it.
  const std::string output =
      check("ured_uni,1,1\nured_uni,2,2\nured_uni,3,3\nured_uni,2,4\nured_uni,2,5\nured_uni,4,6\nvsim,0,7\n")
          .output;
  EXPECT_EQ(findingsOnLine(output, 3), (std::vector<std::string>{}));
  EXPECT_EQ(findingsOnLine(output, 4), (std::vector<std::string>{"warning enter-inside"}));
  EXPECT_NE(output.find("t:4: warning: ured_uni of entity 2, which is already in the universal queue (since "
                        "time 2)"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("t:5: warning: ured_uni of entity 2, which is already in the universal queue (since "
                        "time 2)"),
            std::string::npos)
      << output;
  // Entity 4 is new, so three earlier entries of another entity must not make it look like a
  // repeat.
  EXPECT_EQ(findingsOnLine(output, 6), (std::vector<std::string>{}));
}

TEST(RunChecksTest, EventsAfterTheEndAreReportedOnceAndASecondEndEachTime) {
  const std::string output = check("vsim,0,1\nured_uni,1,2\nizred_uni,1,3\nvsim,0,4\nvsim,0,5\n").output;
  EXPECT_EQ(findingsOnLine(output, 2), (std::vector<std::string>{"warning after-end"}));
  EXPECT_EQ(findingsOnLine(output, 3), (std::vector<std::string>{}));
  EXPECT_EQ(findingsOnLine(output, 4), (std::vector<std::string>{"warning second-end"}));
  // Only the first finding is compared here, because this is the last line and the findings about
  // the whole run follow on it.
  EXPECT_EQ(findingsOnLine(output, 5).front(), "warning second-end");
}

TEST(RunChecksTest, EndOfInputFindingsGoOnTheLastLine) {
  const std::string output = check("ured_uni,1,1\nusal_uni,2,1\nusal_uni,3,1\n").output;
  // The order is part of the expectation: the missing end, who is still inside, then the figures
  // of the report. The finding says where the three entities remained, one waiting and two in
  // service.
  EXPECT_EQ(findingsOnLine(output, 3),
            (std::vector<std::string>{"error no-end", "note inside-at-end", "error report-figure",
                                      "note empty-figure", "note empty-figure", "note empty-figure",
                                      "note empty-figure"}));
  EXPECT_NE(output.find("1 in the universal queue, 2 in the universal service point;"), std::string::npos)
      << output;
  // An empty trace has no last line, so the finding carries no line number, just the name of the
  // trace.
  EXPECT_EQ(check("").output.find("t: error: "), 0u);
}

// Overflow ends the examination for good. The test compares with a state read from the same trace
// cut off just before the overflowing line.
TEST(RunChecksTest, StopsAtTheEntityThatWouldOverflowAList) {
  std::string trace;
  // Fills the list exactly to its capacity of 20, which is still allowed. The numbers 21, 22, 24
  // and 20 below depend on that capacity and have to change with it.
  for (int id = 1; id <= EntityList::kCapacity; ++id) {
    trace += "ured_pak," + std::to_string(id) + ",1\n";
  }
  RunState before;
  const testing_support::MemoryInput in(trace);
  // Reads the same twenty lines without any checks, to have an independent state to compare with.
  readTrace(in.fd(), before);
  // Nothing after the overflowing line is applied or examined, and the end
  // has no findings: tracestat writes no report to have them in.
  const Checked checked = check(trace + "ured_pak,21,2\nizred_pak,1,3\nbogus\nured_uni,1,1x\n");
  EXPECT_EQ(checked.overflowLine, 21u);
  // The entity that did not fit must leave no trace in the state, neither in the list nor in the
  // time.
  EXPECT_EQ(checked.state, before);
  EXPECT_EQ(findingsOnLine(checked.output, 21), (std::vector<std::string>{"error overflow"}));
  EXPECT_EQ(checked.output.find("t:22:"), std::string::npos) << checked.output;
  EXPECT_EQ(checked.output.find("t:24:"), std::string::npos) << checked.output;
  // Lines after the overflow are still counted as read, 24 in all, but bogus and 1x add no warning
  // and the single error is the overflow itself.
  EXPECT_NE(checked.output.find("t: summary: 24 lines read, 20 events applied, 1 error, 0 warnings"),
            std::string::npos)
      << checked.output;
}

// Entity 2 was never in the queue and entity 1 never in the _pak service point, so their leaving
// changes nothing. The entry and the end remain, two events of four lines.
TEST(RunChecksTest, CountsOnlyTheEventsThatChangeTheRun) {
  const std::string output = check("ured_uni,1,0\nizred_uni,2,1\nizsal_pak,1,1\nvsim,0,2\n").output;
  EXPECT_NE(output.find("t: summary: 4 lines read, 2 events applied"), std::string::npos) << output;
}

// The findings at the end of a trace, the verdict on the report among them.
struct VerdictCase {
  const char* label;
  std::string trace;
  // 0 stands for findings without a line number, as an empty trace has them.
  int lastLine;
  // The full list for the last line in order: what is wrong with that line itself comes first,
  // then the verdict on the whole run.
  std::vector<std::string> findings;
};

// A fixture of its own, because its cases are whole traces with their end, while LineFindingsTest
// tries a single line.
class VerdictTest : public testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTest, SaysWhetherTheReportMeansWhatItSeems) {
  const Checked checked = check(GetParam().trace);
  EXPECT_EQ(findingsOnLine(checked.output, GetParam().lastLine), GetParam().findings) << checked.output;
}

// Most traces below use one queue and leave the other three places without an entity. Each such
// place has a figure that cannot be worked out and gets a note.
const std::string kNobodyInTheOthers[] = {"note empty-figure", "note empty-figure", "note empty-figure"};

// Appends the three notes behind the given findings, since the comparison minds the order and
// these notes come last. The list is taken by value, so it can be extended and returned.
std::vector<std::string> withEmptyOthers(std::vector<std::string> findings) {
  findings.insert(findings.end(), std::begin(kNobodyInTheOthers), std::end(kNobodyInTheOthers));
  return findings;
}

// A wait from 5 to 3 is -2 and an error. An end at -0 is one too, unlike 0, because its sign
// reaches the report. A wait of 0.0001 vanishes at three decimals, one of 0.001 does not. Six
// digits keep a tenth at 12345.6 but whole units at 123457, so coarse-times starts at 100000; a
// seventh digit, as in 123456.7, lifts it. It becomes an error when earlier times had fractions
// and none has more than six digits, while 5.0 and 7.0 count as whole.
INSTANTIATE_TEST_SUITE_P(
    Figures, VerdictTest,
    testing::Values(
        VerdictCase{"SoundRun", "ured_uni,1,0\nizred_uni,1,1\nvsim,0,2\n", 3, withEmptyOthers({})},
        VerdictCase{"WaitThatGoesBack", "ured_uni,1,5\nizred_uni,1,3\nvsim,0,6\n", 3,
                    withEmptyOthers({"error report-figure"})},
        VerdictCase{"EndTimeNotANumber", "ured_uni,1,1\nizred_uni,1,2\nvsim,0,nan\n", 3,
                    withEmptyOthers({"warning special-time", "error report-figure"})},
        VerdictCase{"InfiniteEntryTime", "ured_uni,1,inf\nizred_uni,1,2\nvsim,0,3\n", 3,
                    withEmptyOthers({"error report-figure", "error report-figure"})},
        VerdictCase{"EndTimeMissing", "ured_uni,1,1\nizred_uni,1,2\nvsim,6\n", 3,
                    withEmptyOthers({"warning missing-field", "warning time-backwards", "error zero-end-time",
                                     "error report-figure"})},
        VerdictCase{"AllTimesZero",
                    "ured_uni,1,0\nizred_uni,1,0\nvsim,0,0\n",
                    3,
                    {"error zero-end-time", "error report-figure", "note empty-figure", "note empty-figure",
                     "note empty-figure", "note empty-figure"}},
        VerdictCase{"OnlyAnEndAtZero", "vsim,0,0\n", 1, {"note empty-figure"}},
        VerdictCase{"OnlyAnEndAtMinusZero",
                    "vsim,0,-0\n",
                    1,
                    {"error report-figure", "error report-figure", "note empty-figure", "note empty-figure",
                     "note empty-figure", "note empty-figure"}},
        VerdictCase{"NobodyWaited", "ured_uni,1,0\nizred_uni,1,0\nvsim,0,2\n", 3,
                    withEmptyOthers({"note empty-figure"})},
        VerdictCase{"MostEventsSkipped",
                    "\"ured_uni\",1,1\n\"izred_uni\",1,2\nvsim,0,3\n",
                    3,
                    {"error spoilt-run", "error skipped-events", "note empty-figure", "note empty-figure",
                     "note empty-figure", "note empty-figure"}},
        // A run that no report of one run can show, however sound its lines.
        VerdictCase{"LeavesOnly",
                    "izred_uni,1,1\nizsal_pak,2,2\nvsim,0,5\n",
                    3,
                    {"error spoilt-run", "note empty-figure", "note empty-figure", "note empty-figure",
                     "note empty-figure"}},
        VerdictCase{"MoreInServiceThanChannels",
                    "usal_pak,1,1\nusal_pak,2,1\nizsal_pak,1,2\nvsim,0,4\n",
                    4,
                    {"note inside-at-end", "error spoilt-run", "note empty-figure", "note empty-figure",
                     "note empty-figure"}},
        VerdictCase{"RunsJoined",
                    "ured_uni,1,1\nizred_uni,1,2\nvsim,0,3\nured_uni,1,1\nizred_uni,1,2\nvsim,0,3\n", 6,
                    withEmptyOthers({"warning second-end", "error spoilt-run"})},
        VerdictCase{"EndLineSkipped", "ured_uni,1,0\nizred_uni,1,1\nVsim,0,2\n", 3,
                    withEmptyOthers({"error misspelt-event", "note no-end", "error report-figure"})},
        VerdictCase{"Empty", "", 0, {"error no-end", "error skipped-events"}},
        VerdictCase{"TimesTooSmallForThreeDecimals", "ured_uni,1,0.0001\nizred_uni,1,0.0002\nvsim,0,0.0003\n",
                    3, withEmptyOthers({"warning small-times"})},
        VerdictCase{"SmallButShown", "ured_uni,1,0.001\nizred_uni,1,0.002\nvsim,0,0.003\n", 3,
                    withEmptyOthers({})},
        VerdictCase{"SixDigitsBeyond100000", "ured_uni,1,123457\nizred_uni,1,123457\nvsim,0,123458\n", 3,
                    withEmptyOthers({"warning coarse-times", "note empty-figure"})},
        VerdictCase{"SixDigitsWithAnExponent",
                    "ured_uni,1,1.23457e+06\nizred_uni,1,1.23457e+06\nvsim,0,2e6\n", 3,
                    withEmptyOthers({"warning coarse-times", "note empty-figure"})},
        // Fractions while the times were small and six digits throughout are
        // %g's, not a model's whole ticks; one longer time says otherwise.
        VerdictCase{
            "SixDigitsThroughoutWithFractions",
            "ured_uni,1,0.5\nizred_uni,1,0.75\nured_uni,2,123457\nizred_uni,2,123457\nvsim,0,123458\n", 5,
            withEmptyOthers({"error coarse-times"})},
        VerdictCase{
            "FractionsAndOneLongerTime",
            "ured_uni,1,0.5\nizred_uni,1,0.75\nured_uni,2,123457\nizred_uni,2,123457\nvsim,0,123458.5\n", 5,
            withEmptyOthers({"warning coarse-times"})},
        VerdictCase{"WholeTicksWithAPoint",
                    "ured_uni,1,5.0\nizred_uni,1,7.0\nured_uni,2,123457\nizred_uni,2,123457\nvsim,0,123458\n",
                    5, withEmptyOthers({"warning coarse-times"})},
        VerdictCase{"SevenDigits", "ured_uni,1,123456.7\nizred_uni,1,123456.7\nvsim,0,123458\n", 3,
                    withEmptyOthers({"note empty-figure"})},
        VerdictCase{"SixDigitsBelow100000", "ured_uni,1,12345.6\nizred_uni,1,12345.6\nvsim,0,12346\n", 3,
                    withEmptyOthers({"note empty-figure"})}),
    [](const auto& info) { return std::string(info.param.label); });

// The verdict's promise: without an error, no figure of tracestat's report is
// inf or negative, and every nan among them was explained in a note.
TEST(RunChecksTest, WithoutAnErrorEveryNanIsExplained) {
  // Each of these traces is free of errors but leaves at least one figure as nan, through a place
  // nobody used, a wait that never happened or an end at time 0.
  const std::string traces[] = {"ured_uni,1,0\nizred_uni,1,1\nvsim,0,2\n", "vsim,0,0\n",
                                "ured_uni,1,0\nizred_uni,1,0\nvsim,0,2\n", "usal_pak,1,0\nvsim,0,4\n",
                                "usal_uni,1,1\nizsal_uni,1,1\nvsim,0,1\n", "vsim,0,5\n"};
  for (const std::string& trace : traces) {
    SCOPED_TRACE(trace);
    const Checked checked = check(trace);
    // The promise covers only runs without an error, so a trace that brings one would make the
    // checks below meaningless.
    ASSERT_EQ(checked.errors, 0u) << checked.output;
    // The figures are worked out anew from the final state, so the test does not rely on what the
    // checks said about them.
    const ReportFigures figures = reportFigures(checked.state);
    std::size_t nans = 0;
    for (std::size_t place = 0; place < figures.size(); ++place) {
      const std::string text = formatFigure(figures[place]);
      // The text is examined, not the number, because a value that rounds to zero or is -0 can
      // still be printed with a minus sign, which the number itself would not show in a comparison
      // with 0.
      EXPECT_TRUE(text != "inf" && !text.starts_with('-')) << figures[place].key();
      // Equality works both ways: a nan without a note fails, and so does a note for a figure that
      // is a number. It relies on explainedNans and the figures sharing one order.
      EXPECT_EQ(text == "nan", checked.explainedNans[place]) << figures[place].key();
      nans += text == "nan" ? 1 : 0;
    }
    // Without any nan the comparison above would hold for a trace that tests nothing, so each
    // trace has to bring one.
    EXPECT_GT(nans, 0u);
  }
}

}  // namespace
}  // namespace tracestat
