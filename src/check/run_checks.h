// The checks of the run as tracestat counts it, event after event, and of
// what only the whole trace shows; the verdict on the report is verdict.h's.
#pragma once

#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "check/findings.h"
#include "check/verdict.h"
#include "core/events.h"
#include "core/records.h"
#include "core/report.h"
#include "core/run_state.h"
#include "core/verdict.h"

namespace tracestat {

class RunChecks {
 public:
  // Checks the current line's event, never none, against the run so far
  // and applies it exactly as tracestat does, except that it stops applying
  // at the first entity that would overflow a list (where tracestat ends
  // without a report). timeText is the time as the line writes it. Inline:
  // the reading loop calls it for every usual line, and what it reports is
  // out of line.
  [[gnu::always_inline]] void apply(Findings& findings, Event event, EntityId id, double t,
                                    std::string_view timeText) {
    ++facts_.eventLines;
    const int record = recordOf(event);
    const ElementStats& stats = recordAt(state_, record);
    // Where an entering entity already is, before it enters again: the
    // list's count when it is not inside.
    const bool entering = isEnter(event);
    const int inside = entering ? stats.list.find(id) : 0;
    const int before = entering ? stats.list.count : 0;
    if (!longTimes_) {
      noteTimeDigits(timeText);
    }
    const EventOutcome outcome = applyEventUnlessFull(state_, event, id, t);
    if (outcome.effect == Effect::full) {
      reportOverflow(findings, event, id);
      return;
    }
    watch_.see(findings.line(), outcome, t, state_);
    if (t < lastTime_) {
      reportBackwards(findings, t);
    }
    if (std::isfinite(t)) {
      lastTime_ = t;
      lastTimeLine_ = findings.line();
    } else {
      noteNonFinite(findings, t);
    }
    if (outcome.effect == Effect::ended) {
      noteEnd(findings);
      return;
    }
    if (afterEndToReport_) {
      reportAfterEnd(findings);
    }
    switch (outcome.effect) {
      case Effect::entered:
        if (inside != before) {
          reportEnterInside(findings, event, id, inside);
        }
        ++facts_.events;
        if (stats.content > kMostWithoutWarning[record]) {
          reportOverChannels(findings, event, id);
        }
        return;
      case Effect::left:
        ++facts_.events;
        if (outcome.stay == 0.0 && isQueue(record)) {
          noteZeroWait(findings, t, timeText);
        }
        return;
      default:  // ignored
        reportLeaveAbsent(findings, event, id);
        return;
    }
  }
  // The current line looks like the event, but tracestat skips it; none
  // for a line that looks like no event.
  void skipped(const Findings& findings, Event looksLike) {
    if (looksLike != Event::none) {
      countSkipped(findings, looksLike);
    }
  }
  // The checks that need the whole trace, the verdict on the report among
  // them; once, after the last line.
  void finish(Findings& findings);

  // The run as tracestat leaves it, or, after an overflow, as it stood
  // before the overflowing line.
  const RunState& state() const noexcept { return state_; }
  // The most entities that were inside the record at once.
  std::int64_t mostInside(int record) const noexcept { return recordAt(state_, record).maxContent; }
  // Events that changed the run.
  std::uint64_t events() const noexcept { return facts_.events; }
  // The line whose entity would have overflowed a list; 0 when none did.
  std::uint64_t overflowLine() const noexcept { return watch_.overflowLine(); }
  // The report's figures, by their place in reportFigures, that print nan
  // only because nobody was there to count, each said so in a note.
  const std::bitset<kReportFigures>& explainedNans() const noexcept { return explainedNans_; }

 private:
  // The most entities a record holds before one more is worth a warning:
  // a service point's channels; a queue, which has none, holds any number.
  static constexpr std::array<std::int64_t, kRecords> kMostWithoutWarning = [] {
    std::array<std::int64_t, kRecords> most{};
    for (int record = 0; record < kRecords; ++record) {
      const int channels = kRecordInfo[record].channels;
      most[record] = channels > 0 ? channels : std::numeric_limits<std::int64_t>::max();
    }
    return most;
  }();

  [[gnu::cold, gnu::noinline]] void reportOverflow(Findings& findings, Event event, EntityId id);
  [[gnu::cold, gnu::noinline]] void reportBackwards(Findings& findings, double t);
  [[gnu::cold, gnu::noinline]] void noteNonFinite(const Findings& findings, double t);
  void noteEnd(Findings& findings);
  [[gnu::cold, gnu::noinline]] void reportAfterEnd(Findings& findings);
  [[gnu::cold, gnu::noinline]] void reportEnterInside(Findings& findings, Event event, EntityId id,
                                                      int position);
  [[gnu::cold, gnu::noinline]] void reportLeaveAbsent(Findings& findings, Event event, EntityId id);
  void noteZeroWait(const Findings& findings, double t, std::string_view timeText);
  void noteTimeDigits(std::string_view timeText);
  [[gnu::cold, gnu::noinline]] void reportOverChannels(Findings& findings, Event event, EntityId id);
  void countSkipped(const Findings& findings, Event looksLike);
  void reportSpoilt(Findings& findings);

  RunState state_;
  RunFacts facts_;
  // What every tool judges a run by, so that the checker passes no run the
  // others call spoilt.
  RunWatch watch_;
  std::uint64_t lastTimeLine_ = 0;  // the event that set lastTime_
  double lastTime_ = 0.0;           // the latest event's time; the run starts at 0
  bool afterEndToReport_ = false;   // from the first end-of-run line to the first event after it
  // Waits of exactly 0 at times written too coarsely to tell events apart.
  std::uint64_t coarseZeroWaits_ = 0;
  std::uint64_t firstCoarseLine_ = 0;
  double firstCoarseTime_ = 0.0;
  // Whether some time is written with more than six significant digits,
  // which %g never writes, and whether one has a fraction, which whole
  // ticks never have: together the times show how they were written.
  bool longTimes_ = false;
  bool fractionalTimes_ = false;
  std::bitset<kReportFigures> explainedNans_;
};

}  // namespace tracestat
