#pragma once

#include "line_reader.h"
#include "plot_run.h"

namespace tracestat {

// Reads fd with readLines, as tracestat reads it, and applies every line to
// run; then finishes it.
ReadStatus readPlotTrace(int fd, PlotRun& run, LineScan scan = bestLineScan());

}  // namespace tracestat
