#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "core/entity_list.h"
#include "plot/power_of_two_bins.h"

namespace tracestat {

// The values a count of entities takes: 0 up to the capacity of a list.
inline constexpr int kLevels = EntityList::kCapacity + 1;
static_assert(kLevels <= 32, "a level is a bit of LevelTimes::seen");

// How long a count stayed at each level over a stretch of time, and the
// least and the most it was there, values held for no time included. Two
// neighbouring stretches make one by adding their times: nothing is lost by
// merging, and a quantile of time over any stretch is exact.
struct LevelTimes {
  std::array<double, kLevels> time{};
  // Bit l is set when the count was l: one instruction or two a change,
  // where a least and a most would take a comparison each.
  std::uint32_t seen = 0;

  void note(int level) noexcept { seen |= std::uint32_t{1} << level; }
  LevelTimes& operator+=(const LevelTimes& other) noexcept;

  // The least and the most level noted; for none, kLevels and -1.
  int least() const noexcept { return seen == 0 ? kLevels : std::countr_zero(seen); }
  int most() const noexcept { return std::bit_width(seen) - 1; }

  // The time at every level together.
  double length() const noexcept;
  // The integral of the count: each level times the time at it.
  double area() const noexcept;
  // The least level at or below which the count stayed for at least share
  // (0 to 1) of length(); least() when length() is 0.
  int quantile(double share) const noexcept;
};

// One stretch [start, end) of a count over time: what LevelTimes keeps of
// it, and what the data and the picture read of that. For a stretch of no
// length, the mean and the quantiles are the value it ends with.
struct SeriesBin {
  double start = 0.0;
  double end = 0.0;
  std::int64_t min = 0;
  std::int64_t max = 0;
  double mean = 0.0;     // weighted by time
  std::int64_t p10 = 0;  // the count stayed at or below p10 for 10 % of the stretch's time
  std::int64_t p90 = 0;  // and at or below p90 for 90 %
  LevelTimes levels;
};

// The quantiles of time a bin gives, as shares of its time.
inline constexpr double kLowShare = 0.1;
inline constexpr double kHighShare = 0.9;

// The bin of stretch [start, end) that levels describe; a stretch of no
// length ends with the value endLevel.
SeriesBin binOf(double start, double end, const LevelTimes& levels, int endLevel);

// Neighbours of a grid, factor of them at a time, as one bin each (the last
// may take fewer): the grid of factor times the width.
std::vector<SeriesBin> coarsened(std::span<const SeriesBin> grid, std::size_t factor);

// A stretch of simulation time, [from, to].
struct TimeWindow {
  double from = 0.0;
  double to = std::numeric_limits<double>::infinity();
};

// The count becomes value at time.
struct Step {
  double time = 0.0;
  std::int64_t value = 0;
};

// A count over simulation time, such as the number of entities in a queue,
// inside a window of time: 0 at time 0, and what it was when the window
// opens. It is kept in kBins power-of-two time bins from the window's
// start, sized by the first time after it and widened as the run goes on, so
// memory stays the same however long the run is. The exact steps are kept
// too, while there are at most kMaxSteps changes. A change after the
// window's end changes nothing.
class StepSeries {
 public:
  static constexpr int kBinBits = 10;
  static constexpr int kBins = 1 << kBinBits;
  static constexpr std::size_t kMaxSteps = 4096;

  // A window from its start, at least 0, to its end, after the start.
  explicit StepSeries(TimeWindow window = {});

  // The count becomes value (0 <= value < kLevels) at time t. A time that
  // is not after the latest one, or not finite, counts as the latest: time
  // never runs backwards here.
  void change(double t, int value);
  // The same for a time never before the latest one given, as a run's
  // latest time never is: the usual road has one comparison less.
  void changeOnward(double t, int value);
  // The count holds its value up to t (taken as change takes it).
  void holdUntil(double t);

  // The count as the latest change the window took left it.
  int value() const noexcept { return value_; }
  // The latest time, or the window's end when the run went beyond it.
  double now() const noexcept { return from_ + now_; }
  // The width of a bin, a power of two; 0 while every time has been the
  // window's start.
  double binWidth() const noexcept { return bins_.width(); }
  // The bins from the window's start up to now(), one bin width each, the
  // last one ending at now().
  std::vector<SeriesBin> grid() const;
  // The grid, with neighbours in which the count held the same one value
  // given as one.
  std::vector<SeriesBin> bins() const;
  // Whether steps() holds every change.
  bool exact() const noexcept { return exact_; }
  // Every change in order, the value at the window's start first; empty
  // when not exact().
  const std::vector<Step>& steps() const noexcept { return steps_; }

 private:
  struct Merged {
    // Built in place of the result, which the bins' merging copies once.
    LevelTimes operator()(const LevelTimes& left, const LevelTimes& right) const noexcept {
      LevelTimes merged = left;
      merged += right;
      return merged;
    }
  };

  bool reach(double at, int value);
  void changeSlowly(double at, int value);
  void holdAcross(double at);
  void noteStep(int value);

  // Unsized while every time has been the window's start: only bin 0 is in use.
  PowerOfTwoBins<LevelTimes, kBinBits, Merged> bins_;
  double from_ = 0.0;
  double span_ = 0.0;  // the window's length
  // Times from here on are from the window's start.
  double now_ = 0.0;
  std::size_t bin_ = 0;  // the bin now_ lies in
  // Where it ends, or the window does if that is sooner; 0 while the bins
  // are unsized, -inf once the window is over.
  double binEnd_ = 0.0;
  // Where the fast road of change and holdUntil ends: binEnd_, once the
  // exact steps are given up; until then every change takes the slow road,
  // which notes them, and the fast one need not ask.
  double fastEnd_ = -std::numeric_limits<double>::infinity();
  int value_ = 0;
  bool opened_ = false;  // whether a time of the window has come
  bool closed_ = false;  // whether a time after it has
  bool exact_ = true;
  std::vector<Step> steps_;
};

// Inline: the reading loop calls these for nearly every event, most of
// which fall in the bin of the one before.

inline void StepSeries::holdUntil(double t) {
  const double at = t - from_;
  // An event at the instant of the one before, as common as any, adds no
  // time and takes this road too.
  if (at >= now_ && at < fastEnd_) {
    bins_[bin_].time[static_cast<std::size_t>(value_)] += at - now_;
    now_ = at;
    return;
  }
  reach(at, value_);
}

inline void StepSeries::change(double t, int value) {
  if (t - from_ >= now_) {
    changeOnward(t, value);
    return;
  }
  changeSlowly(t - from_, value);
}

inline void StepSeries::changeOnward(double t, int value) {
  const double at = t - from_;
  if (at < fastEnd_) {
    bins_[bin_].time[static_cast<std::size_t>(value_)] += at - now_;
    now_ = at;
    value_ = value;
    bins_[bin_].note(value);
    return;
  }
  changeSlowly(at, value);
}

}  // namespace tracestat
