#include "core/trace_reader.h"

#include <type_traits>

namespace tracestat {
namespace {

// tracestat's handler of the lines, inlined into the reading loop, so that
// the whole road of a line is one stretch of code built for the loop's
// processor. The usual line calls nothing: a line that is no event, or an
// event of the usual shape whose entity finds room; a full list is declined,
// for the general road to end the run there.
struct ApplyToRun : OwnEventSink<ApplyToRun> {
  explicit ApplyToRun(RunState& state) noexcept : state(state) {}

  RunState& state;

  [[gnu::always_inline]] bool usual(Event event, const TraceLine& fields, const LineText&) const {
    return event == Event::none || applyEventIfRoom(state, event, fields.id, fields.time);
  }
  [[gnu::always_inline]] void line(Event event, const TraceLine& fields, const LineText&) const {
    applyEvent(state, event, fields.id, fields.time);
  }
};

}  // namespace

ReadStatus readTrace(int fd, RunState& state, LineScan scan, LineRoad road) {
  ApplyToRun run{state};
  return road == LineRoad::fast ? readLines(fd, run, scan)
                                : readLines(fd, GeneralRoadOnly<ApplyToRun&>{run}, scan);
}

}  // namespace tracestat
