#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace tracestat {

namespace detail::stay_grid {

// The bucket grid of StayQuantiles, in the bits of a double.
inline constexpr int kSubBucketBits = 6;
inline constexpr std::int64_t kBucketsPerOctave = std::int64_t{1} << kSubBucketBits;
inline constexpr int kMantissaBits = 52;
inline constexpr int kBucketShift = kMantissaBits - kSubBucketBits;
inline constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kSmallestNormalBits = std::uint64_t{1} << kMantissaBits;
inline constexpr std::uint64_t kInfinityBits = 0x7FF0000000000000;
// Octaves are numbered from 2^-1074, the smallest subnormal, so that the
// subnormals' 52 octaves come below the normal numbers': a normal number's
// bits above bit 46 count from its exponent field, which starts at 1.
inline constexpr std::int64_t kSubnormalOctaves = kMantissaBits;
inline constexpr std::int64_t kNormalIndexShift = (kSubnormalOctaves - 1) * kBucketsPerOctave;
inline constexpr std::int64_t kFirstNormalIndex = kSubnormalOctaves * kBucketsPerOctave;
inline constexpr std::int64_t kInfinityIndex =
    static_cast<std::int64_t>(kInfinityBits >> kBucketShift) + kNormalIndexShift;
// A negative value's bucket is the complement of its magnitude's, so that
// bucket order is value order.
inline constexpr std::int64_t kHighestIndex = kInfinityIndex;
inline constexpr std::int64_t kLowestIndex = ~kInfinityIndex;

}  // namespace detail::stay_grid

// Percentiles of stays (waits in a queue, service times, times in system)
// in one pass and bounded memory, so that every tool that reports them
// reports the same figures.
//
// Definition. Of the n values added, NaN aside, sorted x(1) <= ... <= x(n),
// the p-quantile is x(k) of nearest rank: k = ceil(p * n) with the product
// taken in double arithmetic, and k = 1 for p = 0.
//
// Buckets. A nonzero value is counted by its magnitude's octave
// [2^e, 2^(e+1)) and by which of the octave's 64 equal parts it falls in:
// for a normal number, its exponent and first six mantissa bits, the bits
// above bit 46. Such a bucket is [L, L + w) with L >= 2^e and w = 2^e / 64;
// it stands for its midpoint L + w / 2, a double (seven significant bits).
// Every x in it lies within w / 2 = 2^e / 128 <= |x| / 128 of the midpoint.
// A subnormal x = m * 2^-1074 is put on the same grid by the leading bit of
// m: from m >= 128 on (|x| >= 2^-1067) the midpoint is a subnormal too and
// the same bound holds; below, a bucket holds at most one double and stands
// for it exactly. Negative values use the mirrored buckets, the infinities
// have buckets of their own, and zero (of either sign) is counted apart,
// since a stay of exactly 0 is common and must come out as 0.
//
// Guarantee. For the exact q = x(k), quantile(p) returns q' with
// - q' == q when q is 0 or infinite, when |q| < 2^-1067, and when k is 1 or
//   n (the smallest and the largest value are kept exactly);
// - otherwise |q' - q| <= |q| / 128 (0.78125 %), attained by a power of two
//   in the middle of the data;
// - always q' of q's sign, x(1) <= q' <= x(n), and q' not decreasing in p.
//
// Memory. One 8-byte counter a bucket, over the span of buckets between the
// lowest and the highest seen, widened at least twofold each time so that
// growing costs linear time in whatever order the stays come. Stays within
// a few octaves take a few kilobytes; every double at once fits in
// kMaxBuckets = 268,546 counters (2.15 MB), the bound however extreme the
// stays (widening holds the old counters too, for a moment). Widening is
// the only allocation: add allocates nothing once the span covers its bucket.
class StayQuantiles {
 public:
  // Counters enough for every double at once.
  static constexpr std::size_t kMaxBuckets =
      detail::stay_grid::kHighestIndex - detail::stay_grid::kLowestIndex + 1;

  // Counts one stay; a NaN is only counted in nanCount.
  void add(double stay);
  // Counts every value other holds, exactly as if they had been added here.
  void merge(const StayQuantiles& other);

  // Values counted, NaN aside; time linear in the span.
  std::uint64_t count() const;
  std::uint64_t nanCount() const { return nanCount_; }
  // The nearest-rank p-quantile within the guarantee above; p outside [0, 1]
  // is taken as the nearer end. No value when nothing is counted or p is NaN.
  // Time linear in the span.
  std::optional<double> quantile(double p) const;
  // Counters held now: at most kMaxBuckets.
  std::size_t bucketSpan() const { return counts_.size(); }

  // Equal when they count the same values, however their spans grew.
  friend bool operator==(const StayQuantiles& a, const StayQuantiles& b);

 private:
  void countIn(std::int64_t index, double stay);
  // Every stay but zero and the usual one: off its road.
  [[gnu::noinline]] void addOther(double stay);
  void widenTo(std::int64_t index);
  std::uint64_t at(std::int64_t index) const;
  double valueAtRank(std::uint64_t rank, std::uint64_t n) const;

  std::vector<std::uint64_t> counts_;  // counts_[i] counts bucket low_ + i
  std::int64_t low_ = 0;
  std::uint64_t zeroCount_ = 0;
  std::uint64_t nanCount_ = 0;
  // Of the values in buckets, that is of all but zero and NaN.
  double min_ = std::numeric_limits<double>::infinity();
  double max_ = -std::numeric_limits<double>::infinity();
};

// Inline: the tools call add for every leave.

inline void StayQuantiles::add(double stay) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(stay);
  // The usual stay, positive and normal in a bucket of the span, costs one
  // unsigned comparison for its kind and one for its place.
  if (bits - detail::stay_grid::kSmallestNormalBits <
      detail::stay_grid::kInfinityBits - detail::stay_grid::kSmallestNormalBits) {
    const auto at =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(bits >> detail::stay_grid::kBucketShift) +
                                   detail::stay_grid::kNormalIndexShift - low_);
    if (at < counts_.size()) {
      ++counts_[static_cast<std::size_t>(at)];
      // Selects, not branches: stay is never NaN here.
      min_ = stay < min_ ? stay : min_;
      max_ = stay > max_ ? stay : max_;
      return;
    }
  }
  if ((bits & ~detail::stay_grid::kSignBit) == 0) {
    ++zeroCount_;
    return;
  }
  addOther(stay);
}

}  // namespace tracestat
