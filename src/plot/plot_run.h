#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/entity_list.h"
#include "core/events.h"
#include "core/run_state.h"
#include "core/stay_quantiles.h"
#include "core/verdict.h"
#include "plot/histogram.h"
#include "plot/series.h"

namespace tracestat {

// A run as tracestat applies it, with what tracestat-plot draws of it: each
// record's count over time, and the durations its leaves add to totalTime.
// Records are in the report's order (see recordAt).
class PlotRun {
 public:
  // The counts are kept inside window; the rest of the run as tracestat
  // keeps it.
  explicit PlotRun(TimeWindow window = {});

  // Applies the next line of the trace, an event or none, exactly as
  // tracestat does and notes what changed. At an entity that would overflow
  // a list, where tracestat ends without a report, the run stops: that line
  // and every later one change nothing.
  void apply(Event event, EntityId id, double t);
  // Call after the last line: every count holds its value up to the end.
  void finish();

  const RunState& state() const noexcept { return state_; }
  const StepSeries& series(int record) const { return series_[static_cast<std::size_t>(record)]; }
  const Histogram& durations(int record) const { return durations_[static_cast<std::size_t>(record)]; }
  // The percentiles of the same durations, as tracestat-summary's --extra
  // gives them, so that a picture and a summary agree.
  const StayQuantiles& quantiles(int record) const { return quantiles_[static_cast<std::size_t>(record)]; }
  const TimeWindow& window() const noexcept { return window_; }
  // The latest time of an event, where the pictures end. Times that are
  // earlier than an earlier event's, or not finite, do not move it.
  double endTime() const noexcept { return now_; }
  // Whether an end-of-run line was applied.
  bool ended() const noexcept { return ended_; }
  std::uint64_t lines() const noexcept { return lines_; }

  struct Overflow {
    std::uint64_t line = 0;  // 0: no entity overflowed a list
    int record = 0;
    EntityId id = 0;
  };
  const Overflow& overflow() const noexcept { return overflow_; }
  // What the verdict every tool shares needs of the lines applied.
  const RunWatch& watch() const noexcept { return watch_; }

 private:
  RunState state_;
  TimeWindow window_;
  std::array<StepSeries, kRecords> series_;
  std::array<Histogram, kRecords> durations_;
  std::array<StayQuantiles, kRecords> quantiles_;
  double now_ = 0.0;
  bool ended_ = false;
  std::uint64_t lines_ = 0;
  Overflow overflow_;
  RunWatch watch_;
};

// Inline, and into the reading loop itself as tracestat's own sink is: it
// runs for every line.
[[gnu::always_inline]] inline void PlotRun::apply(Event event, EntityId id, double t) {
  ++lines_;
  if (event == Event::none || overflow_.line != 0) {
    return;
  }
  const double before = now_;
  // Not-a-number is never greater.
  if (t > now_ && t != std::numeric_limits<double>::infinity()) {
    now_ = t;
  }
  const EventOutcome outcome = applyEventUnlessFull(state_, event, id, t);
  const auto record = static_cast<std::size_t>(outcome.record);
  if (outcome.effect == Effect::full) {
    watch_.overflow(lines_, outcome.record);
  } else {
    watch_.see(lines_, outcome, t, state_);
  }
  switch (outcome.effect) {
    case Effect::left:
      durations_[record].add(outcome.stay);
      quantiles_[record].add(outcome.stay);
      // The list gave one entity, as it takes one on entering: the series'
      // count is the record's, kept without looking the record up.
      series_[record].change(now_, series_[record].value() - 1);
      break;
    case Effect::entered:
      series_[record].change(now_, series_[record].value() + 1);
      break;
    case Effect::full:
      overflow_ = {lines_, outcome.record, id};
      now_ = before;
      break;
    case Effect::ended:
      ended_ = true;
      for (StepSeries& each : series_) {
        each.holdUntil(now_);
      }
      break;
    case Effect::none:
    case Effect::ignored:
      break;
  }
}

}  // namespace tracestat
