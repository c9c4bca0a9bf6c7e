#include "core/trace_reader.h"

#include <type_traits>

namespace tracestat {
namespace {

// tracestat's sink for readLines. Inlined into the reading loop, so that the
// whole road of a line is one stretch of code built for the loop's processor.
struct ApplyToRun {
  RunState& state;

  // The common line, with no call: a line that is no event, or an event of
  // the usual shape whose entity finds room. Anything else is declined.
  template <LineScan kScan>
  [[gnu::always_inline]] bool fast(const LineText& text, std::integral_constant<LineScan, kScan>) const {
    const Event event = findEvent<kScan>(text);
    if (event == Event::none) {
      return true;
    }
    TraceLine line;
    return readUsualLine<kScan>(text, line) &&
           applyEventUnlessFull(state, event, line.id, line.time).effect != Effect::full;
  }

  template <LineScan kScan>
  [[gnu::always_inline]] void operator()(const LineText& text,
                                         std::integral_constant<LineScan, kScan>) const {
    // The name first: a line that is no event needs no numbers.
    applyEventLine<kScan>(state, findEvent<kScan>(text), text);
  }
};

}  // namespace

void applyLine(std::string_view text, RunState& state) {
  const TraceLine line = splitTraceLine(text);
  applyEvent(state, findEvent(line.name), line.id, line.time);
}

ReadStatus readTrace(int fd, RunState& state, LineScan scan, LineRoad road) {
  return road == LineRoad::fast ? readLines(fd, ApplyToRun{state}, scan)
                                : readLines(fd, GeneralRoadOnly<ApplyToRun>{{state}}, scan);
}

}  // namespace tracestat
