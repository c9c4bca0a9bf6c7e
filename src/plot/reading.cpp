#include "plot/reading.h"

#include <type_traits>

#include "core/event_names.h"
#include "core/trace_line.h"

namespace tracestat {
namespace {

// tracestat-plot's sink for readLines: tracestat's own road for a line, with
// the run's notes taken on the way.
struct ApplyToPlot {
  PlotRun& run;

  // The common line: a line that is no event, or an event of the usual shape.
  // A line whose numbers the fast reading cannot settle is declined.
  template <LineScan kScan>
  [[gnu::always_inline]] bool fast(const LineText& text, std::integral_constant<LineScan, kScan>) const {
    const Event event = findEvent<kScan>(text);
    TraceLine line;
    if (event != Event::none && !readUsualLine<kScan>(text, line)) {
      return false;
    }
    run.apply(event, line.id, line.time);
    return true;
  }

  template <LineScan kScan>
  [[gnu::always_inline]] void operator()(const LineText& text,
                                         std::integral_constant<LineScan, kScan>) const {
    const Event event = findEvent<kScan>(text);
    if (event == Event::none) {
      run.apply(event, 0, 0.0);
      return;
    }
    const TraceLine line = readTraceLine<kScan>(text);
    run.apply(event, line.id, line.time);
  }
};

}  // namespace

ReadStatus readPlotTrace(int fd, PlotRun& run, LineScan scan, LineRoad road) {
  const ReadStatus status = road == LineRoad::fast ? readLines(fd, ApplyToPlot{run}, scan)
                                                   : readLines(fd, GeneralRoadOnly<ApplyToPlot>{{run}}, scan);
  run.finish();
  return status;
}

}  // namespace tracestat
