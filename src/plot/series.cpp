#include "plot/series.h"

#include <algorithm>
#include <cmath>

namespace tracestat {
namespace {

// Widths stay well inside the normal doubles, so that a time divided by one
// is exact and its inverse is finite.
constexpr int kMinExponent = -1000;

}  // namespace

StepSeries::StepSeries() {
  steps_.reserve(kMaxSteps + 1);
  steps_.push_back({0.0, 0});
  note(0, 0);
}

int StepSeries::binOf(double t) const noexcept {
  if (!sized_) {
    return 0;
  }
  // t < kBins * width_ and the width is a power of two: the product is exact.
  return std::min(static_cast<int>(t * inverseWidth_), kBins - 1);
}

void StepSeries::fit(double t) noexcept {
  int merges = 0;
  if (!sized_) {
    // 2^e <= t < 2^(e+1) lies in the upper half of kBins bins of 2^(e-9).
    exponent_ = std::max(std::ilogb(t) - (kBinBits - 1), kMinExponent);
    sized_ = true;
  } else if (t < limit_) {
    return;
  } else {
    while (t >= std::ldexp(static_cast<double>(kBins), exponent_ + merges)) {
      ++merges;
    }
  }
  // After kBinBits merges everything is in the first bin.
  for (int round = 0; round < std::min(merges, kBinBits); ++round) {
    for (std::size_t i = 0; i < kBins / 2; ++i) {
      const Accumulated& left = bins_[2 * i];
      const Accumulated& right = bins_[2 * i + 1];
      bins_[i] = {std::min(left.min, right.min), std::max(left.max, right.max), left.area + right.area};
    }
    std::fill(bins_.begin() + kBins / 2, bins_.end(), Accumulated{});
  }
  exponent_ += merges;
  width_ = std::ldexp(1.0, exponent_);
  inverseWidth_ = std::ldexp(1.0, -exponent_);
  limit_ = std::ldexp(static_cast<double>(kBins), exponent_);
}

void StepSeries::holdAcross(double t) {
  if (!(t > now_) || !std::isfinite(t)) {
    return;
  }
  fit(t);
  const int first = binOf(now_);
  const int last = binOf(t);
  const auto value = static_cast<double>(value_);
  for (int bin = first; bin <= last; ++bin) {
    const double from = std::max(now_, bin * width_);
    const double to = std::min(t, (bin + 1) * width_);
    if (to > from) {
      note(bin, value_);
      bins_[static_cast<std::size_t>(bin)].area += (to - from) * value;
    }
  }
  now_ = t;
  bin_ = last;
  binEnd_ = (last + 1) * width_;
}

void StepSeries::noteStep(std::int64_t value) {
  if (steps_.size() > kMaxSteps) {
    exact_ = false;
    steps_.clear();
    steps_.shrink_to_fit();
    return;
  }
  steps_.push_back({now_, value});
}

std::vector<SeriesBin> StepSeries::bins() const {
  int count = binOf(now_) + 1;
  std::int64_t foldMin = std::numeric_limits<std::int64_t>::max();
  std::int64_t foldMax = std::numeric_limits<std::int64_t>::min();
  if (count > 1 && now_ == (count - 1) * width_) {
    // The run ends where the last bin starts: that bin holds only the values
    // of the last instant, which the bin before takes in.
    --count;
    foldMin = bins_[static_cast<std::size_t>(count)].min;
    foldMax = bins_[static_cast<std::size_t>(count)].max;
  }
  std::vector<SeriesBin> result;
  for (int bin = 0; bin < count; ++bin) {
    const Accumulated& slot = bins_[static_cast<std::size_t>(bin)];
    SeriesBin out;
    out.start = bin * width_;
    out.end = bin + 1 == count ? now_ : (bin + 1) * width_;
    out.min = slot.min;
    out.max = slot.max;
    if (bin + 1 == count) {
      out.min = std::min(out.min, foldMin);
      out.max = std::max(out.max, foldMax);
    }
    // A count that held one value throughout has that value as its mean,
    // without the rounding of area over length; and a run of such bins with
    // one value is one stretch.
    if (out.min == out.max) {
      out.mean = static_cast<double>(out.min);
      if (!result.empty() && result.back().min == out.min && result.back().max == out.max) {
        result.back().end = out.end;
        continue;
      }
    } else {
      out.mean = slot.area / (out.end - out.start);
    }
    result.push_back(out);
  }
  return result;
}

}  // namespace tracestat
