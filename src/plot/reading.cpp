#include "plot/reading.h"

#include "core/event_names.h"
#include "core/trace_line.h"

namespace tracestat {
namespace {

// tracestat-plot's handler of the lines on the reading road every tool
// shares (EventSink): tracestat's own road for a line, with the run's notes
// taken on the way. A line of the usual shape whose numbers the fast reading
// cannot settle goes on to the general reading.
struct ApplyToPlot {
  PlotRun& run;

  [[gnu::always_inline]] bool usual(Event event, const TraceLine& fields, const LineText&) const {
    run.apply(event, fields.id, fields.time);
    return true;
  }
  [[gnu::always_inline]] void line(Event event, const TraceLine& fields, const LineText&) const {
    run.apply(event, fields.id, fields.time);
  }
};

}  // namespace

ReadStatus readPlotTrace(int fd, PlotRun& run, LineScan scan, LineRoad road) {
  ApplyToPlot handler{run};
  const ReadStatus status = road == LineRoad::fast
                                ? readLines(fd, EventSink<ApplyToPlot>{handler}, scan)
                                : readLines(fd, GeneralRoadOnly<EventSink<ApplyToPlot>>{{handler}}, scan);
  run.finish();
  return status;
}

}  // namespace tracestat
