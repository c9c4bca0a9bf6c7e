#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "plot/power_of_two_bins.h"

namespace tracestat {

// One stretch [start, end) of a count over time: the least and the most it
// was in the stretch, values held for no time included, and its
// time-weighted mean there (for a stretch of no length, the value it ends
// with).
struct SeriesBin {
  double start = 0.0;
  double end = 0.0;
  std::int64_t min = 0;
  std::int64_t max = 0;
  double mean = 0.0;
};

// The count becomes value at time.
struct Step {
  double time = 0.0;
  std::int64_t value = 0;
};

// A count over simulation time, from 0 at time 0, such as the number of
// entities in a queue. It is kept in kBins power-of-two time bins, sized by
// the first time after 0 and widened as the run goes on, so memory stays the
// same however long the run is. The exact steps are kept too, while there
// are at most kMaxSteps changes.
class StepSeries {
 public:
  static constexpr int kBinBits = 10;
  static constexpr int kBins = 1 << kBinBits;
  static constexpr std::size_t kMaxSteps = 4096;

  StepSeries();

  // The count becomes value at time t. A time that is not after the latest
  // one, or not finite, counts as the latest: time never runs backwards here.
  void change(double t, std::int64_t value);
  // The count holds its value up to t (taken as change takes it).
  void holdUntil(double t);

  // The latest time.
  double now() const noexcept { return now_; }
  // The bins from 0 up to now(), contiguous, the last one ending at now();
  // neighbours in which the count held the same one value are given as one.
  std::vector<SeriesBin> bins() const;
  // Whether steps() holds every change.
  bool exact() const noexcept { return exact_; }
  // Every change in order, (0, 0) first; empty when not exact().
  const std::vector<Step>& steps() const noexcept { return steps_; }

 private:
  struct Accumulated {
    std::int64_t min = std::numeric_limits<std::int64_t>::max();
    std::int64_t max = std::numeric_limits<std::int64_t>::min();
    double area = 0.0;  // integral of the count over the bin's part up to now
  };
  struct Merged {
    Accumulated operator()(const Accumulated& left, const Accumulated& right) const noexcept {
      return {std::min(left.min, right.min), std::max(left.max, right.max), left.area + right.area};
    }
  };

  void note(std::size_t bin, std::int64_t value) noexcept;
  void holdAcross(double t);
  void noteStep(std::int64_t value);

  // Unsized while every time has been 0: only bin 0 is in use.
  PowerOfTwoBins<Accumulated, kBinBits, Merged> bins_;
  double now_ = 0.0;
  std::size_t bin_ = 0;  // the bin now_ lies in
  double binEnd_ = 0.0;  // where it ends; 0 while the bins are unsized
  std::int64_t value_ = 0;
  bool exact_ = true;
  std::vector<Step> steps_;
};

// Inline: the reading loop calls these for nearly every event, most of
// which fall in the bin of the one before.

inline void StepSeries::holdUntil(double t) {
  if (t > now_ && t < binEnd_) {
    bins_[bin_].area += (t - now_) * static_cast<double>(value_);
    now_ = t;
    return;
  }
  holdAcross(t);
}

inline void StepSeries::change(double t, std::int64_t value) {
  holdUntil(t);
  value_ = value;
  note(bin_, value);
  if (exact_) {
    noteStep(value);
  }
}

inline void StepSeries::note(std::size_t bin, std::int64_t value) noexcept {
  Accumulated& slot = bins_[bin];
  slot.min = value < slot.min ? value : slot.min;
  slot.max = value > slot.max ? value : slot.max;
}

}  // namespace tracestat
