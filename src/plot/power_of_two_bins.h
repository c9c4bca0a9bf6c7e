// Power-of-two bins: a fixed number of bins of one width, a power of two,
// that cover [0, limit) and double their width, merging neighbours in pairs,
// when a value reaches beyond them. The series' time bins and the
// histograms' buckets are both such bins; only what a bin holds differs.

#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace tracestat {

// kCount = 2^kBits bins of Slot, each empty (Slot{}) until something is
// noted in it. Merge(a, b) is what one bin holds when a and b are what its
// two halves held; with an empty half it must give the other. So the width
// depends only on the largest value fitted, and what a bin holds only on
// what was noted in its stretch, not on the order of either.
template <typename Slot, int kBits, typename Merge>
class PowerOfTwoBins {
 public:
  static constexpr std::size_t kCount = std::size_t{1} << kBits;

  // 0 before the first fit, when every value is in bin 0.
  double width() const noexcept { return width_; }
  // kCount * width(), which may be infinite; 0 before the first fit.
  double limit() const noexcept { return limit_; }
  // The bin that holds value, which is finite and at least 0; a value at
  // limit() or beyond is in the last bin.
  std::size_t binOf(double value) const noexcept {
    // The width is a power of two: the product is exact.
    const auto bin = static_cast<std::size_t>(value * inverseWidth_);
    return bin < kCount ? bin : kCount - 1;
  }

  // Makes the bins hold value, positive and finite. The first value sets the
  // width to the one that puts it in the upper half (2^-1000 at the least);
  // after that the width doubles, and neighbours merge, until value <
  // limit().
  void fit(double value) noexcept;

  Slot& operator[](std::size_t bin) noexcept { return slots_[bin]; }
  const Slot& operator[](std::size_t bin) const noexcept { return slots_[bin]; }

 private:
  // Widths stay well inside the normal doubles, so that a value divided by
  // one is exact and its inverse is finite.
  static constexpr int kMinExponent = -1000;

  bool sized() const noexcept { return width_ > 0.0; }

  void setWidth() noexcept {
    width_ = std::ldexp(1.0, exponent_);
    inverseWidth_ = std::ldexp(1.0, -exponent_);
    limit_ = std::ldexp(static_cast<double>(kCount), exponent_);
  }

  std::array<Slot, kCount> slots_{};
  int exponent_ = 0;  // the width is 2^exponent_ once sized
  double width_ = 0.0;
  double inverseWidth_ = 0.0;
  double limit_ = 0.0;
};

template <typename Slot, int kBits, typename Merge>
void PowerOfTwoBins<Slot, kBits, Merge>::fit(double value) noexcept {
  if (!sized()) {
    // 2^e <= value < 2^(e+1) lies in the upper half of kCount bins of 2^(e+1-kBits).
    exponent_ = std::max(std::ilogb(value) - (kBits - 1), kMinExponent);
    setWidth();
    return;
  }
  if (value < limit_) {
    return;
  }
  int doublings = 0;
  while (value >= std::ldexp(static_cast<double>(kCount), exponent_ + doublings)) {
    ++doublings;
  }
  // After kBits merges everything is in the first bin.
  const Merge merge;
  for (int round = 0; round < std::min(doublings, kBits); ++round) {
    for (std::size_t i = 0; i < kCount / 2; ++i) {
      slots_[i] = merge(slots_[2 * i], slots_[2 * i + 1]);
    }
    std::fill(slots_.begin() + kCount / 2, slots_.end(), Slot{});
  }
  exponent_ += doublings;
  setWidth();
}

}  // namespace tracestat
