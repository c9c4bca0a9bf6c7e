#pragma once

#include <string>

#include "plot/plot_run.h"

namespace tracestat {

// The binned counts of a finished run as CSV: the header
// "series,start,end,min,max,mean,p10,p90", then one line a bin (see
// StepSeries::bins), the records in the report's order, each one's bins in
// time order; numbers in their shortest round-trip form.
std::string binsCsv(const PlotRun& run);

}  // namespace tracestat
