#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "plot/power_of_two_bins.h"

namespace tracestat {

// Exact counts of durations (waiting or service times) in kBuckets
// power-of-two bins: the narrowest for which kBuckets buckets hold the
// largest duration, so that the buckets depend only on the durations, not on
// their order. Durations of exactly 0, and those that are negative or not
// finite, are counted on their own.
class Histogram {
 public:
  static constexpr int kBucketBits = 8;
  static constexpr int kBuckets = 1 << kBucketBits;

  void add(double duration) noexcept;
  // Adds other's counts: the histogram of both runs' durations, in buckets
  // of the wider width of the two, as if every duration had been added here.
  void add(const Histogram& other) noexcept;

  // Bucket i holds the positive durations in [i * width(), (i + 1) * width()).
  // Up to the last bucket that holds any.
  std::span<const std::uint64_t> buckets() const noexcept;
  // 0 before the first positive duration.
  double width() const noexcept { return counts_.width(); }
  std::uint64_t zeros() const noexcept { return zeros_; }
  // Negative, infinite or not-a-number durations, which no bucket holds.
  std::uint64_t others() const noexcept { return others_; }
  // Every duration added: kept as the counts' sum, which costs the adding
  // nothing.
  std::uint64_t total() const noexcept;

 private:
  void addBeyond(double duration) noexcept;
  void count(double duration) noexcept;

  // Fits the buckets to duration, and belowLimit_ to them.
  void fit(double duration) noexcept;

  PowerOfTwoBins<std::uint64_t, kBucketBits, std::plus<>> counts_;
  // The bits of the buckets' limit less one; 0 while unsized, when no
  // duration is below it.
  std::uint64_t belowLimit_ = 0;
  std::uint64_t zeros_ = 0;
  std::uint64_t others_ = 0;
};

// Inline: the reading loop calls this for every leave, nearly always with a
// duration the buckets hold, or none.
inline void Histogram::add(double duration) noexcept {
  // Above 0 and below the limit in one comparison: the bits of positive
  // doubles are in their order, and less one, those of 0 and of every
  // negative double wrap beyond them.
  if (std::bit_cast<std::uint64_t>(duration) - 1 < belowLimit_) {
    count(duration);
    return;
  }
  // Waits of none are many: a third of a busy queue's leaves.
  if (duration == 0.0) {
    ++zeros_;
    return;
  }
  addBeyond(duration);
}

inline void Histogram::count(double duration) noexcept { ++counts_[counts_.binOf(duration)]; }

}  // namespace tracestat
