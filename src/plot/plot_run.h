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
  const StepSeries& series(int record) const { return records_[static_cast<std::size_t>(record)].series; }
  const Histogram& durations(int record) const {
    return records_[static_cast<std::size_t>(record)].durations;
  }
  // The percentiles of the same durations, as tracestat-summary's --extra
  // gives them, so that a picture and a summary agree.
  const StayQuantiles& quantiles(int record) const {
    return records_[static_cast<std::size_t>(record)].quantiles;
  }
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
  // What is drawn of one record, together: an event finds all of it at one
  // place.
  struct RecordPlot {
    StepSeries series;
    Histogram durations;
    StayQuantiles quantiles;
  };
  std::array<RecordPlot, kRecords> records_;
  double now_ = 0.0;
  bool ended_ = false;
  std::uint64_t lines_ = 0;
  Overflow overflow_;
  RunWatch watch_;

  // The line would have made a list overflow: the run stops before it.
  [[gnu::cold, gnu::noinline]] void stopAtOverflow(int record, EntityId id);
};

// Inline, and into the reading loop itself as tracestat's own sink is: it
// runs for every line.
[[gnu::always_inline]] inline void PlotRun::apply(Event event, EntityId id, double t) {
  ++lines_;
  if (event == Event::none || overflow_.line != 0) {
    return;
  }
  const EventOutcome outcome = applyEventUnlessFull(state_, event, id, t);
  if (outcome.effect == Effect::full) [[unlikely]] {
    stopAtOverflow(outcome.record, id);
    return;
  }
  // Not-a-number is never greater.
  if (t > now_ && t != std::numeric_limits<double>::infinity()) {
    now_ = t;
  }
  watch_.see(lines_, outcome, t, state_);
  const auto record = static_cast<std::size_t>(outcome.record);
  switch (outcome.effect) {
    case Effect::left: {
      RecordPlot& plot = records_[record];
      plot.durations.add(outcome.stay);
      plot.quantiles.add(outcome.stay);
      // The list gave one entity, as it takes one on entering: the series'
      // count is the record's, kept without looking the record up.
      plot.series.changeOnward(now_, plot.series.value() - 1);
      break;
    }
    case Effect::entered:
      records_[record].series.changeOnward(now_, records_[record].series.value() + 1);
      break;
    case Effect::ended:
      ended_ = true;
      for (RecordPlot& each : records_) {
        each.series.holdUntil(now_);
      }
      break;
    case Effect::full:
    case Effect::none:
    case Effect::ignored:
      break;
  }
}

}  // namespace tracestat
