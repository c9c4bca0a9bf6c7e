// libFuzzer target: arbitrary bytes go down the program's whole road, the
// trace reader, the statistics records and the report, into memory, and
// through tracestat-check's checker.
//
// Besides the sanitizers, every input is checked against oracles that hold
// for any bytes at all: the block reader must give the same run as a naive
// split of the input at every newline, with either scan and by the fast and
// the general road of the usual line; the run state and
// the report must keep their shape; the checker must end with the very run
// tracestat ends with, or, when an entity overflows a list, with the run as
// it stood before the line where tracestat stops; the checker's findings
// must come in line order, add up to its counts and be the same with either
// scan; a check without an error must promise a sound report; a guarded
// reading must stop where tracestat stops; and the summary must read the
// input as the same run, and its report as the same figures. A broken oracle
// traps, so libFuzzer keeps the input.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "check/trace_check.h"
#include "core/element_stats.h"
#include "core/report.h"
#include "core/trace_reader.h"
#include "core/verdict.h"
#include "summary/runs.h"
#include "support/apply_line.h"
#include "support/memory_input.h"

namespace {

int overflows = 0;

}  // namespace

// The program ends at a twenty-first entry in one list. Here it must go on,
// so that the fuzzer keeps running and explores what follows an overflow;
// EntityList::add stores nothing when the handler returns. The count tells
// where tracestat would have stopped.
void tracestat::onEntityListOverflow() { ++overflows; }

namespace {

using tracestat::ElementStats;
using tracestat::RunState;

void require(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

// A list never holds more than its capacity, nor more entities than the
// record counts inside: an overflowed entry is counted but not stored.
void requireConsistent(const ElementStats& record) {
  require(record.list.count >= 0 && record.list.count <= tracestat::EntityList::kCapacity);
  require(record.list.count <= record.content);
  require(record.content <= record.maxContent && record.maxContent <= record.entries);
}

struct NaiveRun {
  RunState state;
  std::uint64_t overflowLine = 0;  // the first line that overflowed a list, 0 when none did
  RunState beforeOverflow;         // the run before that line
};

// The naive reader: every newline ends a line, and whatever follows the
// last newline is a line too; a line's text is cut after its first
// kLineBufferSize - 1 characters and at its first NUL, and loses one
// trailing carriage return.
NaiveRun applyLineByLine(std::string_view bytes) {
  NaiveRun run;
  for (std::uint64_t lineNumber = 1;; ++lineNumber) {
    const std::size_t newline = bytes.find('\n');
    std::string_view text = bytes.substr(0, newline).substr(0, tracestat::kLineBufferSize - 1);
    text = text.substr(0, text.find('\0'));
    if (text.ends_with('\r')) {
      text.remove_suffix(1);
    }
    if (run.overflowLine == 0) {
      run.beforeOverflow = run.state;
    }
    const int overflowsBefore = overflows;
    tracestat::testing_support::applyLine(text, run.state);
    if (overflows != overflowsBefore && run.overflowLine == 0) {
      run.overflowLine = lineNumber;
    }
    if (newline == std::string_view::npos) {
      return run;
    }
    bytes.remove_prefix(newline + 1);
  }
}

// Runs the checker over bytes with the given scan, printing every finding,
// checks that its output has its shape (findings in line order, one a line,
// as many of each severity as it counted, and the summary last), and returns
// the output.
std::string checkTheChecker(const std::string& bytes, const NaiveRun& naive, tracestat::LineScan scan) {
  constexpr std::string_view kName = "fuzz";
  std::ostringstream findings;
  tracestat::TraceChecker checker(findings, kName, {std::numeric_limits<std::uint64_t>::max(), false});
  const tracestat::testing_support::MemoryInput in(bytes);
  overflows = 0;
  require(tracestat::checkTrace(in.fd(), checker, scan) == tracestat::ReadStatus::endOfInput);
  checker.writeSummary();
  // The checker sees an overflow coming and never makes one.
  require(overflows == 0);
  require(checker.overflowLine() == naive.overflowLine);
  require(tracestat::identicalRuns(checker.state(),
                                   naive.overflowLine == 0 ? naive.state : naive.beforeOverflow));

  const std::string output = findings.str();
  std::string_view rest = output;
  std::uint64_t previousLine = 0;
  std::uint64_t counted[3] = {};
  constexpr std::string_view kSeverities[3] = {" error: ", " warning: ", " note: "};
  for (;;) {
    const std::size_t newline = rest.find('\n');
    require(newline != std::string_view::npos);
    const std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline + 1);
    require(line.starts_with(kName) && line.size() > kName.size() && line[kName.size()] == ':');
    std::string_view after = line.substr(kName.size() + 1);
    if (rest.empty()) {
      require(after.starts_with(" summary: "));
      break;
    }
    std::uint64_t lineNumber = 0;
    const auto [end, error] = std::from_chars(after.data(), after.data() + after.size(), lineNumber);
    if (error == std::errc()) {
      require(lineNumber >= previousLine && *end == ':');
      previousLine = lineNumber;
      after.remove_prefix(end - after.data() + 1);
    }
    int severity = 0;
    while (severity < 3 && !after.starts_with(kSeverities[severity])) {
      ++severity;
    }
    require(severity < 3 && after.ends_with("]"));
    ++counted[severity];
  }
  require(counted[0] == checker.count(tracestat::Severity::error));
  require(counted[1] == checker.count(tracestat::Severity::warning));
  require(counted[2] == checker.count(tracestat::Severity::note));
  // Without an error, tracestat's report has no inf and no negative figure,
  // and each of its nan figures is one the checker explained in a note.
  if (checker.count(tracestat::Severity::error) == 0) {
    const tracestat::ReportFigures figures = tracestat::reportFigures(naive.state);
    for (std::size_t place = 0; place < figures.size(); ++place) {
      const std::string text = tracestat::formatFigure(figures[place]);
      require(text != "inf" && !text.starts_with('-') && (text != "nan" || checker.explainedNans()[place]));
    }
    // Nor a utilisation above 1, nor more busy channels than a point has.
    const std::optional<tracestat::RunFault> fault = tracestat::figureFault(figures);
    require(!fault || fault->kind != tracestat::FaultKind::figure);
  }
  return output;
}

constexpr std::size_t kReportLines = 38;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  RunState state;
  const tracestat::testing_support::MemoryInput in(bytes);
  require(tracestat::readTrace(in.fd(), state) == tracestat::ReadStatus::endOfInput);

