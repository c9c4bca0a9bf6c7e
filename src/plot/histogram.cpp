#include "plot/histogram.h"

#include <cmath>

namespace tracestat {

std::span<const std::uint64_t> Histogram::buckets() const noexcept {
  // A bucket that was ever counted in stays above 0, merged or not.
  std::size_t used = kBuckets;
  while (used > 0 && counts_[used - 1] == 0) {
    --used;
  }
  return {&counts_[0], used};
}

void Histogram::addBeyond(double duration) noexcept {
  if (!(duration > 0.0) || !std::isfinite(duration)) {
    ++total_;
    ++(duration == 0.0 ? zeros_ : others_);
    return;
  }
  counts_.fit(duration);
  count(duration);
}

}  // namespace tracestat
