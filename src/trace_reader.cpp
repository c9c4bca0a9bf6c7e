#include "trace_reader.h"

#include <type_traits>

#include "event_table.h"
#include "trace_line.h"

namespace tracestat {
namespace {

// tracestat's sink for readLines. Inlined into the reading loop, so that the
// whole road of a line is one stretch of code built for the loop's processor.
struct ApplyToRun {
  RunState& state;

  template <LineScan kScan>
  [[gnu::always_inline]] void operator()(const LineText& text,
                                         std::integral_constant<LineScan, kScan>) const {
    // The name first: a line that is no event needs no numbers.
    const Event event = findEvent(text);
    if (event == Event::none) {
      return;
    }
    TraceLine line;
    if (!readUsualLine<kScan>(text, line)) {
      line = splitTraceLine(text.text);
    }
    applyEvent(state, event, line.id, line.time);
  }
};

}  // namespace

void applyLine(std::string_view text, RunState& state) {
  const TraceLine line = splitTraceLine(text);
  applyEvent(state, findEvent(line.name), line.id, line.time);
}

ReadStatus readTrace(int fd, RunState& state, LineScan scan) {
  return readLines(fd, ApplyToRun{state}, scan);
}

}  // namespace tracestat
