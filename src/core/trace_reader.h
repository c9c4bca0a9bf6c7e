#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "core/event_names.h"
#include "core/line_reader.h"
#include "core/run_state.h"
#include "core/trace_line.h"

namespace tracestat {

// Applies the text of one line, cut as readLines cuts it, to the run state;
// a line whose name is not an event is skipped.
void applyLine(std::string_view text, RunState& state);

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

// Applies a line that readLines handed out, whose name is event, to state.
// kScan as in readLines.
template <LineScan kScan>
[[gnu::always_inline]] inline void applyEventLine(RunState& state, Event event, const LineText& text) {
  if (event == Event::none) {
    return;
  }
  const TraceLine line = readTraceLine<kScan>(text);
  applyEvent(state, event, line.id, line.time);
}

// A sink for readLines that applies every line to a run state as tracestat
// does, except that where tracestat ends the program without a report, at
// an entity that would make a list overflow, it stops applying lines and
// keeps that line's number: for a tool that reads many runs and goes on.
// The state is then the run as it stood before that line.
class GuardedRun {
 public:
  explicit GuardedRun(RunState& state) noexcept : state_(state) {}

  template <LineScan kScan>
  [[gnu::always_inline]] void operator()(const LineText& text, std::integral_constant<LineScan, kScan>) {
    ++lines_;
    if (overflowLine_ != 0) {
      return;
    }
    const Event event = findEvent<kScan>(text);
    events_ += event != Event::none ? 1 : 0;
    if (wouldOverflow(state_, event)) {
      overflowLine_ = lines_;
      return;
    }
    applyEventLine<kScan>(state_, event, text);
  }

  // The line that would have overflowed a list; 0 when none did.
  std::uint64_t overflowLine() const noexcept { return overflowLine_; }
  // Lines up to that one, or all, whose name is an event.
  std::uint64_t events() const noexcept { return events_; }

 private:
  RunState& state_;
  std::uint64_t lines_ = 0;
  std::uint64_t overflowLine_ = 0;
  std::uint64_t events_ = 0;
};

}  // namespace tracestat
