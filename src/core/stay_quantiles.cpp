#include "core/stay_quantiles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace tracestat {

namespace {

using detail::stay_grid::kBucketShift;
using detail::stay_grid::kBucketsPerOctave;
using detail::stay_grid::kFirstNormalIndex;
using detail::stay_grid::kHighestIndex;
using detail::stay_grid::kInfinityBits;
using detail::stay_grid::kInfinityIndex;
using detail::stay_grid::kLowestIndex;
using detail::stay_grid::kNormalIndexShift;
using detail::stay_grid::kSignBit;
using detail::stay_grid::kSmallestNormalBits;
using detail::stay_grid::kSubBucketBits;

constexpr std::uint64_t kPartMask = kBucketsPerOctave - 1;

static_assert(StayQuantiles::kMaxBuckets == 268546, "the bound the header states");

// A subnormal's bits m are its value in units of 2^-1074: the leading bit of
// m gives the octave, as a normal number's exponent does, and the six bits
// after it the part, padded with zeros where fewer bits follow.
std::int64_t subnormalIndex(std::uint64_t m) {
  const int octave = std::bit_width(m) - 1;
  const std::uint64_t part =
      octave >= kSubBucketBits ? m >> (octave - kSubBucketBits) : m << (kSubBucketBits - octave);
  return octave * kBucketsPerOctave + static_cast<std::int64_t>(part & kPartMask);
}

// The double a bucket of magnitudes stands for: its midpoint, or for the
// subnormal buckets too narrow to have a midpoint that is a double, their
// lowest value, the only double such a bucket can hold.
double magnitudeRepresentative(std::int64_t index) {
  if (index == kInfinityIndex) {
    return std::numeric_limits<double>::infinity();
  }
  if (index >= kFirstNormalIndex) {
    const auto lowest = static_cast<std::uint64_t>(index - kNormalIndexShift) << kBucketShift;
    return std::bit_cast<double>(lowest | std::uint64_t{1} << (kBucketShift - 1));
  }
  const int octave = static_cast<int>(index / kBucketsPerOctave);
  const auto part = static_cast<std::uint64_t>(index % kBucketsPerOctave);
  const std::uint64_t leading = std::uint64_t{1} << octave;
  if (octave > kSubBucketBits) {
    const int partShift = octave - kSubBucketBits;
    return std::bit_cast<double>(leading | part << partShift | std::uint64_t{1} << (partShift - 1));
  }
  return std::bit_cast<double>(leading | part >> (kSubBucketBits - octave));
}

double representative(std::int64_t index) {
  return index < 0 ? -magnitudeRepresentative(~index) : magnitudeRepresentative(index);
}

}  // namespace

void StayQuantiles::countIn(std::int64_t index, double stay) {
  if (static_cast<std::uint64_t>(index - low_) >= counts_.size()) {
    widenTo(index);
  }
  ++counts_[static_cast<std::size_t>(index - low_)];
  // Selects, not branches: stay is never NaN here.
  min_ = stay < min_ ? stay : min_;
  max_ = stay > max_ ? stay : max_;
}

void StayQuantiles::addOther(double stay) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(stay);
  const std::uint64_t magnitude = bits & ~kSignBit;
  if (magnitude > kInfinityBits) {
    ++nanCount_;
    return;
  }
  const std::int64_t signMask = static_cast<std::int64_t>(bits) >> 63;
  // The normal numbers and the infinities by their bits above the part's;
  // the subnormals by their leading bit.
  const std::int64_t index = magnitude >= kSmallestNormalBits
                                 ? static_cast<std::int64_t>(magnitude >> kBucketShift) + kNormalIndexShift
                                 : subnormalIndex(magnitude);
  countIn(index ^ signMask, stay);
}

