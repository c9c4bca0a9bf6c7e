// The percentiles of the durations that tracestat-plot gives, nearest rank
// from StayQuantiles, the sketch tracestat-summary's further figures come
// from, so that a picture, its data and a summary agree.

#pragma once

#include <array>
#include <string_view>

namespace tracestat {

struct Percentile {
  double share = 0.0;
  std::string_view label;
  // Marked on the histograms too, not only listed in the data: the 99th
  // would stand at the axis' end, by the 99.5 % it reaches.
  bool marked = false;
};

inline constexpr std::array<Percentile, 4> kPercentiles{{
    {0.5, "p50", true},
    {0.9, "p90", true},
    {0.95, "p95", true},
    {0.99, "p99", false},
}};

}  // namespace tracestat
