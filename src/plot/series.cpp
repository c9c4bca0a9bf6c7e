#include "plot/series.h"

#include <algorithm>
#include <cmath>

namespace tracestat {

LevelTimes& LevelTimes::operator+=(const LevelTimes& other) noexcept {
  for (std::size_t level = 0; level < time.size(); ++level) {
    time[level] += other.time[level];
  }
  seen |= other.seen;
  return *this;
}

double LevelTimes::length() const noexcept {
  double sum = 0.0;
  for (const double t : time) {
    sum += t;
  }
  return sum;
}

double LevelTimes::area() const noexcept {
  double sum = 0.0;
  for (std::size_t level = 0; level < time.size(); ++level) {
    sum += static_cast<double>(level) * time[level];
  }
  return sum;
}

int LevelTimes::quantile(double share) const noexcept {
  const double wanted = share * length();
  if (!(wanted > 0)) {
    return least();
  }
  double below = 0.0;
  for (std::size_t level = 0; level < time.size(); ++level) {
    below += time[level];
    if (below >= wanted) {
      return static_cast<int>(level);
    }
  }
  return most();
}

SeriesBin binOf(double start, double end, const LevelTimes& levels, int endLevel) {
  SeriesBin bin;
  bin.start = start;
  bin.end = end;
  bin.levels = levels;
  bin.min = levels.least();
  bin.max = levels.most();
  const double length = levels.length();
  if (bin.min == bin.max) {
    // A count that held one value throughout has that value as its mean,
    // without the rounding of a sum over a length.
    bin.mean = static_cast<double>(bin.min);
    bin.p10 = bin.p90 = bin.min;
  } else if (length > 0) {
    bin.mean = levels.area() / length;
    bin.p10 = levels.quantile(kLowShare);
    bin.p90 = levels.quantile(kHighShare);
  } else {
    bin.mean = static_cast<double>(endLevel);
    bin.p10 = bin.p90 = endLevel;
  }
  return bin;
}

std::vector<SeriesBin> coarsened(std::span<const SeriesBin> grid, std::size_t factor) {
  std::vector<SeriesBin> result;
  for (std::size_t first = 0; first < grid.size(); first += factor) {
    const std::size_t last = std::min(first + factor, grid.size()) - 1;
    if (first == last) {
      result.push_back(grid[first]);
      continue;
    }
    LevelTimes levels;
    for (std::size_t i = first; i <= last; ++i) {
      levels += grid[i].levels;
    }
    // Of a grid, only a last bin that is its only one has no length: two
    // bins together always have some, and need no value to end with.
    result.push_back(binOf(grid[first].start, grid[last].end, levels, 0));
  }
  return result;
}

StepSeries::StepSeries(TimeWindow window)
    : from_(window.from), span_(window.to - window.from), opened_(window.from == 0.0) {
  steps_.reserve(kMaxSteps + 1);
  steps_.push_back({from_, 0});
  bins_[0].note(0);
}

// The slow road of change and holdUntil, at a time relative to the window's
// start: whether value is the count from then on.
bool StepSeries::reach(double at, int value) {
  if (!opened_) {
    if (!(at >= 0)) {
      // Before the window: the count at its start is the latest value.
      value_ = value;
      bins_[0] = LevelTimes{};
      bins_[0].note(value);
      steps_.assign(1, {from_, value});
      return false;
    }
    opened_ = true;
  }
  if (closed_) {
    return false;
  }
  if (at > span_) {
    holdAcross(span_);
    closed_ = true;
    binEnd_ = fastEnd_ = -std::numeric_limits<double>::infinity();
    return false;
  }
  holdAcross(at);
  return true;
}

void StepSeries::changeSlowly(double at, int value) {
  if (!reach(at, value)) {
    return;
  }
  value_ = value;
  bins_[bin_].note(value);
  if (exact_) {
    noteStep(value);
  }
}

void StepSeries::holdAcross(double at) {
  if (!(at > now_) || !std::isfinite(at)) {
    return;
  }
  // Nearly always the bins hold it already; unsized, their limit is 0.
  if (at >= bins_.limit()) {
    bins_.fit(at);
  }
  const std::size_t last = bins_.binOf(at);
  const double width = bins_.width();
  for (std::size_t bin = bins_.binOf(now_); bin <= last; ++bin) {
    const double from = std::max(now_, static_cast<double>(bin) * width);
    const double to = std::min(at, static_cast<double>(bin + 1) * width);
    if (to > from) {
      bins_[bin].note(value_);
      bins_[bin].time[static_cast<std::size_t>(value_)] += to - from;
    }
  }
  now_ = at;
  bin_ = last;
  // The window's end ends the last bin too: a time beyond it must take the
  // slow road, which closes the series.
  binEnd_ = std::min(static_cast<double>(last + 1) * width, span_);
  if (!exact_) {
    fastEnd_ = binEnd_;
  }
}

void StepSeries::noteStep(int value) {
  if (steps_.size() > kMaxSteps) {
    exact_ = false;
    steps_.clear();
    steps_.shrink_to_fit();
    fastEnd_ = binEnd_;
    return;
  }
  steps_.push_back({from_ + now_, value});
}

std::vector<SeriesBin> StepSeries::grid() const {
  const double width = bins_.width();
  std::size_t count = bins_.binOf(now_) + 1;
  LevelTimes fold;
  if (count > 1 && now_ == static_cast<double>(count - 1) * width) {
    // The series ends where the last bin starts: that bin holds only the
    // values of the last instant, which the bin before takes in.
    --count;
    fold = bins_[count];
  }
  std::vector<SeriesBin> result;
  result.reserve(count);
  for (std::size_t bin = 0; bin + 1 < count; ++bin) {
    result.push_back(binOf(from_ + static_cast<double>(bin) * width,
                           from_ + static_cast<double>(bin + 1) * width, bins_[bin], value_));
  }
  LevelTimes last = bins_[count - 1];
  last += fold;
  result.push_back(binOf(from_ + static_cast<double>(count - 1) * width, from_ + now_, last, value_));
  return result;
}

std::vector<SeriesBin> StepSeries::bins() const {
  std::vector<SeriesBin> result;
  for (const SeriesBin& bin : grid()) {
    if (bin.min == bin.max && !result.empty() && result.back().min == bin.min &&
        result.back().max == bin.max) {
      result.back().end = bin.end;
      result.back().levels += bin.levels;
      continue;
    }
    result.push_back(bin);
  }
  return result;
}

}  // namespace tracestat
