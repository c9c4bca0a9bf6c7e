#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "core/event_names.h"
#include "core/line_reader.h"
#include "core/run_state.h"
#include "core/trace_line.h"
#include "core/verdict.h"

namespace tracestat {

// Which road of readLines the usual line takes: the sink's fast one, or the
// general one alone, which must give the same run (the tests and the fuzzer
// compare them).
enum class LineRoad { fast, general };

// A sink without its fast road, so that every line takes the general one:
// how a reading by LineRoad::general is made.
template <typename Sink>
struct GeneralRoadOnly {
  Sink sink;

  template <LineScan kScan>
  [[gnu::always_inline]] void operator()(const LineText& text, std::integral_constant<LineScan, kScan> scan) {
    sink(text, scan);
  }
};

// Reads fd with readLines and applies every line to state.
ReadStatus readTrace(int fd, RunState& state, LineScan scan = bestLineScan(), LineRoad road = LineRoad::fast);

// The one shape of every tool's sink: the name first, so that a line that is
// no event needs no numbers; an event of the usual shape read the fast way;
// any other line by the general split. Handler says what a line means to it:
//   bool usual(Event, const TraceLine&, const LineText&)
//     the fast road's line: no event (its fields left empty) or an event of
//     the usual shape; false declines the line, having changed nothing, and
//     the general road takes it;
//   void line(Event, const TraceLine&, const LineText&)
//     the general road's line, any line, with its fields.
template <typename Handler>
struct EventSink {
  Handler& handler;

  template <LineScan kScan>
  [[gnu::always_inline]] bool fast(const LineText& text, std::integral_constant<LineScan, kScan>) const {
    const Event event = findEvent<kScan>(text);
    if (event == Event::none) {
      return handler.usual(event, TraceLine{}, text);
    }
    TraceLine fields;
    return readUsualLine<kScan>(text, fields) && handler.usual(event, fields, text);
  }

  template <LineScan kScan>
  [[gnu::always_inline]] void operator()(const LineText& text,
                                         std::integral_constant<LineScan, kScan>) const {
    handler.line(findEvent<kScan>(text), readTraceLine<kScan>(text), text);
  }
};

// A handler that is its own sink: the base gives it EventSink's two roads
// on itself, so that a reading holds one object, and the loop reaches the
// handler through one pointer.
template <typename Handler>
struct OwnEventSink {
  template <LineScan kScan>
  [[gnu::always_inline]] bool fast(const LineText& text, std::integral_constant<LineScan, kScan> scan) {
    return EventSink<Handler>{static_cast<Handler&>(*this)}.fast(text, scan);
  }
  template <LineScan kScan>
  [[gnu::always_inline]] void operator()(const LineText& text, std::integral_constant<LineScan, kScan> scan) {
    EventSink<Handler>{static_cast<Handler&>(*this)}(text, scan);
  }
};

// A sink for readLines that applies every line to a run state as tracestat
// does, except that where tracestat ends the program without a report, at
// an entity that would make a list overflow, it stops applying lines and
// keeps that line's number: for a tool that reads many runs and goes on.
// The state is then the run as it stood before that line. State is a
// RunStateOf either kind of list: with a WideEntityList, the lists' capacity
// is theirs.
template <class State>
class GuardedRunOf : public OwnEventSink<GuardedRunOf<State>> {
 public:
  explicit GuardedRunOf(State& state) noexcept : state_(state) {}

  // The line that would have overflowed a list; 0 when none did.
  std::uint64_t overflowLine() const noexcept { return overflowLine_; }
  // Lines up to that one, or all, whose name is an event.
  std::uint64_t events() const noexcept { return events_; }
  // What the verdict needs of the lines read (see RunWatch).
  const RunWatch& watch() const noexcept { return watch_; }

  // EventSink's handler.
  [[gnu::always_inline]] bool usual(Event event, const TraceLine& fields, const LineText& text) {
    line(event, fields, text);
    return true;
  }
  [[gnu::always_inline]] void line(Event event, const TraceLine& fields, const LineText&) {
    apply(event, fields);
  }

  // Applies one line as the handler does: what it did, or Effect::none for
  // a line after the overflow, which changes nothing; for a reading that
  // takes more of every event than the run (see the summary's further
  // figures).
  [[gnu::always_inline]] EventOutcome apply(Event event, const TraceLine& fields) {
    ++lines_;
    if (overflowLine_ != 0) {
      return {};
    }
    events_ += event != Event::none ? 1 : 0;
    const EventOutcome outcome = applyEventUnlessFull(state_, event, fields.id, fields.time);
    if (outcome.effect == Effect::full) {
      overflowLine_ = lines_;
      watch_.overflow(lines_, outcome.record, recordAt(state_, outcome.record).list.capacity());
      return outcome;
    }
    watch_.see(lines_, outcome, fields.time, state_);
    return outcome;
  }

 private:
  State& state_;
  std::uint64_t lines_ = 0;
  std::uint64_t overflowLine_ = 0;
  std::uint64_t events_ = 0;
  RunWatch watch_;
};

// tracestat's lists' reading.
using GuardedRun = GuardedRunOf<RunState>;

}  // namespace tracestat
