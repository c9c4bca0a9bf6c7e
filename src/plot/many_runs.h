// Many runs of one model in one picture, as Welch's procedure for the
// warm-up period reads them: each record's count, binned alike in every run,
// averaged over the runs bin by bin, with the pointwise interval of that
// mean and a moving average of it. Runs are read one after another or many
// at once, and each is kept in constant memory: its bins' areas and its
// report's figures.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/report.h"
#include "core/stay_quantiles.h"
#include "plot/histogram.h"
#include "plot/plot_run.h"

namespace tracestat {

// The confidence of the intervals over runs.
inline constexpr double kConfidence = 0.95;

// What the picture of many runs keeps of one.
struct KeptRun {
  double end = 0.0;    // where its series end: its end, or the window's
  double width = 0.0;  // its bins' width, a power of two; 0 for a run that never left its start
  // Each record's bins from the window's start, one width each (the last
  // may end sooner), as the integral of the count over the bin.
  std::array<std::vector<double>, kRecords> areas;
  ReportFigures figures;
};

// All that the picture of many takes of a finished run: what it keeps of
// the run, and its durations, to be pooled with the others'. Made on the
// thread that read the run, so that the run itself can go at once.
struct RunOfMany {
  KeptRun kept;
  std::array<Histogram, kRecords> durations;
  std::array<StayQuantiles, kRecords> quantiles;
  std::array<double, kRecords> durationSums{};
};
RunOfMany runOfMany(const PlotRun& run);

// Every run of a picture of many, and the durations of all of them pooled.
class ManyRuns {
 public:
  explicit ManyRuns(TimeWindow window) : window_(window) {}

  // Keeps what the picture needs of a finished run. Runs are added in the
  // order they are named, whatever order they were read in: the pooled
  // durations' sums depend on it.
  void add(RunOfMany&& run);

  const TimeWindow& window() const noexcept { return window_; }
  const std::vector<KeptRun>& runs() const noexcept { return runs_; }
  const Histogram& durations(int record) const { return durations_[static_cast<std::size_t>(record)]; }
  // The percentiles of the same durations, from every run's sketch merged.
  const StayQuantiles& quantiles(int record) const { return quantiles_[static_cast<std::size_t>(record)]; }
  // The durations' sum, for the mean of them all.
  double durationSum(int record) const { return durationSums_[static_cast<std::size_t>(record)]; }

 private:
  TimeWindow window_;
  std::vector<KeptRun> runs_;
  std::array<Histogram, kRecords> durations_;
  std::array<StayQuantiles, kRecords> quantiles_;
  std::array<double, kRecords> durationSums_{};
};

// The grid every run is binned on: the widest of their widths, from the
// window's start, up to the last bin that every run covers whole.
struct CommonGrid {
  double from = 0.0;
  double width = 0.0;
  std::size_t bins = 0;  // 0 when the runs share no whole bin
};
CommonGrid commonGrid(const ManyRuns& runs);

// One bin of the grid over the runs: the mean over runs of the bin's
// time-weighted mean, and the pointwise Student t interval of that mean.
struct RunsBin {
  double start = 0.0;
  double end = 0.0;
  double mean = 0.0;
  double low = 0.0;
  double high = 0.0;
};

// A record's bins over the runs on grid, its bins merged factor at a time
// (the last group may be smaller).
std::vector<RunsBin> binsOverRuns(const ManyRuns& runs, const CommonGrid& grid, int record,
                                  std::size_t factor = 1);

// The Student t quantile for a two-sided interval of confidence kConfidence
// with this many degrees of freedom.
double tQuantile(double degreesOfFreedom);

// Welch's moving average of means over window w at each i up to the last
// with w neighbours after it: the mean of means[i - w .. i + w], or near the
// start, of means[0 .. 2i]. Shorter than means by w.
std::vector<double> welchAverage(std::span<const double> means, std::size_t w);

}  // namespace tracestat
