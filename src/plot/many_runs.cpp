/*
 * Reduces finished runs to areas per bin and pooled durations, then averages the areas across runs
 * with a Student t interval. runOfMany extracts what is kept of one run, ManyRuns::add pools it,
 * commonGrid picks bins that every run covers, and binsOverRuns works on that grid. The grid must
 * come from the same ManyRuns, since every run's areas are indexed by it.
 */
#include "plot/many_runs.h"

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>
#include <utility>

namespace tracestat {

RunOfMany runOfMany(const PlotRun& run) {
  RunOfMany result;
  KeptRun& kept = result.kept;
  // Series 0 stands for them all: its end and width are applied to every record's areas.
  kept.end = run.series(0).now();
  kept.width = run.series(0).binWidth();
  kept.figures = reportFigures(run.state());
  for (int record = 0; record < kRecords; ++record) {
    const auto r = static_cast<std::size_t>(record);
    for (const SeriesBin& bin : run.series(record).grid()) {
      // Areas are kept rather than means because they add up: a wider bin's area is the sum of its
      // parts.
      kept.areas[r].push_back(bin.levels.area());
    }
    result.durations[r] = run.durations(record);
    result.quantiles[r] = run.quantiles(record);
    result.durationSums[r] = recordAt(run.state(), record).totalTime;
  }
  return result;
}

void ManyRuns::add(RunOfMany&& run) {
  for (int record = 0; record < kRecords; ++record) {
    const auto r = static_cast<std::size_t>(record);
    durations_[r].add(run.durations[r]);
    quantiles_[r].merge(run.quantiles[r]);
    durationSums_[r] += run.durationSums[r];
  }
  runs_.push_back(std::move(run.kept));
}

CommonGrid commonGrid(const ManyRuns& runs) {
  CommonGrid grid;
  grid.from = runs.window().from;
  if (runs.runs().empty()) {
    return grid;
  }
  double shortest = std::numeric_limits<double>::infinity();
  for (const KeptRun& run : runs.runs()) {
    grid.width = std::max(grid.width, run.width);
    shortest = std::min(shortest, run.end - grid.from);
  }
  // Guards the division against a zero width. With from 0, widths 1 and 4 and ends 50 and 43, the
  // width is 4 and floor(43 / 4) gives 10 bins, so the time after 40 is dropped.
  if (grid.width > 0 && shortest > 0) {
    grid.bins = static_cast<std::size_t>(std::floor(shortest / grid.width));
  }
  return grid;
}

// factor must be at least 1, or the loop over the bins would not advance.
std::vector<RunsBin> binsOverRuns(const ManyRuns& runs, const CommonGrid& grid, int record,
                                  std::size_t factor) {
  const std::size_t count = runs.runs().size();
  std::vector<RunsBin> result;
  // One run leaves zero degrees of freedom, for which t is undefined, so its interval collapses
  // onto the mean.
  const double t = count > 1 ? tQuantile(static_cast<double>(count - 1)) : 0.0;
  std::vector<double> means(count);
  for (std::size_t first = 0; first < grid.bins; first += factor) {
    const std::size_t last = std::min(first + factor, grid.bins);  // one past
    RunsBin bin;
    bin.start = grid.from + static_cast<double>(first) * grid.width;
    bin.end = grid.from + static_cast<double>(last) * grid.width;
    const double length = static_cast<double>(last - first) * grid.width;
    for (std::size_t r = 0; r < count; ++r) {
      const KeptRun& run = runs.runs()[r];
      const std::vector<double>& areas = run.areas[static_cast<std::size_t>(record)];
      // Its bins nest in the grid's: both widths are powers of two.
      const auto per = static_cast<std::size_t>(grid.width / run.width);
      double area = 0.0;
      // With grid width 4, run width 1 and factor 2, the group from bin 2 up to 4 sums areas 8 to
      // 15.
      for (std::size_t i = first * per; i < last * per && i < areas.size(); ++i) {
        area += areas[i];
      }
      means[r] = area / length;
    }
    double sum = 0.0;
    for (const double mean : means) {
      sum += mean;
    }
    bin.mean = sum / static_cast<double>(count);
    double squares = 0.0;
    for (const double mean : means) {
      squares += (mean - bin.mean) * (mean - bin.mean);
    }
    // t times the standard error: means 2, 4, 6 give squares 8 and sqrt(8 / 2 / 3) = 1.155, which
    // t = 4.303 widens to 4.97. low is then -0.97, as nothing clamps it at 0.
    const double halfWidth =
        count > 1 ? t * std::sqrt(squares / static_cast<double>(count - 1) / static_cast<double>(count))
                  : 0.0;
    bin.low = bin.mean - halfWidth;
    bin.high = bin.mean + halfWidth;
    result.push_back(bin);
  }
  return result;
}

double tQuantile(double degreesOfFreedom) {
  return boost::math::quantile(boost::math::students_t_distribution<double>(degreesOfFreedom),
                               (1.0 + kConfidence) / 2.0);
}

std::vector<double> welchAverage(std::span<const double> means, std::size_t w) {
  std::vector<double> averages;
  // Adding w to i, not subtracting it from the size, avoids unsigned wraparound when w is the
  // larger; the result is then empty. Six means with w = 2 give reaches 0, 1, 2, 2.
  for (std::size_t i = 0; i + w < means.size(); ++i) {
    const std::size_t reach = std::min(i, w);
    double sum = 0.0;
    for (std::size_t j = i - reach; j <= i + reach; ++j) {
      sum += means[j];
    }
    averages.push_back(sum / static_cast<double>(2 * reach + 1));
  }
  return averages;
}

}  // namespace tracestat
