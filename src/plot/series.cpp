#include "plot/series.h"

#include <algorithm>
#include <cmath>

namespace tracestat {

StepSeries::StepSeries() {
  steps_.reserve(kMaxSteps + 1);
  steps_.push_back({0.0, 0});
  note(0, 0);
}

void StepSeries::holdAcross(double t) {
  if (!(t > now_) || !std::isfinite(t)) {
    return;
  }
  bins_.fit(t);
  const std::size_t last = bins_.binOf(t);
  const double width = bins_.width();
  const auto value = static_cast<double>(value_);
  for (std::size_t bin = bins_.binOf(now_); bin <= last; ++bin) {
    const double from = std::max(now_, static_cast<double>(bin) * width);
    const double to = std::min(t, static_cast<double>(bin + 1) * width);
    if (to > from) {
      note(bin, value_);
      bins_[bin].area += (to - from) * value;
    }
  }
  now_ = t;
  bin_ = last;
  binEnd_ = static_cast<double>(last + 1) * width;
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
  const double width = bins_.width();
  std::size_t count = bins_.binOf(now_) + 1;
  std::int64_t foldMin = std::numeric_limits<std::int64_t>::max();
  std::int64_t foldMax = std::numeric_limits<std::int64_t>::min();
  if (count > 1 && now_ == static_cast<double>(count - 1) * width) {
    // The run ends where the last bin starts: that bin holds only the values
    // of the last instant, which the bin before takes in.
    --count;
    foldMin = bins_[count].min;
    foldMax = bins_[count].max;
  }
  std::vector<SeriesBin> result;
  for (std::size_t bin = 0; bin < count; ++bin) {
    const Accumulated& slot = bins_[bin];
    SeriesBin out;
    out.start = static_cast<double>(bin) * width;
    out.end = bin + 1 == count ? now_ : static_cast<double>(bin + 1) * width;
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
    } else if (out.end > out.start) {
      out.mean = slot.area / (out.end - out.start);
    } else {
      // A run that never left time 0: the count held its last value, for no time.
      out.mean = static_cast<double>(value_);
    }
    result.push_back(out);
  }
  return result;
}

}  // namespace tracestat
