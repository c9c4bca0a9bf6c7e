// What a histogram panel draws, against the durations themselves: where
// the axis ends, which bars it draws and what it counts beyond.

#include "plot/histogram_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using tracestat::Histogram;
using tracestat::HistogramView;

struct Shape {
  const char* name;
  double zeroShare;  // of the durations, exactly 0
  double tail;       // a few this many times longer than the rest
};

// The view against the sorted durations: the axis reaches the kShownShare
// quantile of them (the zeros counted as the shortest), the bars count
// every positive duration below the axis' end in its bar, the rest is
// counted beyond, and the bars are the narrowest of the power-of-two widths
// with at most kMostBars up to that quantile.
TEST(HistogramView, ReachesNearlyEveryDurationAndCountsTheRestBeyond) {
  const Shape shapes[] = {{"waits, many of none", 0.4, 30}, {"services", 0.0, 1}, {"a long tail", 0.1, 1e4}};
  for (const Shape& shape : shapes) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(testing::Message() << shape.name << ", seed " << seed);
      std::mt19937 random(seed);
      std::exponential_distribution<double> duration(0.5);
      std::uniform_real_distribution<double> unit(0.0, 1.0);
      std::vector<double> durations;
      Histogram histogram;
      for (int i = 0; i < 20000; ++i) {
        double value = unit(random) < shape.zeroShare ? 0.0 : duration(random);
        if (unit(random) < 0.002) {
          value *= shape.tail;
        }
        durations.push_back(value);
        histogram.add(value);
      }
      std::sort(durations.begin(), durations.end());
      const auto rank = static_cast<std::size_t>(std::ceil(tracestat::kShownShare * 20000));
      const double quantile = durations[rank - 1];

      const HistogramView view = tracestat::histogramView(histogram);
      EXPECT_GE(view.axisEnd, quantile);
      EXPECT_EQ(view.axisEnd, view.ticks.values.back());
      EXPECT_EQ(view.barWidth, std::exp2(std::round(std::log2(view.barWidth))));
      const auto barOf = [&](double value, double width) { return static_cast<std::size_t>(value / width); };
      EXPECT_LE(barOf(quantile, view.barWidth) + 1, tracestat::kMostBars);
      if (view.barWidth > histogram.width()) {
        EXPECT_GT(barOf(quantile, view.barWidth / 2) + 1, tracestat::kMostBars) << "bars wider than needed";
      }
      std::vector<std::uint64_t> bars(view.bars.size());
      std::uint64_t beyond = 0;
      for (const double value : durations) {
        if (value == 0.0) {
          continue;
        }
        const std::size_t bar = barOf(value, view.barWidth);
        if (static_cast<double>(bar) * view.barWidth < view.axisEnd) {
          ++bars.at(bar);
        } else {
          ++beyond;
        }
      }
      EXPECT_EQ(view.bars, bars);
      EXPECT_EQ(view.beyond, beyond);
      EXPECT_LE(beyond, 20000 - rank + 1);
    }
  }
}

TEST(HistogramView, OfNoPositiveDurationIsAnAxisToOne) {
  Histogram histogram;
  histogram.add(0.0);
  const HistogramView view = tracestat::histogramView(histogram);
  EXPECT_TRUE(view.bars.empty());
  EXPECT_EQ(view.axisEnd, 1.0);
  EXPECT_EQ(view.beyond, 0u);
}

}  // namespace
