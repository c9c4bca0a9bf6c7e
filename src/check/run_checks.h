// The checks of the run as tracestat counts it, event after event, and of
// what only the whole trace shows; the verdict on the report is verdict.h's.
#pragma once

#include <bitset>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "check/findings.h"
#include "check/verdict.h"
#include "core/events.h"
#include "core/report.h"
#include "core/run_state.h"

namespace tracestat {

class RunChecks {
 public:
  // Checks the event of the current line against the run so far and applies
  // it exactly as tracestat does, except that it stops applying at the first
  // entity that would overflow a list (where tracestat ends without a report).
  // timeText is the time as the line writes it. Inline: the reading loop
  // calls it for every usual line, and what it reports is out of line.
  [[gnu::always_inline]] void apply(Findings& findings, Event event, EntityId id, double t,
                                    std::string_view timeText) {
    if (event == Event::none) {
      return;
    }
    ++facts_.eventLines;
    const int record = recordOf(event);
    const bool entering = isEnter(event);
    // Where an entering entity is already inside, before it enters again.
    const int inside = entering ? recordAt(state_, record).list.find(id) : 0;
    const std::int64_t before = entering ? recordAt(state_, record).list.count : 0;
    const EventOutcome outcome = applyEventUnlessFull(state_, event, id, t);
    if (outcome.effect == Effect::full) {
      reportOverflow(findings, event, id);
      return;
    }
    if (t < lastTime_) {
      reportBackwards(findings, t);
    }
    if (!std::isnan(t)) {
      lastTime_ = t;
      lastTimeLine_ = findings.line();
    }
    if (!std::isfinite(t) && facts_.firstNonFinite.line == 0) {
      facts_.firstNonFinite = {findings.line(), findings.firstOnLine()};
    }
    if (outcome.effect == Effect::ended) {
      noteEnd(findings);
      return;
    }
    if (facts_.endLine != 0 && !afterEndSeen_) {
      reportAfterEnd(findings);
    }
    if (inside != before) {
      reportEnterInside(findings, event, id, inside);
    } else if (outcome.effect == Effect::ignored) {
      reportLeaveAbsent(findings, event, id);
      return;
    }
    ++facts_.events;
    if (outcome.effect == Effect::left && outcome.stay == 0.0 && isQueue(record)) {
      noteZeroWait(findings, t, timeText);
    }
    if (entering && kRecordInfo[record].channels > 0 &&
        recordAt(state_, record).content > kRecordInfo[record].channels) {
      reportOverChannels(findings, event, id);
    }
  }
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
  std::uint64_t events() const noexcept { return facts_.events; }
  // The line whose entity would have overflowed a list; 0 when none did.
  std::uint64_t overflowLine() const noexcept { return overflowLine_; }
  // The report's figures, by their place in reportFigures, that print nan
  // only because nobody was there to count, each said so in a note.
  const std::bitset<kReportFigures>& explainedNans() const noexcept { return explainedNans_; }

 private:
  [[gnu::cold, gnu::noinline]] void reportOverflow(Findings& findings, Event event, EntityId id);
  [[gnu::cold, gnu::noinline]] void reportBackwards(Findings& findings, double t);
  void noteEnd(Findings& findings);
  [[gnu::cold, gnu::noinline]] void reportAfterEnd(Findings& findings);
  [[gnu::cold, gnu::noinline]] void reportEnterInside(Findings& findings, Event event, EntityId id,
                                                      int position);
  [[gnu::cold, gnu::noinline]] void reportLeaveAbsent(Findings& findings, Event event, EntityId id);
  void noteZeroWait(const Findings& findings, double t, std::string_view timeText);
  [[gnu::cold, gnu::noinline]] void reportOverChannels(Findings& findings, Event event, EntityId id);

  RunState state_;
  RunFacts facts_;
  std::uint64_t overflowLine_ = 0;
  std::uint64_t lastTimeLine_ = 0;  // the event that set lastTime_
  double lastTime_ = 0.0;           // the latest event's time; the run starts at 0
  bool afterEndSeen_ = false;
  // Waits of exactly 0 at times written too coarsely to tell events apart.
  std::uint64_t coarseZeroWaits_ = 0;
  std::uint64_t firstCoarseLine_ = 0;
  double firstCoarseTime_ = 0.0;
  std::bitset<kReportFigures> explainedNans_;
};

}  // namespace tracestat
