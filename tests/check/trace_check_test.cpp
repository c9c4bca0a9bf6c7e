#include "check/trace_check.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "check/check_support.h"
#include "core/trace_reader.h"
#include "support/random_text.h"

namespace tracestat {
namespace {

using namespace std::string_literals;
using namespace testing_support;

TEST_P(LineFindingsTest, AreWhatTracestatMakesOfTheLine) {
  const Checked checked = check("usal_pak,100,0.5\n" + GetParam().line + "\nvsim,0,1e9\n");
  EXPECT_EQ(findingsOnLine(checked.output, 2), GetParam().findings) << checked.output;
}

// Random traces that never fill a list: whatever their lines, the checker
// must leave the run exactly as tracestat does.
TEST(TraceCheckerTest, EndsWithTracestatsRunOnRandomTraces) {
  std::mt19937 random(8);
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
        if (++enters > EntityList::kCapacity - 1) {
          continue;
        }
      }
      trace += chosen;
      if (shape(random) > 0) {
        trace += ',';
        trace += shape(random) > 3 ? std::to_string(shape(random)) : testing_support::randomField(random);
      }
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
    EXPECT_EQ(checked.overflowLine, 0u);
    EXPECT_TRUE(identicalRuns(checked.state, expected));
  }
}

// Lines that are no event, of names the fast road tells by their bytes and
// of names next to them that it must leave to the general reading, at sizes
// around one and two 32-byte loads: check() compares both roads.
TEST(TraceCheckerTest, NamesThatAreNoEventAreJudgedAsTheGeneralReadingJudgesThem) {
  const std::string near31 = "stanje_modela_" + std::string(11, 'x');  // with ",1,2": 29 characters
  struct Case {
    std::string line;
    std::vector<std::string> findings;
  };
  const Case cases[] = {
      {"stanje_modela,1,0.353", {"warning unknown-event"}},
      {"Stanje9_,1,0.353", {"warning unknown-event"}},
      {"ured_unj,1,2", {"error misspelt-event"}},
      {"URED_UNI,1,2", {"error misspelt-event"}},
      {"vsi,0,2", {"error misspelt-event"}},
      // One character more than the longest event name, and two.
      {"izsal_pakk,1,2", {"error misspelt-event"}},
      {"izsal_pakkk,1,2", {"warning unknown-event"}},
      {"stanje", {"warning unknown-event"}},
      {"stanje,", {"warning unknown-event"}},
      {"12345,ured_uni,1,2", {"error index-column"}},
      {"12345,1,2", {"warning unknown-event"}},
      {"1a,1,2", {"warning unknown-event"}},
      {",1,2", {"warning unknown-event"}},
      {"#stanje,1,2", {"note comment"}},
      {"stanje modela,1,2", {"warning unknown-event"}},
      {"ured_uni;1;2", {"error separator"}},
      {"\"ured_uni\",1,2", {"error quoted"}},
      {"stanje-modela,1,2", {"warning unknown-event"}},
      {"stanje,1,2\r3", {"error carriage-return"}},
      {"stanje,1,2\r\r", {"warning unknown-event"}},
      {"stanje,1,\xC3\xA9", {"warning non-ascii", "warning unknown-event"}},
      {"stanj\xC3\xA9,1,2", {"warning non-ascii", "warning unknown-event"}},
      {near31 + ",1,2", {"warning unknown-event"}},
      {near31 + "xx,1,2", {"warning unknown-event"}},
      {near31 + "xxx,1,2", {"warning unknown-event"}},
      {near31 + "xxx,1,2\r3", {"error carriage-return"}},
      {near31 + "xxx,1,\xC3\xA9", {"warning non-ascii", "warning unknown-event"}},
      {near31 + near31 + "xxxxx,1", {"warning unknown-event"}},
      {near31 + near31 + "xxxxx-1", {"warning unknown-event"}},
      {std::string(61, 'y') + ",1", {"warning unknown-event"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    const Checked checked = check("ured_uni,1,1\n" + c.line + "\nizred_uni,1,2\nvsim,0,3\n");
    EXPECT_EQ(findingsOnLine(checked.output, 2), c.findings) << checked.output;
    // The same line first in its file, after an overflow and in a file of wide text.
    check(c.line + "\nvsim,0,3\n");
    std::string full;
    for (int id = 0; id <= EntityList::kCapacity; ++id) {
      full += "ured_uni," + std::to_string(id) + ",1\n";
    }
    check(full + c.line + "\n");
    check("v\0s\0i\0m\0\n"s + c.line + "\n");
  }
}

// The cut of a line of 1023 characters before its CRLF takes only the CR,
// which tracestat drops anyway, wherever the line falls in the read block
// (but where the CR is the block's last byte: see TraceChecker).
TEST(TraceCheckerTest, ALineCutOnlyBeforeItsCarriageReturnIsNotLong) {
  constexpr std::size_t kBlock = 256 * 1024;
  for (const std::size_t before : {std::size_t{0}, kBlock - 1023, kBlock - 1025, kBlock - 2}) {
    for (const std::size_t length : {std::size_t{1023}, std::size_t{1024}}) {
      SCOPED_TRACE(testing::Message() << before << " bytes before a line of " << length);
      // Short lines before it put the long line where wanted.
      std::string trace;
      while (trace.size() + 64 <= before) {
        trace += std::string(63, '#') + "\n";
      }
      if (trace.size() < before) {
        trace += std::string(before - trace.size() - 1, '#') + "\n";
      }
      trace += "ured_uni,1,1" + std::string(length - 12, ' ') + "\r\nvsim,0,2\r\n";
      for (const LineScan scan : availableLineScans()) {
        std::ostringstream out;
        TraceChecker checker(out, "t", kPrintAll);
        const MemoryInput in(trace);
        checkTrace(in.fd(), checker, scan);
        EXPECT_EQ(checker.count(FindingKind::longLine), length == 1023 ? 0u : 1u) << out.str();
      }
    }
  }
}

}  // namespace
}  // namespace tracestat