void StayQuantiles::widenTo(std::int64_t index) {
  const auto size = static_cast<std::int64_t>(counts_.size());
  // Widening by at least the span held keeps the copying linear in the
  // final span, in whatever order the values come.
  const std::int64_t slack = std::max(size, kBucketsPerOctave);
  std::int64_t low = low_;
  std::int64_t high = low_ + size - 1;
  if (size == 0) {
    low = index - slack;
    high = index + slack;
  } else if (index < low) {
    low = std::min(index, low - slack);
  } else {
    high = std::max(index, high + slack);
  }
  low = std::max(low, kLowestIndex);
  high = std::min(high, kHighestIndex);
  std::vector<std::uint64_t> widened(static_cast<std::size_t>(high - low + 1));
  if (size != 0) {
    std::copy(counts_.begin(), counts_.end(), widened.begin() + (low_ - low));
  }
  counts_ = std::move(widened);
  low_ = low;
}

void StayQuantiles::merge(const StayQuantiles& other) {
  if (!other.counts_.empty()) {
    const std::int64_t otherHigh = other.low_ + static_cast<std::int64_t>(other.counts_.size()) - 1;
    for (const std::int64_t end : {other.low_, otherHigh}) {
      if (static_cast<std::uint64_t>(end - low_) >= counts_.size()) {
        widenTo(end);
      }
    }
    const std::int64_t offset = other.low_ - low_;
    for (std::size_t i = 0; i < other.counts_.size(); ++i) {
      counts_[static_cast<std::size_t>(offset) + i] += other.counts_[i];
    }
  }
  zeroCount_ += other.zeroCount_;
  nanCount_ += other.nanCount_;
  min_ = std::min(min_, other.min_);
  max_ = std::max(max_, other.max_);
}

std::uint64_t StayQuantiles::at(std::int64_t index) const {
  const auto slot = static_cast<std::uint64_t>(index - low_);
  return slot < counts_.size() ? counts_[slot] : 0;
}

std::uint64_t StayQuantiles::count() const {
  std::uint64_t total = zeroCount_;
  for (const std::uint64_t c : counts_) {
    total += c;
  }
  return total;
}

std::optional<double> StayQuantiles::quantile(double p) const {
  const std::uint64_t n = count();
  if (n == 0 || std::isnan(p)) {
    return std::nullopt;
  }
  const double product = p * static_cast<double>(n);
  std::uint64_t rank = 1;
  if (product >= static_cast<double>(n)) {
    rank = n;
  } else if (product > 1.0) {
    // Past 2^53 values, n as a double may be rounded up.
    rank = std::min(n, static_cast<std::uint64_t>(std::ceil(product)));
  }
  return valueAtRank(rank, n);
}

double StayQuantiles::valueAtRank(std::uint64_t rank, std::uint64_t n) const {
  // The smallest and the largest value are kept exactly; any other rank's
  // value lies between them, so holding the bucket's value there only
  // brings it nearer.
  const auto inBucket = [&](std::int64_t index) {
    if (rank == 1) {
      return min_;
    }
    if (rank == n) {
      return max_;
    }
    return std::clamp(representative(index), min_, max_);
  };
  // In value order: the negative buckets, zero, the positive buckets. The
  // zeros come just before bucket 0, whose slot may lie beyond either end;
  // the rank is at most n, so the walk stops by the end of the span.
  const auto size = static_cast<std::int64_t>(counts_.size());
  const auto zeroSlot = static_cast<std::size_t>(std::clamp<std::int64_t>(-low_, 0, size));
  std::uint64_t seen = 0;
  for (std::size_t slot = 0;; ++slot) {
    if (slot == zeroSlot) {
      seen += zeroCount_;
      if (seen >= rank) {
        return 0.0;
      }
    }
    seen += counts_[slot];
    if (seen >= rank) {
      return inBucket(low_ + static_cast<std::int64_t>(slot));
    }
  }
}

bool operator==(const StayQuantiles& a, const StayQuantiles& b) {
  if (a.zeroCount_ != b.zeroCount_ || a.nanCount_ != b.nanCount_ || a.min_ != b.min_ || a.max_ != b.max_) {
    return false;
  }
  const auto countsWithin = [](const StayQuantiles& held, const StayQuantiles& other) {
    for (std::size_t i = 0; i < held.counts_.size(); ++i) {
      if (held.counts_[i] != other.at(held.low_ + static_cast<std::int64_t>(i))) {
        return false;
      }
    }
    return true;
  };
  return countsWithin(a, b) && countsWithin(b, a);
}

}  // namespace tracestat
