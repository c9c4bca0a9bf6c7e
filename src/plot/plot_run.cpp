#include "plot/plot_run.h"

namespace tracestat {

void PlotRun::finish() {
  for (StepSeries& series : series_) {
    series.holdUntil(now_);
  }
}

}  // namespace tracestat
