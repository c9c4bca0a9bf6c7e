#pragma once

#include <string>

#include "plot/many_runs.h"
#include "plot/plot_run.h"

namespace tracestat {

// The binned counts of a finished run as CSV: the header
// "series,start,end,min,max,mean,p10,p90", then one line a bin (see
// StepSeries::bins), the records in the report's order, each one's bins in
// time order; then the histograms: the header "histogram,low,high,count",
// and for each record its durations of exactly 0 (low and high 0), then
// one line a bucket [low, high), up to the last that holds any. Durations
// below 0 or not finite are in none. Then the percentiles: the header
// "percentile,p,value", and for each record one line for each of
// kPercentiles, p its share (0.5 for the median) and value the nearest-rank
// quantile StayQuantiles gives of the same durations, nan when there are
// none. Numbers in their shortest round-trip form.
std::string binsCsv(const PlotRun& run);

// Many runs as CSV: the header "series,start,end,mean,low,high", then one
// line a bin of their common grid (see commonGrid), the records in the
// report's order: the mean over runs of the bin's mean, and its interval of
// confidence kConfidence; then the histograms' and the percentiles' tables
// as binsCsv writes them, of the durations of all the runs.
std::string runsCsv(const ManyRuns& runs);

}  // namespace tracestat
