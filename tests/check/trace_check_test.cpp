#include "check/trace_check.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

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
