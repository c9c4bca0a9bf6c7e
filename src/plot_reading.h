#pragma once

#include <iosfwd>

#include "line_reader.h"
#include "plot_run.h"

namespace tracestat {

// Reads in with readLines, as tracestat reads it, and applies every line to
// run; then finishes it.
ReadStatus readPlotTrace(std::istream& in, PlotRun& run, LineScan scan = bestLineScan());

}  // namespace tracestat
