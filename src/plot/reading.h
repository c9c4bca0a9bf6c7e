#pragma once

#include "core/line_reader.h"
#include "core/trace_reader.h"
#include "plot/plot_run.h"

namespace tracestat {

// Reads fd with readLines, as tracestat reads it, and applies every line to
// run; then finishes it. road as in readTrace.
ReadStatus readPlotTrace(int fd, PlotRun& run, LineScan scan = bestLineScan(),
                         LineRoad road = LineRoad::fast);

}  // namespace tracestat
