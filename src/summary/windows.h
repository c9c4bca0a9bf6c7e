#pragma once

// Windows of a run: the run read as if it had begun at a time T0 in the
// state it was in then. Every entity inside a queue or service point at T0
// enters it at time 0, in the order it stood there, and every later event
// keeps its place with its time shifted by -T0, so that the simulation time
// is the end time minus T0, the time-weighted figures cover [T0, end) and
// the stay of an entity inside at T0 counts from T0.
//
// The cut comes at the first event line whose time is not below T0: an
// event exactly at T0 comes after it (an entity entering at T0 is counted,
// one leaving at T0 after waiting since before it waited 0 in the window),
// and every line after the cut is shifted, whatever its time. An end line
// before the cut ends nothing in the window: a run that ends before T0 has
// no end line there and is spoilt.

#include <cstdint>

#include "core/events.h"
#include "core/run_state.h"
#include "core/trace_line.h"

namespace tracestat {

// The state a window that begins now starts in: the entities inside each
// record, in their order, entered at time 0, and nothing else counted.
RunState windowStart(const RunState& state);

// EventSink's handler that applies a trace's lines to state as GuardedRun
// does, cutting the run at warmup: the state after the cut is that of the
// run that began there (windowStart), and every later event's time is
// t - warmup, computed in double.
class WarmedRun {
 public:
  WarmedRun(RunState& state, double warmup) noexcept : state_(state), warmup_(warmup) {}

  [[gnu::always_inline]] void line(Event event, const TraceLine& fields, const LineText&) {
    ++lines_;
    if (overflowLine_ != 0 || event == Event::none) {
      return;
    }
    ++events_;
    double t = fields.time;
    if (!cut_) [[unlikely]] {
      if (t < warmup_) {
        apply(event, fields.id, t);
        return;
      }
      cut();
    }
    t -= warmup_;
    ended_ = ended_ || event == Event::vsim;
    apply(event, fields.id, t);
  }

  // Makes the cut where the trace ended before it came.
  void finish() {
    if (!cut_) {
      cut();
    }
  }

  std::uint64_t overflowLine() const noexcept { return overflowLine_; }
  std::uint64_t events() const noexcept { return events_; }
  // Whether an end line came after the cut.
  bool ended() const noexcept { return ended_; }

 private:
  void cut() {
    state_ = windowStart(state_);
    cut_ = true;
  }

  [[gnu::always_inline]] void apply(Event event, EntityId id, double t) {
    if (applyEventUnlessFull(state_, event, id, t).effect == Effect::full) {
      overflowLine_ = lines_;
    }
  }

  RunState& state_;
  double warmup_;
  bool cut_ = false;
  bool ended_ = false;
  std::uint64_t lines_ = 0;
  std::uint64_t overflowLine_ = 0;
  std::uint64_t events_ = 0;
};

}  // namespace tracestat
