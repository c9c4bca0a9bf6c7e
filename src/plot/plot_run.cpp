/*
 * Sets up four empty series over one window, notes where an overflow stopped the run, and finally
 * carries the counts on to the latest event time.
 */
#include "plot/plot_run.h"

namespace tracestat {

PlotRun::PlotRun(TimeWindow window)
    : window_(window),
      records_{RecordPlot{StepSeries(window), {}, {}}, RecordPlot{StepSeries(window), {}, {}},
               RecordPlot{StepSeries(window), {}, {}}, RecordPlot{StepSeries(window), {}, {}}} {
  static_assert(kRecords == 4, "one series a record");
}

void PlotRun::stopAtOverflow(int record, EntityId id) {
  watch_.overflow(lines_, record);
  // A nonzero line here makes apply ignore later lines.
  overflow_ = {lines_, record, id};
}

void PlotRun::finish() {
  for (RecordPlot& each : records_) {
    each.series.holdUntil(now_);
  }
}

}  // namespace tracestat
