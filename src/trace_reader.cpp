#include "trace_reader.h"

#include <type_traits>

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
    applyEventLine<kScan>(state, findEvent(text), text);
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
