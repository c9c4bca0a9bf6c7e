// The checker of one trace: takes its lines from the reading road and hands
// each to the first bytes' checks, the line checks and the run checks.
#pragma once

#include <bitset>
#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "check/findings.h"
#include "check/first_bytes.h"
#include "check/line_checks.h"
#include "check/run_checks.h"
#include "core/event_names.h"
#include "core/line_reader.h"
#include "core/report.h"
#include "core/run_state.h"
#include "core/trace_line.h"
#include "core/trace_reader.h"

namespace tracestat {

// Checks a trace line by line as tracestat reads it, and writes what will
// not mean what it seems to, one finding a line (see Findings), then the
// verdict on the report tracestat will write. The one place where the
// checker takes lines from the reading road.
class TraceChecker {
 public:
  // Findings about the trace shown as fileName go to out.
  TraceChecker(std::ostream& out, std::string_view fileName, const CheckOptions& options = {});

  // Checks the next line of the trace, as readLines hands it out, then
  // applies it, reading it once into its facts for every check. kScan says
  // which instructions the reading may use, as in readLines.
  template <LineScan kScan = LineScan::portable>
  void checkLine(const LineText& line) {
    checkLine<kScan>(line, findEvent<kScan>(line));
  }
  // The same for a line of readLines' fast road, a whole line shorter than
  // its window. The usual line, an event with plain numbers and a time that
  // is neither zero (which might be an underflow) nor beyond a double, holds
  // nothing to report on its own and takes an inline road, like tracestat's;
  // any other goes on from here as in checkLine, which costs the reading
  // less than leaving its road for it.
  template <LineScan kScan = LineScan::portable>
  [[gnu::always_inline]] void checkShortLine(const LineText& line) {
    TraceLine fields;
    const Event event = findEvent<kScan>(line);
    if (event == Event::none) [[unlikely]] {
      // A plain name after the first line of a text file is told by its
      // bytes alone, and so is what it looks like.
      if (run_.overflowLine() == 0 && form_ == FileForm::text && findings_.line() != 0 &&
          isPlainName<kScan>(line)) {
        checkPlainName(line.name());
        return;
      }
      checkLine<kScan>(line, event);
      return;
    }
    if (run_.overflowLine() != 0 || !readUsualLine<kScan>(line, fields) || !std::isfinite(fields.time) ||
        fields.time == 0.0) [[unlikely]] {
      checkLine<kScan>(line, event);
      return;
    }
    findings_.atLine(findings_.line() + 1);
    run_.apply(findings_, event, fields.id, fields.time, fields.timeText);
  }
  // The checks that need the whole trace; call once, after the last line.
  void finish() { run_.finish(findings_); }
  // Writes the summary line: lines, events, findings and the most entities
  // inside each record at once.
  void writeSummary();

  const RunState& state() const noexcept { return run_.state(); }
  std::uint64_t count(Severity severity) const noexcept { return findings_.count(severity); }
  std::uint64_t count(FindingKind kind) const noexcept { return findings_.count(kind); }
  std::uint64_t overflowLine() const noexcept { return run_.overflowLine(); }
  const std::bitset<kReportFigures>& explainedNans() const noexcept { return run_.explainedNans(); }
  // True when the trace has an error, or a warning and strict is set.
  bool failed(bool strict) const noexcept {
    return count(Severity::error) > 0 || (strict && count(Severity::warning) > 0);
  }

 private:
  // checkLine for a line whose event findEvent gave.
  template <LineScan kScan>
  void checkLine(const LineText& line, Event event) {
    findings_.atLine(findings_.line() + 1);
    if (run_.overflowLine() == 0) {
      checkUnusualLine<kScan>(line, event);
    }
  }
  template <LineScan kScan>
  void checkUnusualLine(const LineText& line, Event event);
  // checkLine for a line that isPlainName takes, of that name. Out of line,
  // though every such line comes here: inlined, it made the reading loop
  // slower on traces without such lines.
  [[gnu::noinline]] void checkPlainName(std::string_view name);
  // checkPlainName for a name short enough to be near an event's; apart, so
  // that the usual long name takes no stack frame.
  [[gnu::noinline]] void checkShortPlainName(std::string_view name);

  Findings findings_;
  LineChecks lineChecks_;
  RunChecks run_;
  FileForm form_ = FileForm::text;
};

// Reads fd with readLines, with the given scan, and checks every line with
// checker; checkTrace then, when the input was read to its end, runs
// checker.finish(). A caller that learns only afterwards whether the input
// was whole (compressed data) reads the lines alone and finishes itself.
// road as in readTrace: the general one alone must find the same.
ReadStatus checkTraceLines(int fd, TraceChecker& checker, LineScan scan = bestLineScan(),
                           LineRoad road = LineRoad::fast);
ReadStatus checkTrace(int fd, TraceChecker& checker, LineScan scan = bestLineScan(),
                      LineRoad road = LineRoad::fast);

}  // namespace tracestat
