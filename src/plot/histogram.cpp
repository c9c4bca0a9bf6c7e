#include "plot/histogram.h"

#include <algorithm>
#include <cmath>

namespace tracestat {
namespace {

// Widths stay well inside the normal doubles, so that a duration divided by
// one is exact and its inverse is finite.
constexpr int kMinExponent = -1000;

}  // namespace

void Histogram::setWidth() noexcept {
  width_ = std::ldexp(1.0, exponent_);
  inverseWidth_ = std::ldexp(1.0, -exponent_);
  limit_ = std::ldexp(static_cast<double>(kBuckets), exponent_);
}

void Histogram::addBeyond(double duration) noexcept {
  if (!(duration > 0.0) || !std::isfinite(duration)) {
    ++total_;
    ++(duration == 0.0 ? zeros_ : others_);
    return;
  }
  if (width_ == 0.0) {
    exponent_ = std::max(std::ilogb(duration) - (kBucketBits - 1), kMinExponent);
    setWidth();
  } else if (duration >= limit_) {
    int merges = 0;
    while (duration >= std::ldexp(static_cast<double>(kBuckets), exponent_ + merges)) {
      ++merges;
    }
    // After kBucketBits merges everything is in the first bucket.
    for (int round = 0; round < std::min(merges, kBucketBits); ++round) {
      for (std::size_t i = 0; i < kBuckets / 2; ++i) {
        counts_[i] = counts_[2 * i] + counts_[2 * i + 1];
      }
      std::fill(counts_.begin() + kBuckets / 2, counts_.end(), 0);
      used_ = (used_ + 1) / 2;
    }
    exponent_ += merges;
    setWidth();
  }
  count(duration);
}

}  // namespace tracestat
