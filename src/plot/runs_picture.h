// The picture of many runs: for each record, over the runs' common stretch
// of time, the mean over runs of each time bin's mean, its interval, and a
// moving average of it, as Welch's procedure reads a warm-up period off
// them; the runs' durations pooled in the histograms.

#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "plot/many_runs.h"
#include "plot/picture.h"

namespace tracestat {

// At most this many bins on a panel, as for one run.
inline constexpr std::size_t kMostRunsBins = 256;

// How many of the common grid's bins each drawn bin merges: the least power
// of two that leaves at most kMostRunsBins.
std::size_t drawnFactor(const CommonGrid& grid);

// The moving average's half-width: the one asked for, at most a quarter of
// the bins (Welch's bound); else a fortieth of them, at least 1.
std::size_t movingWindow(std::size_t bins, const PictureOptions& options);

// names are the traces', any bytes, in the order they were read.
std::string drawRuns(const ManyRuns& runs, std::span<const std::string> names, const PictureOptions& options);

}  // namespace tracestat
