#include "plot_reading.h"

#include <type_traits>

#include "event_table.h"
#include "trace_line.h"

namespace tracestat {
namespace {

// tracestat-plot's sink for readLines: tracestat's own road for a line, with
// the run's notes taken on the way.
struct ApplyToPlot {
  PlotRun& run;

  template <LineScan kScan>
  [[gnu::always_inline]] void operator()(const LineText& text,
                                         std::integral_constant<LineScan, kScan>) const {
    const Event event = findEvent(text);
    if (event == Event::none) {
      run.apply(event, 0, 0.0);
      return;
    }
    TraceLine line;
    if (!readUsualLine<kScan>(text, line)) {
      line = splitTraceLine(text.text);
    }
    run.apply(event, line.id, line.time);
  }
};

}  // namespace

ReadStatus readPlotTrace(int fd, PlotRun& run, LineScan scan) {
  const ReadStatus status = readLines(fd, ApplyToPlot{run}, scan);
  run.finish();
  return status;
}

}  // namespace tracestat
