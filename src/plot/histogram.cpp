#include "plot/histogram.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

namespace tracestat {

std::span<const std::uint64_t> Histogram::buckets() const noexcept {
  // A bucket that was ever counted in stays above 0, merged or not.
  std::size_t used = kBuckets;
  while (used > 0 && counts_[used - 1] == 0) {
    --used;
  }
  return {&counts_[0], used};
}

std::uint64_t Histogram::total() const noexcept {
  const auto counted = buckets();
  return std::accumulate(counted.begin(), counted.end(), zeros_ + others_);
}

void Histogram::add(const Histogram& other) noexcept {
  zeros_ += other.zeros_;
  others_ += other.others_;
  const auto theirs = other.buckets();
  if (theirs.empty()) {
    return;
  }
  // The wider width of the two, which puts a value of half its limit in its
  // upper half; widths near the largest double have limits beyond it.
  const double width = std::max(counts_.width(), other.width());
  fit(std::min(width * (kBuckets / 2), std::numeric_limits<double>::max()));
  // Both widths are powers of two: each of other's buckets lies in one of these.
  const auto shift = static_cast<unsigned>(std::ilogb(counts_.width()) - std::ilogb(other.width()));
  for (std::size_t bucket = 0; bucket < theirs.size(); ++bucket) {
    counts_[shift < 64 ? bucket >> shift : 0] += theirs[bucket];
  }
}

void Histogram::addBeyond(double duration) noexcept {
  if (!(duration > 0.0) || !std::isfinite(duration)) {
    ++others_;
    return;
  }
  fit(duration);
  count(duration);
}

void Histogram::fit(double duration) noexcept {
  counts_.fit(duration);
  belowLimit_ = std::bit_cast<std::uint64_t>(counts_.limit()) - 1;
}

}  // namespace tracestat
