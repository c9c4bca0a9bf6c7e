#include "plot/plot_run.h"

namespace tracestat {

PlotRun::PlotRun(TimeWindow window)
    : window_(window),
      series_{StepSeries(window), StepSeries(window), StepSeries(window), StepSeries(window)} {
  static_assert(kRecords == 4, "one series a record");
}

void PlotRun::finish() {
  for (StepSeries& series : series_) {
    series.holdUntil(now_);
  }
}

}  // namespace tracestat
