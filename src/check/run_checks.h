#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

#include "check/findings.h"
#include "core/event_names.h"
#include "core/report.h"
#include "core/run_state.h"

namespace tracestat {

// The checks of the run as tracestat counts it, line after line, and at the
// end the verdict on the report that tracestat will write from it.
class RunChecks {
 public:
  // Checks the event of the current line against the run so far and applies
  // it exactly as tracestat does, except that it stops applying at the first
  // entity that would overflow a list (where tracestat ends without a report).
  // timeText is the time as the line writes it.
  void apply(Findings& findings, Event event, EntityId id, double t, std::string_view timeText);
  // The current line looks like the event, but tracestat skips it.
  void skipped(const Findings& findings, Event looksLike);
  // The checks that need the whole trace, the verdict on the report among
  // them; once, after the last line.
  void finish(Findings& findings);

  // The run as tracestat leaves it, or, after an overflow, as it stood
  // before the overflowing line.
  const RunState& state() const noexcept { return state_; }
  // The most entities that were inside the record at once.
  std::int64_t mostInside(int record) const noexcept { return recordAt(state_, record).maxContent; }
  // Events that changed the run.
  std::uint64_t events() const noexcept { return events_; }
  // The line whose entity would have overflowed a list; 0 when none did.
  std::uint64_t overflowLine() const noexcept { return overflowLine_; }
  // The report's figures, by their place in reportFigures, that print nan
  // only because nobody was there to count, each said so in a note.
  const std::bitset<kReportFigures>& explainedNans() const noexcept { return explainedNans_; }

 private:
  // A line that some finding of the verdict goes back to, with the kind of
  // the first finding on it.
  struct Cause {
    std::uint64_t line = 0;
    std::optional<FindingKind> kind;
  };

  void verdict(Findings& findings);
  std::int64_t zeroEntries(int queue) const noexcept;
  void checkSmallTimes(Findings& findings, const ReportFigures& figures);
  // What made a figure print text, with the findings to see.
  std::string causes(const Findings& findings, std::string_view text, bool overEndTime) const;

  RunState state_;
  std::uint64_t events_ = 0;
  std::uint64_t endEvents_ = 0;  // end-of-run lines among the events
  std::uint64_t overflowLine_ = 0;
  std::uint64_t endLine_ = 0;       // the first end-of-run line
  Cause lastEnd_;                   // the last end-of-run line, which sets the end time
  std::uint64_t lastTimeLine_ = 0;  // the event that set lastTime_
  double lastTime_ = 0.0;           // the latest event's time; the run starts at 0
  bool afterEndSeen_ = false;
  std::uint64_t eventLines_ = 0;  // lines with an event name, applied or not
  std::uint64_t skippedLines_ = 0;
  Cause firstSkipped_;
  Cause hiddenEnd_;  // a skipped line that looks like an end of the run
  Cause firstBackwards_;
  Cause firstNonFinite_;  // the first event with an infinite or not-a-number time
  // Waits of exactly 0 at times written too coarsely to tell events apart.
  std::uint64_t coarseZeroWaits_ = 0;
  std::uint64_t firstCoarseLine_ = 0;
  double firstCoarseTime_ = 0.0;
  std::bitset<kReportFigures> explainedNans_;
};

}  // namespace tracestat
