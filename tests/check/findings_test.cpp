/*
 * Runs small traces through the checker and compares what it prints, counts and reports as failure
 * with values written out by hand. Tests that look only at findings go through check, which
 * repeats the trace for each available scan and both roads; those that need their own stream build
 * a TraceChecker, call checkTrace and then, where the summary matters, writeSummary. The tally and
 * file name tests drive Findings directly, and there atLine has to come before a finding, since it
 * sets the line number the finding is filed under.
 */
#include "check/findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_support.h"

namespace tracestat {
namespace {

using namespace std::string_literals;
using namespace testing_support;

TEST(FindingsTest, QuotesEscapeBytesAndShortenLongTexts) {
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

// The names a, b and c and the trailing x make the 4 warnings, and the two blank lines are among
// the 7 notes, 11 findings in all. With a limit of 2 a kind, 8 are printed and 3 are only counted.
TEST(FindingsTest, LimitPerKindCountsWhatItDoesNotPrint) {
  const std::string trace = "a\nb\nc\n\n\nured_uni,1,1x\nvsim,0,2\n";
  const struct {
    CheckOptions options;
    // Lines of findings alone; the summary line is added where this is compared.
    std::size_t printed;
    // The closing "; " matters: it shows that no remark about unshown findings follows the counts,
    // which holds for the quiet case too, although nothing is printed there.
    std::string counts;
  } cases[] = {
      {{10, false}, 11, "0 errors, 4 warnings, 7 notes; "},
      {{2, false}, 8, "0 errors, 4 warnings, 7 notes (3 findings beyond the first 2 of a kind not shown); "},
      {{0, false}, 0, "0 errors, 4 warnings, 7 notes (11 findings beyond the first 0 of a kind not shown); "},
      {{10, true}, 0, "0 errors, 4 warnings, 7 notes; "},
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
    // The counts per kind are the same in every case, so neither the limit nor quiet may skip the
    // counting.
    EXPECT_EQ(checker.count(FindingKind::unknownEvent), 3u);
    EXPECT_EQ(checker.count(FindingKind::blankLine), 2u);
  }
}

// Notes never fail a trace here, as the blank line shows even when strict. The trace without a
// vsim line fails both ways, because a missing end is an error.
TEST(FindingsTest, FailsOnErrorsAndOnWarningsOnlyWhenStrict) {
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
    // Asked without writeSummary, so checkTrace alone has to settle the result, the missing end
    // included.
    EXPECT_EQ(checker.failed(false), failed);
    EXPECT_EQ(checker.failed(true), failedStrict);
  }
}

TEST(FindingsTest, EachKindHasItsOwnTagAndSeverity) {
  // Written out here rather than taken from the kinds' table, so that a tag
  // or a severity in another kind's row shows.
  const struct {
    FindingKind kind;
    std::string_view tag;
    Severity severity;
  } expected[] = {
      {FindingKind::byteOrderMark, "byte-order-mark", Severity::error},
      {FindingKind::utf16, "utf-16", Severity::error},
      {FindingKind::utf32, "utf-32", Severity::error},
      {FindingKind::binary, "binary", Severity::error},
      {FindingKind::carriageReturn, "carriage-return", Severity::error},
      {FindingKind::nonAscii, "non-ascii", Severity::warning},
      {FindingKind::unknownEvent, "unknown-event", Severity::warning},
      {FindingKind::misspeltEvent, "misspelt-event", Severity::error},
      {FindingKind::separator, "separator", Severity::error},
      {FindingKind::quoted, "quoted", Severity::error},
      {FindingKind::indexColumn, "index-column", Severity::error},
      {FindingKind::header, "header", Severity::note},
      {FindingKind::comment, "comment", Severity::note},
      {FindingKind::blankLine, "blank-line", Severity::note},
      {FindingKind::missingField, "missing-field", Severity::warning},
      {FindingKind::noNumber, "no-number", Severity::warning},
      {FindingKind::wrappedNumber, "wrapped-number", Severity::error},
      {FindingKind::trailingText, "trailing-text", Severity::warning},
      {FindingKind::decimalComma, "decimal-comma", Severity::error},
      {FindingKind::thirdComma, "third-comma", Severity::warning},
      {FindingKind::idRange, "id-range", Severity::warning},
      {FindingKind::specialTime, "special-time", Severity::warning},
      {FindingKind::timeRange, "time-range", Severity::warning},
      {FindingKind::longLine, "long-line", Severity::warning},
      {FindingKind::nul, "nul", Severity::warning},
      {FindingKind::leaveAbsent, "leave-absent", Severity::warning},
      {FindingKind::enterInside, "enter-inside", Severity::warning},
      {FindingKind::timeBackwards, "time-backwards", Severity::warning},
      {FindingKind::overChannels, "over-channels", Severity::warning},
      {FindingKind::overflow, "overflow", Severity::error},
      {FindingKind::afterEnd, "after-end", Severity::warning},
      {FindingKind::secondEnd, "second-end", Severity::warning},
      {FindingKind::noEnd, "no-end", Severity::error},
      {FindingKind::insideAtEnd, "inside-at-end", Severity::note},
      {FindingKind::coarseTimes, "coarse-times", Severity::warning},
      {FindingKind::spoiltRun, "spoilt-run", Severity::error},
      {FindingKind::reportFigure, "report-figure", Severity::error},
      {FindingKind::emptyFigure, "empty-figure", Severity::note},
      {FindingKind::zeroEndTime, "zero-end-time", Severity::error},
      {FindingKind::skippedEvents, "skipped-events", Severity::error},
      {FindingKind::smallTimes, "small-times", Severity::warning},
  };
  // A kind added without a row here stops the test before the loop.
  ASSERT_EQ(std::size(expected), kFindingKinds);
  for (const auto& [kind, tag, severity] : expected) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(kindTag(kind), tag);
    EXPECT_EQ(kindInfo(kind).severity, severity);
    // The way back from tag to kind also shows that tags are unique: if two kinds shared one, the
    // lookup would miss one of them.
    EXPECT_EQ(kindOfTag(tag), kind);
  }
  // The beginning of "unknown-event" is not enough; a tag has to match whole.
  EXPECT_EQ(kindOfTag("unknown"), std::nullopt);
  EXPECT_EQ(kindOfTag(""), std::nullopt);
}

TEST(FindingsTest, ASettingTurnsAKindOffOrMakesItAnError) {
  const std::string trace = "a\nured_uni,1,1x\nizred_uni,1,2\nvsim,0,2\n";
  CheckOptions options = kPrintAll;
  // The settings are an array indexed by the kind's value, hence the cast.
  options.kinds[static_cast<std::size_t>(FindingKind::unknownEvent)] = KindSetting::off;
  options.kinds[static_cast<std::size_t>(FindingKind::trailingText)] = KindSetting::error;
  const Checked checked = check(trace, options);
  EXPECT_EQ(findingsOnLine(checked.output, 1), std::vector<std::string>{});
  EXPECT_EQ(findingsOnLine(checked.output, 2), std::vector<std::string>{"error trailing-text"});
  // The kind turned off is missing from the counts as well as from the output, and the raised one
  // moves from the warnings to the errors.
  EXPECT_NE(checked.output.find("1 error, 0 warnings"), std::string::npos) << checked.output;
  EXPECT_EQ(findingsOnLine(check(trace).output, 2), std::vector<std::string>{"warning trailing-text"});
}

// tally counts a finding as open does and says whether and how open would
// print it; the fast road's plain names are counted through it.
TEST(FindingsTest, TallyCountsAsOpenDoes) {
  const struct {
    KindSetting setting;
    bool quiet;
    // What the first tally returns: the severity to print with, or nothing when the finding is not
    // to be printed, be it turned off or quiet.
    std::optional<Severity> first;
    std::string onLine2;
  } cases[] = {
      {KindSetting::asFound, false, Severity::warning, "warning unknown-event"},
      {KindSetting::error, false, Severity::error, "error unknown-event"},
      {KindSetting::off, false, std::nullopt, ""},
      {KindSetting::asFound, true, std::nullopt, ""},
  };
  for (const auto& [setting, quiet, first, onLine2] : cases) {
    SCOPED_TRACE(static_cast<int>(setting) * 2 + quiet);
    CheckOptions options{1, quiet};
    options.kinds[static_cast<std::size_t>(FindingKind::unknownEvent)] = setting;
    std::ostringstream out;
    Findings findings(out, "t", options);
    findings.atLine(3);
    EXPECT_EQ(findings.tally(FindingKind::unknownEvent), first);
    findings.atLine(4);
    // Beyond the limit of one a kind.
    EXPECT_EQ(findings.tally(FindingKind::unknownEvent), std::nullopt);
    const bool counted = setting != KindSetting::off;
    EXPECT_EQ(findings.count(FindingKind::unknownEvent), counted ? 2u : 0u);
    // A quiet finding returns no severity but still counts under its own, warning, which the
    // fallback supplies.
    EXPECT_EQ(findings.count(first.value_or(Severity::warning)), counted ? 2u : 0u);
    EXPECT_EQ(findings.firstLine(FindingKind::unknownEvent), counted ? 3u : 0u);
    // Of two findings, a limit of 1 holds back one and quiet both; a kind turned off has none to
    // hold back.
    EXPECT_EQ(findings.unshown(), counted ? (quiet ? 2u : 1u) : 0u);
    // Tally only decides; the printing is left to its caller.
    EXPECT_EQ(out.str(), "");

    // The same settings again on whole traces, now without a limit, so that both roads are
    // compared on names that are no events.
    CheckOptions printAll = kPrintAll;
    printAll.kinds = options.kinds;
    const std::string trace = "vsim,0,1\nur_ed_uni_and_more,1,1\nanother_plain_name,1,1\n";
    const std::vector<std::string> expected =
        onLine2.empty() ? std::vector<std::string>{} : std::vector<std::string>{onLine2};
    printAll.quiet = quiet;
    EXPECT_EQ(findingsOnLine(check(trace, printAll).output, 2), expected);
  }
}

TEST(FindingsTest, AnOverflowCannotBeTurnedOff) {
  // tracestat writes no report after one, so the trace must not pass.
  std::string trace;
  // Nobody leaves, so the 21st entry is the one that overflows.
  for (int id = 1; id <= 21; ++id) {
    trace += "ured_uni," + std::to_string(id) + ",1\n";
  }
  CheckOptions options = kPrintAll;
  options.kinds[static_cast<std::size_t>(FindingKind::overflow)] = KindSetting::off;
  const Checked checked = check(trace, options);
  EXPECT_EQ(findingsOnLine(checked.output, 21), std::vector<std::string>{"error overflow"});
  // The trace has no vsim line either, yet the overflow stays the only error.
  EXPECT_EQ(checked.errors, 1u);
}

// A raw newline in the name would split a finding over two lines, and a raw escape byte would
// reach the terminal as a control sequence.
TEST(FindingsTest, FileNamesAreEscapedLikeTraceTexts) {
  std::ostringstream out;
  Findings findings(out, "a\nb\x1B[2J", kPrintAll);
  findings.atLine(3);
  // The finding is confined to this block, and the expected text has its tag and newline complete
  // before the next line begins.
  if (auto m = findings.open(FindingKind::blankLine, Severity::note)) {
    m << "x";
  }
  // Carries no line number, although atLine(3) still applies.
  findings.writeLine("y");
  EXPECT_EQ(out.str(), "a\\nb\\x1B[2J:3: note: x [blank-line]\na\\nb\\x1B[2J: y\n");
}

// A stream buffer that keeps what it held at every flush.
class FlushRecorder : public std::stringbuf {
 public:
  std::vector<std::string> flushes;

 protected:
  // Called by the stream's flush. The text is copied without being emptied, so each entry holds
  // everything written so far; returning 0 reports success and keeps the stream usable.
  int sync() override {
    flushes.push_back(str());
    return 0;
  }
};

TEST(FindingsTest, EachFindingIsWrittenOutWhenComplete) {
  FlushRecorder buffer;
  std::ostream out(&buffer);
  TraceChecker checker(out, "t", kPrintAll);
  const MemoryInput in("bogus\nured_uni,1,1x\n\nvsim,0,2\n");
  checkTrace(in.fd(), checker);
  checker.writeSummary();
  // Calling back() on an empty vector is undefined, so the test has to stop here.
  ASSERT_FALSE(buffer.flushes.empty());
  // Nothing may be left unflushed after the summary.
  EXPECT_EQ(buffer.flushes.back(), buffer.str());
  // Flushed line by line: one line more at each flush, and never half a line.
  for (std::size_t i = 0; i < buffer.flushes.size(); ++i) {
    const std::string& held = buffer.flushes[i];
    EXPECT_EQ(static_cast<std::size_t>(std::count(held.begin(), held.end(), '\n')), i + 1) << held;
  }
}

}  // namespace
}  // namespace tracestat