  const NaiveRun naive = applyLineByLine(bytes);
  require(tracestat::identicalRuns(state, naive.state));
  // The portable scan must leave the very run the processor's best scan does.
  RunState portable;
  in.rewind();
  require(tracestat::readTrace(in.fd(), portable, tracestat::LineScan::portable) ==
          tracestat::ReadStatus::endOfInput);
  require(tracestat::identicalRuns(portable, state));
  // The sink's fast road must leave the run its general road leaves, with
  // either scan.
  for (const tracestat::LineScan scan : {tracestat::LineScan::portable, tracestat::bestLineScan()}) {
    RunState general;
    in.rewind();
    require(tracestat::readTrace(in.fd(), general, scan, tracestat::LineRoad::general) ==
            tracestat::ReadStatus::endOfInput);
    require(tracestat::identicalRuns(general, state));
  }
  // Both scans must give the same findings, word for word.
  require(checkTheChecker(bytes, naive, tracestat::LineScan::portable) ==
          checkTheChecker(bytes, naive, tracestat::bestLineScan()));
  // A guarded reading stops where tracestat stops and goes on, with the run
  // as it stood before that line.
  RunState guarded;
  tracestat::GuardedRun guard(guarded);
  in.rewind();
  require(tracestat::readLines(in.fd(), guard) == tracestat::ReadStatus::endOfInput);
  require(guard.overflowLine() == naive.overflowLine);
  require(tracestat::identicalRuns(guarded, naive.overflowLine == 0 ? naive.state : naive.beforeOverflow));
  requireConsistent(state.queueUni);
  requireConsistent(state.queuePak);
  requireConsistent(state.resourceUni);
  requireConsistent(state.resourcePak);
  require(state.queueUni.zeroEntries >= 0 && state.queuePak.zeroEntries >= 0);

  std::ostringstream out;
  tracestat::printReport(out, state);
  const std::string report = out.str();
  require(report.starts_with("Vreme simulacije: "));
  require(report.ends_with("\n\n"));
  std::size_t lines = 0;
  for (const char c : report) {
    lines += c == '\n' ? 1 : 0;
  }
  require(lines == kReportLines);

  // The summary reads the input as a run, and the report as the same run
  // to the report's decimals.
  in.rewind();
  const tracestat::RunReading reading = tracestat::readRun(in.fd());
  const tracestat::testing_support::MemoryInput printed(report);
  const tracestat::RunReading fromReport = tracestat::readRun(printed.fd());
  // A report is read whole, whether or not its run is spoilt.
  using Outcome = tracestat::RunReading::Outcome;
  const auto readWhole = [](const tracestat::RunReading& r) {
    return r.outcome == Outcome::run || r.outcome == Outcome::spoilt;
  };
  require(readWhole(fromReport) && fromReport.fromReport);
  const tracestat::ReportFigures figures = tracestat::reportFigures(state);
  for (std::size_t i = 0; i < figures.size(); ++i) {
    require(tracestat::formatFigure(fromReport.figures.figure(i)) == tracestat::formatFigure(figures[i]));
    if (readWhole(reading) && !reading.fromReport) {
      require(tracestat::formatFigure(reading.figures.figure(i)) == tracestat::formatFigure(figures[i]));
    }
  }
  if (!reading.fromReport) {
    require((reading.outcome == tracestat::RunReading::Outcome::overflow) == (naive.overflowLine != 0));
  }
  return 0;
}
