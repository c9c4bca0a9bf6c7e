// The picture: how a finished run is laid out as panels, and what each
// panel draws of it.

#pragma once

#include <string>
#include <string_view>

#include "plot/plot_run.h"

namespace tracestat {

// The picture of a finished run as one standalone SVG document: for each
// waiting queue and service point its count over simulation time (exact
// steps while they are few, else each time bin's range with its mean), with
// the report's headline figures beside it, and histograms of the waiting and
// service times. traceName names the trace in the title; any bytes.
std::string drawPlot(const PlotRun& run, std::string_view traceName);

}  // namespace tracestat
