#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "check/trace_check.h"
#include "support/line_scans.h"
#include "support/memory_input.h"

namespace tracestat::testing_support {

inline constexpr CheckOptions kPrintAll{std::numeric_limits<std::uint64_t>::max(), false};

// What a check of a trace gave.
struct Checked {
  std::string output;
  RunState state;
  std::uint64_t overflowLine;
  std::uint64_t errors;
  std::bitset<kReportFigures> explainedNans;
};

inline Checked checkWith(const std::string& trace, const CheckOptions& options, LineScan scan,
                         LineRoad road = LineRoad::fast) {
  std::ostringstream out;
  TraceChecker checker(out, "t", options);
  const MemoryInput in(trace);
  EXPECT_EQ(checkTrace(in.fd(), checker, scan, road), ReadStatus::endOfInput);
  checker.writeSummary();
  return {out.str(), checker.state(), checker.overflowLine(), checker.count(Severity::error),
          checker.explainedNans()};
}

// Checks the trace, as the file "t", with every scan this processor runs,
// by the fast road and by the general one alone; they must say the same and
// leave the same run.
inline Checked check(const std::string& trace, const CheckOptions& options = kPrintAll) {
  const Checked first = checkWith(trace, options, LineScan::portable, LineRoad::general);
  for (const LineScan scan : availableLineScans()) {
    for (const LineRoad road : {LineRoad::fast, LineRoad::general}) {
      const Checked other = checkWith(trace, options, scan, road);
      EXPECT_EQ(other.output, first.output);
      EXPECT_TRUE(identicalRuns(other.state, first.state));
    }
  }
  return first;
}

// The findings on one line (0: those without a line), as "severity kind",
// in their order.
inline std::vector<std::string> findingsOnLine(const std::string& output, int lineNumber) {
  std::vector<std::string> found;
  std::istringstream lines(output);
  const std::string prefix = lineNumber == 0 ? "t: " : "t:" + std::to_string(lineNumber) + ": ";
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(prefix) && !line.starts_with("t: summary: ")) {
      const std::string rest = line.substr(prefix.size());
      found.push_back(rest.substr(0, rest.find(':')) + " " +
                      rest.substr(rest.rfind('[') + 1, rest.size() - rest.rfind('[') - 2));
    }
  }
  return found;
}

// One line after a plain first one, and what the checker must say of it.
struct LineCase {
  const char* label;
  std::string line;
  std::vector<std::string> findings;
};

// The findings on the second line of a trace that puts entity 100 in the
// packet service point at 0.5, then has the line, then ends at 1e9; the
// line checks' and the run checks' tests instantiate it with their cases.
class LineFindingsTest : public testing::TestWithParam<LineCase> {};

}  // namespace tracestat::testing_support
