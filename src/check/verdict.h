// The verdict on the report tracestat will write from a run: which of its
// figures will print inf, -inf, a negative number or a nan, and why, from
// the run's state and what reading its lines found.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/findings.h"
#include "core/report.h"
#include "core/run_state.h"

namespace tracestat {

// A line that a problem goes back to, with the kind of the first finding on
// it, if it has one.
struct LineCause {
  std::uint64_t line = 0;
  std::optional<FindingKind> kind;
};

// What reading the lines found that the verdict goes back to.
struct RunFacts {
  std::uint64_t events = 0;        // events that changed the run
  std::uint64_t endEvents = 0;     // end-of-run lines among them
  std::uint64_t eventLines = 0;    // lines with an event name, applied or not
  std::uint64_t skippedLines = 0;  // skipped lines that look like events
  std::uint64_t endLine = 0;       // the first end-of-run line; 0 when there is none
  LineCause lastEnd;               // the last end-of-run line, which sets the end time
  LineCause firstSkipped;
  LineCause hiddenEnd;  // a skipped line that looks like an end of the run
  LineCause firstBackwards;
  LineCause firstNonFinite;  // the first event with an infinite or not-a-number time
  LineCause noEnd;           // the finding that no line ends the run
};

// A problem of the report, or a nan of it worth a note, in a finding's words.
struct ReportProblem {
  FindingKind kind;
  std::string message;
  // The figures, by their place in reportFigures, whose nan the problem
  // says comes only from nobody being there to count.
  std::bitset<kReportFigures> explainedNans;
};

// The problems of the report tracestat writes from state, in the order their
// findings come.
std::vector<ReportProblem> judgeReport(const RunState& state, const RunFacts& facts);

}  // namespace tracestat
